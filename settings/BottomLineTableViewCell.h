#pragma once

#include <string>

#include "toolkit/lists/TableViewCell.h"

// A plain cell that draws a white line half a point high along its own
// bottom edge: the settings rows' divider.
class BottomLineTableViewCell : public tk::TableViewCell {
  public:
    static constexpr double kLineHeight = 0.5;

    BottomLineTableViewCell(tk::TableViewCellStyle style, const std::string& reuseIdentifier);

    void drawRect(tk::GraphicsContext& context, const tk::Rect& rect) override;
    void layoutSubviews() override;

  private:
    tk::Size drawnSize_;
};
