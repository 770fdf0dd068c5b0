#pragma once

#include <memory>

#include "toolkit/ui/View.h"

namespace tk {

class WebDocument;

// The page itself, as tall as its content, inside the web view's scroll view: draws
// the document around the part the scroll view shows (a page many screens long costs
// the screens next to the one shown, not all of them) and hands taps to it.
class WebContentView : public View {
  public:
    WebContentView();
    void setDocument(std::weak_ptr<WebDocument> document);
    // What the scroll view shows, in this view's coordinates; the page is drawn again
    // when it leaves what was drawn.
    void setVisibleRect(const Rect& visible);
    void drawRect(GraphicsContext& context, const Rect& rect) override;

  private:
    std::weak_ptr<WebDocument> document_;
    Rect visible_;
    Rect drawn_;
};

}  // namespace tk
