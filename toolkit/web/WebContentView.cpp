/*
 * Passes drawing and taps from the view to a page it holds only weakly: once the page is gone,
 * both do nothing. Taps arrive in this view's own coordinates, which serve as page coordinates.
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

void WebContentView::drawRect(GraphicsContext& context, const Rect&) {
    if (auto document = document_.lock())
        document->draw(context);
}

}  // namespace tk
