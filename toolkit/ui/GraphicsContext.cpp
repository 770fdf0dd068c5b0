/*
 * Records drawing calls as commands and plays them back into a draw list. GraphicsContext stamps
 * each shape with the colour and line width current at the call, so later setter calls affect only
 * later commands. Replay keeps the recorded order, which puts later commands on top.
 */
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

void DisplayList::replay(render::DrawList& out) const {
    for (const Command& command : commands_) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // The chain has no final else: a type added to Command without a branch here would
                // replay as nothing.
                if constexpr (std::is_same_v<T, FillRect>)
                    out.fillRect(c.rect, c.color);
                else if constexpr (std::is_same_v<T, StrokeRect>)
                    out.strokeRoundedRectInside(c.rect.insetBy(-c.width / 2, -c.width / 2), 0,
                                                render::kAllCorners, c.width, c.color);
                else if constexpr (std::is_same_v<T, FillEllipse>)
                    out.fillEllipse(c.rect, c.color);
                else if constexpr (std::is_same_v<T, StrokeEllipse>)
                    out.strokeEllipse(c.rect, c.width, c.color);
                else if constexpr (std::is_same_v<T, FillPath>)
                    out.fillPath(c.path, c.color);
                else if constexpr (std::is_same_v<T, StrokePath>)
                    out.strokePath(c.path, c.width, c.color);
                else if constexpr (std::is_same_v<T, DrawBitmap>)
                    out.drawBitmap(c.bitmap, c.rect, c.tint);
            },
            command);
    }
}

void GraphicsContext::clearRect(const Rect& r) {
    // With bounds (0, 0, 100, 50), clearing (-5, -5, 200, 100) empties the list, while (0, 0, 100,
    // 49) leaves it untouched.
    if (r.minX() <= bounds_.minX() && r.minY() <= bounds_.minY() && r.maxX() >= bounds_.maxX() &&
        r.maxY() >= bounds_.maxY())
        list_.clear();
}

void GraphicsContext::fillRect(const Rect& r) {
    list_.add(DisplayList::FillRect{r, fill_});
}

void GraphicsContext::fillEllipseInRect(const Rect& r) {
    list_.add(DisplayList::FillEllipse{r, fill_});
}

void GraphicsContext::strokeEllipseInRect(const Rect& r) {
    list_.add(DisplayList::StrokeEllipse{r, lineWidth_, stroke_});
}

void GraphicsContext::fillPath(const render::Path& p) {
    list_.add(DisplayList::FillPath{p, fill_});
}

void GraphicsContext::strokePath(const render::Path& p) {
    list_.add(DisplayList::StrokePath{p, lineWidth_, stroke_});
}

void GraphicsContext::drawAttributedString(const AttributedString& text, const Rect& rect) {
    // Text is rasterised now, at scale_, and stored as tinted bitmaps, so replay does no layout; a
    // change of scale needs a new recording.
    for (TextPiece& piece : layoutText(text, rect, scale_))
        list_.add(DisplayList::DrawBitmap{std::move(piece.bitmap), piece.rect, piece.color});
}

void GraphicsContext::drawBitmap(const render::BitmapRef& bitmap, const Rect& rect,
                                 const Color& tint) {
    // A null bitmap is dropped here and never reaches replay.
    if (bitmap)
        list_.add(DisplayList::DrawBitmap{bitmap, rect, tint});
}

}  // namespace tk
