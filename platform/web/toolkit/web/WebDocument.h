#pragma once

// The browser build's page: the archive serves no source of the layout
// engine (nor of its HTML parser), so pages are shown as readable text:
// the title, headings, paragraphs and list items in order, each link on a
// line of its own that a tap follows. The same interface as the engine's
// document, for WebView and WebContentView.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls/TextLayout.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/foundation/URL.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

class WebDocument : public std::enable_shared_from_this<WebDocument> {
  public:
    struct Callbacks {
        std::function<void()> changed;
        std::function<void(const std::string& href)> linkActivated;
    };
    WebDocument(std::string html, URL base, Callbacks callbacks);
    WebDocument(const WebDocument&) = delete;
    WebDocument& operator=(const WebDocument&) = delete;

    // Nothing to fetch: style sheets and images are not shown.
    void startLoads() {}
    Size layout(Size viewport);
    void draw(GraphicsContext& context);
    bool tap(Point p);
    bool isComplete() const { return true; }
    const std::string& title() const { return title_; }
    const URL& baseURL() const { return base_; }
    bool disablesScrolling() const { return false; }
    // Text pages scroll to no element.
    std::optional<Point> positionOfFragment(const std::string&) const { return std::nullopt; }

  private:
    enum class Kind { Heading, Text, Link };
    struct Block {
        Kind kind;
        std::string text;
        std::string href;
        std::optional<TextLayout> layout;
        Rect frame;
    };
    void parse(const std::string& html);

    URL base_;
    Callbacks callbacks_;
    std::string title_;
    std::vector<Block> blocks_;
};

}  // namespace tk
