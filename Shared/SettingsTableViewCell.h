#pragma once

#include <memory>
#include <string>

#include "toolkit/controls/Image.h"
#include "toolkit/lists/TableViewCell.h"

namespace tk {
class ImageView;
class Label;
class StackView;
}  // namespace tk

// A row of the parents' menu: a white card slice inset 10 from the row's
// sides holding an icon, the title and an optional right icon. The card's
// corners are rounded by the row's place in its section, so each section
// reads as one rounded card; pressing a row greys its card.
class SettingsTableViewCell : public tk::TableViewCell {
  public:
    static constexpr double kCornerRadius = 6;

    SettingsTableViewCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const tk::ImageRef& icon() const { return icon_; }
    void setIcon(tk::ImageRef icon);
    const tk::ImageRef& rightIcon() const { return rightIcon_; }
    void setRightIcon(tk::ImageRef icon);

    // The rounded corners (render::Corner bits) of row `row` of `rows`: the
    // only row all four, the first of several the top two, the last of
    // several the bottom two, any other none.
    static unsigned cornersForRow(int row, int rows);
    void setCornersForRow(int row, int rows);

    const std::shared_ptr<tk::View>& containerView();
    const std::shared_ptr<tk::StackView>& stack();
    const std::shared_ptr<tk::ImageView>& iconView();
    const std::shared_ptr<tk::Label>& titleLabel();
    const std::shared_ptr<tk::ImageView>& rightIconView();

    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;

  private:
    void updateContainerColor();

    std::string title_;
    tk::ImageRef icon_;
    tk::ImageRef rightIcon_;
    std::shared_ptr<tk::View> containerView_;
    std::shared_ptr<tk::StackView> stack_;
    std::shared_ptr<tk::ImageView> iconView_;
    std::shared_ptr<tk::Label> titleLabel_;
    std::shared_ptr<tk::ImageView> rightIconView_;
    bool pressed_ = false;
};
