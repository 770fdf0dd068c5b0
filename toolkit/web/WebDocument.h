#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/foundation/URL.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

// One page as a web view shows it: parsed, laid out for a viewport, drawn,
// tapped, in the toolkit's own layout engine where the build has it (a
// platform with an engine of its own shows pages through NativePageHost
// instead). Main thread only.
class WebDocument {
  public:
    struct Callbacks {
        // A style sheet or an image arrived (or failed): lay out and draw again.
        std::function<void()> changed;
        // A link was tapped; the reference as written in the page.
        std::function<void(const std::string& href)> linkActivated;
    };

    // The page in the toolkit's engine; parses at once, fetches start only
    // with startLoads(). Null when this build has no engine.
    static std::shared_ptr<WebDocument> make(std::string html, URL base, Callbacks callbacks);

    virtual ~WebDocument() = default;

    // Fetches the style sheets and images met so far (tests may parse without).
    virtual void startLoads() = 0;
    // Lays the page out for a viewport; the size of the content (at least the
    // viewport's width).
    virtual Size layout(Size viewport) = 0;
    // Draws what lies in `region` (content coordinates).
    virtual void draw(GraphicsContext& context, const Rect& region) = 0;
    // A tap at a point of the content; true when it activated a link.
    virtual bool tap(Point p) = 0;
    // Where the element a fragment names (by id, or an anchor's name) begins, in
    // content coordinates.
    virtual std::optional<Point> positionOfFragment(const std::string& fragment) const = 0;
    // No style sheet or image is still on its way.
    virtual bool isComplete() const = 0;
    virtual const std::string& title() const = 0;
    // The address links and images are read against (<base href> applied).
    virtual const URL& baseURL() const = 0;
    // The page's root says overflow: hidden.
    virtual bool disablesScrolling() const = 0;
};

}  // namespace tk
