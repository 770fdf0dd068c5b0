/*
 * Draws the page in a band around its visible part and remembers that band, so a scroll asks for a
 * new drawing only when the visible part leaves it.
 */
#include "toolkit/web/WebContentView.h"

#include "toolkit/ui/TapGestureRecognizer.h"
#include "toolkit/web/WebDocument.h"

namespace tk {

WebContentView::WebContentView() {
    setOpaque(false);
    addGestureRecognizer(TapGestureRecognizer::create([this](GestureRecognizer& tap) {
        if (auto document = document_.lock())
            document->tap(tap.locationInView(this));
    }));
}

void WebContentView::setDocument(std::weak_ptr<WebDocument> document) {
    document_ = std::move(document);
    setNeedsDisplay();
}

void WebContentView::setVisibleRect(const Rect& visible) {
    visible_ = visible;
    // Cut to the bounds first: a scroll past the page's edge shows area that drawn_ can never
    // cover, which would ask for a drawing at every move.
    Rect shown = visible.intersection(bounds());
    if (drawn_.intersection(shown) != shown)
        setNeedsDisplay();
}

void WebContentView::drawRect(GraphicsContext& context, const Rect& rect) {
    // A screen's worth on every side, so a scroll redraws once a screen at most.
    drawn_ = visible_.insetBy(-visible_.width(), -visible_.height()).intersection(rect);
    if (auto document = document_.lock())
        document->draw(context, drawn_);
}

}  // namespace tk
