#pragma once

// The browser build's page: the archive serves no source of the layout
// engine (nor of its HTML parser), so pages are shown as readable text:
// the title, headings, paragraphs and list items in order, each link on a
// line of its own that a tap follows. The same interface as the engine's
// document; the browser platform's choice of engine.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls/TextLayout.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/foundation/URL.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/web/WebDocument.h"

namespace tk::platform {

class TextDocument : public WebDocument {
  public:
    TextDocument(std::string html, URL base, Callbacks callbacks);
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // Nothing to fetch: style sheets and images are not shown.
    void startLoads() override {}
    Size layout(Size viewport) override;
    // Draws the blocks that lie in `region`.
    void draw(GraphicsContext& context, const Rect& region) override;
    bool tap(Point p) override;
    bool isComplete() const override { return true; }
    const std::string& title() const override { return title_; }
    const URL& baseURL() const override { return base_; }
    bool disablesScrolling() const override { return false; }
    // Text pages scroll to no element.
    std::optional<Point> positionOfFragment(const std::string&) const override {
        return std::nullopt;
    }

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

}  // namespace tk::platform
