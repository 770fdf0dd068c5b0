/*
 * Paints a half-point white strip along the cell's bottom edge and repaints it when layout finds a
 * size other than the last one drawn.
 */
#include "settings/BottomLineTableViewCell.h"

#include "toolkit/ui/GraphicsContext.h"

BottomLineTableViewCell::BottomLineTableViewCell(tk::TableViewCellStyle style,
                                                 const std::string& reuseIdentifier)
    : tk::TableViewCell(style, reuseIdentifier) {}

void BottomLineTableViewCell::drawRect(tk::GraphicsContext& context, const tk::Rect&) {
    const tk::Rect b = bounds();
    context.setFillColor(tk::Color::white());
    // In a cell 120 points high the strip runs from 119.5 to 120.
    context.fillRect({0, b.height() - kLineHeight, b.width(), kLineHeight});
    drawnSize_ = b.size;
}

void BottomLineTableViewCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    // The drawing is recorded once; a new size needs the line drawn again.
    if (bounds().size != drawnSize_)
        setNeedsDisplay();
}
