#pragma once

#include "toolkit/controls/Label.h"

// A label whose text is filled white and outlined, readable on any card
// colour. Its own text colour is not used.
class OutlinedLabel : public tk::Label {
  public:
    OutlinedLabel();
    explicit OutlinedLabel(const tk::Rect& frame);

    tk::Color outlineColor = tk::Color::black();
    // In percent of the font's point size.
    double outlineWidth = 2;

    void drawTextInRect(tk::GraphicsContext& context, const tk::Rect& rect) override;
};
