#pragma once

#include <memory>
#include <vector>

#include "toolkit/ui/View.h"

namespace tk {

enum class LayoutConstraintAxis { Horizontal, Vertical };
enum class StackViewAlignment { Fill, Leading, Top = Leading, Center, Trailing, Bottom = Trailing };

// Lays its arranged views out in a row (or a column), `spacing` apart.
// Along the axis a view keeps the size a width (height) constraint gives
// it, else the size its content wants; views with neither share what is
// left. Across the axis views fill the stack unless a constraint fixes
// their size, in which case they are centred. Hidden views take no room.
class StackView : public View {
  public:
    StackView();
    explicit StackView(const Rect& frame);
    explicit StackView(std::vector<std::shared_ptr<View>> arrangedSubviews);
    ~StackView() override;

    LayoutConstraintAxis axis() const { return axis_; }
    void setAxis(LayoutConstraintAxis axis);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment alignment);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, size_t index);

    void layoutSubviews() override;

  private:
    LayoutConstraintAxis axis_ = LayoutConstraintAxis::Horizontal;
    double spacing_ = 0;
    StackViewAlignment alignment_ = StackViewAlignment::Fill;
    std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace tk
