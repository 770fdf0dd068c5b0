#pragma once

#include <memory>

#include "toolkit/ui/View.h"

namespace tk {

class WebDocument;

// The page itself, as tall as its content, inside the web view's scroll view: draws
// the document and hands taps to it.
class WebContentView : public View {
  public:
    WebContentView();
    void setDocument(std::weak_ptr<WebDocument> document);
    void drawRect(GraphicsContext& context, const Rect& rect) override;

  private:
    std::weak_ptr<WebDocument> document_;
};

}  // namespace tk
