#pragma once

#include <variant>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/AttributedString.h"

namespace tk {

// The recorded result of a view's drawRect, in the view's bounds space,
// replayed by the compositor every frame until the view needs display again.
class DisplayList {
  public:
    struct FillRect {
        Rect rect;
        Color color;
    };
    struct StrokeRect {
        Rect rect;
        double width;
        Color color;
    };
    struct FillEllipse {
        Rect rect;
        Color color;
    };
    struct StrokeEllipse {
        Rect rect;
        double width;
        Color color;
    };
    struct FillPath {
        render::Path path;
        Color color;
    };
    struct StrokePath {
        render::Path path;
        double width;
        Color color;
    };
    struct DrawBitmap {
        render::BitmapRef bitmap;
        Rect rect;
        Color tint;
    };
    using Command = std::variant<FillRect, StrokeRect, FillEllipse, StrokeEllipse, FillPath,
                                 StrokePath, DrawBitmap>;

    void clear() { commands_.clear(); }
    void add(Command c) { commands_.push_back(std::move(c)); }
    bool empty() const { return commands_.empty(); }
    const std::vector<Command>& commands() const { return commands_; }
    // The bounds size the list was recorded for; replay stretches it to the
    // current size, as the toolkit's scale-to-fill content mode does.
    Size recordedSize;

    void replay(render::DrawList& out) const;

  private:
    std::vector<Command> commands_;
};

// What a view's drawRect draws with: a fill colour, a stroke colour and a
// line width, and shapes and text in the view's bounds space.
class GraphicsContext {
  public:
    GraphicsContext(DisplayList& list, Rect bounds, double scale)
        : list_(list), bounds_(bounds), scale_(scale) {}

    void setFillColor(const Color& c) { fill_ = c; }
    void setStrokeColor(const Color& c) { stroke_ = c; }
    void setLineWidth(double w) { lineWidth_ = w; }
    Color fillColor() const { return fill_; }
    Color strokeColor() const { return stroke_; }
    double lineWidth() const { return lineWidth_; }

    // Triangles cannot punch holes: clearing the whole bounds forgets what
    // was drawn so far, a smaller clear does nothing.
    void clearRect(const Rect& r);
    void fillRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);
    void fillPath(const render::Path& p);
    void strokePath(const render::Path& p);
    // Draws the text from the top of `rect`, aligned within its width.
    void drawAttributedString(const AttributedString& text, const Rect& rect);
    void drawBitmap(const render::BitmapRef& bitmap, const Rect& rect,
                    const Color& tint = Color::white());

    Rect bounds() const { return bounds_; }
    // Pixels per point of what is drawn: text and images are rasterised at it.
    double scale() const { return scale_; }

  private:
    DisplayList& list_;
    Rect bounds_;
    double scale_;
    Color fill_ = Color::black();
    Color stroke_ = Color::black();
    double lineWidth_ = 1;
};

}  // namespace tk
