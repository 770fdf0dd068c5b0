#pragma once

#include "toolkit/controls/Button.h"

// The home screen's large play button, pulsing for ever and tappable while
// it does.
class QGPlayButton : public tk::Button {
  public:
    QGPlayButton(const tk::Rect& frame, const tk::Color& color);

    // Starts the endless pulse between the button's size and 1.1 times it.
    void scale();

    tk::Color buttonColor() const { return buttonColor_; }

  private:
    tk::Color buttonColor_;
};
