#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/View.h"

namespace tk {
class Label;
}

class CountingDotDelegate;

// A numbered dot of the Counting game: a coloured disc with its number on
// it, fading in where it is put and drifting very slowly within its bounds.
// A tap tells the screen, which answers with rightDot or wrongDot.
class CountingDot : public tk::View {
  public:
    static std::shared_ptr<CountingDot> create(tk::Point point, int32_t size,
                                               const std::string& letter, tk::Rect bounds);
    explicit CountingDot(tk::Rect frame) : tk::View(frame) {}

    int32_t number() const { return number_; }
    void setNumber(int32_t number) { number_ = number; }
    const std::string& dotLetter() const { return dotLetter_; }
    tk::Rect boundsSize() const { return boundsSize_; }
    tk::Point ballMovement() const { return ballMovement_; }
    tk::Color color() const { return color_; }
    const std::shared_ptr<tk::Label>& label() const { return label_; }

    std::shared_ptr<CountingDotDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CountingDotDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void drawRect(tk::GraphicsContext& context, const tk::Rect& rect) override;
    std::optional<std::string> displayedText() const override { return dotLetter_; }

    // Draws a new direction from the current "dotSpeed".
    void dotChanged();
    // Moves by the direction for `interval` seconds and bounces.
    void animateBall(double interval);
    void dotTouched();

    // Pops the dot, speaks its number and vibrates when that is on.
    void rightDot();
    // A short shake.
    void wrongDot();
    // Grows and fades away, then leaves its parent.
    void removeDot();

  private:
    int32_t number_ = 0;
    std::string dotLetter_;
    tk::Rect boundsSize_;
    tk::Point ballMovement_;
    // Drawn once, when the dot is made, so a redraw keeps it.
    tk::Color color_;
    std::weak_ptr<CountingDotDelegate> delegate_;
    std::shared_ptr<tk::Label> label_;
};
