#include "toolkit/ui/Compositor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"

namespace tk {

namespace {
constexpr double kMaximumCurveErrorInPixels = 0.3;

// Both tests must pass: a colour for which hasRGB is false counts as invisible whatever its alpha.
bool visible(const Color& c) {
    return c.hasRGB() && c.alpha() > 0;
}

// Custom drawing is recorded once and stretched to the current size after:
// the recording's space in the layer's.
AffineTransform fromRecording(const DisplayList& list, const Rect& bounds) {
    // The identity is returned when the size is unchanged, and also when the recorded size has a
    // zero side, which would otherwise be divided by below.
    const Size& was = list.recordedSize;
    if (was.width <= 0 || was.height <= 0 || was == bounds.size)
        return {};
    // Stretches about the origin of the bounds: move it to zero, scale, move back. With a
    // recording 100 wide shown 200 wide and an origin at x = 10, a point at x = 60 goes to 50,
    // then 100, then 110.
    return AffineTransform::makeTranslation(-bounds.x(), -bounds.y())
        .concat(
            AffineTransform::makeScale(bounds.width() / was.width, bounds.height() / was.height))
        .concat(AffineTransform::makeTranslation(bounds.x(), bounds.y()));
}

void replay(const DisplayList& list, const Rect& bounds, render::DrawList& out) {
    out.pushTransform(fromRecording(list, bounds));
    list.replay(out);
    out.popTransform();
}

// A filled shape of custom drawing, in the layer's space.
struct FilledShape {
    render::Path path;  // empty for a rectangle or an ellipse
    Rect box;
    bool ellipse = false;
    Color color;
    // Whether, drawn opaque, it hides all of its shadow's inside: not where
    // its box reaches out to the outer edge of a stroke that is translucent
    // or too thin in pixels to cover the fill's own anti-aliased edge.
    bool hidesInside = true;
};

// The filled shapes of custom drawing that cast a shadow. Separate shadows
// only stand for the shadow of their union while they do not overlap, so a
// shape whose shadow would overlap one already cast (a highlight on a dot)
// casts none; strokes of other outlines, text and images cast none either.
std::vector<FilledShape> shadowCasters(const DisplayList& list, const Rect& bounds,
                                       double blurRadius, double pixelScale) {
    const AffineTransform t = fromRecording(list, bounds);
    std::vector<FilledShape> out;
    for (const auto& command : list.commands()) {
        FilledShape s;
        if (const auto* f = std::get_if<DisplayList::FillRect>(&command)) {
            s.box = t.apply(f->rect), s.color = f->color;
        } else if (const auto* e = std::get_if<DisplayList::FillEllipse>(&command)) {
            s.box = t.apply(e->rect), s.ellipse = true, s.color = e->color;
        } else if (const auto* p = std::get_if<DisplayList::FillPath>(&command)) {
            s.path = p->path.applying(t), s.box = s.path.bounds(), s.color = p->color;
        } else {
            // A shape filled and stroked casts the shadow of its outer edge.
            Rect stroked;
            double width = 0;
            bool ellipse = false;
            Color color;
            if (const auto* sr = std::get_if<DisplayList::StrokeRect>(&command))
                stroked = t.apply(sr->rect), width = sr->width, color = sr->color;
            else if (const auto* se = std::get_if<DisplayList::StrokeEllipse>(&command))
                stroked = t.apply(se->rect), width = se->width, color = se->color, ellipse = true;
            const double pixels = width * pixelScale * std::min(std::abs(t.a), std::abs(t.d));
            for (FilledShape& filled : out) {
                if (width > 0 && filled.path.isEmpty() && filled.ellipse == ellipse &&
                    filled.box == stroked) {
                    filled.box = stroked.insetBy(-width / 2, -width / 2);
                    filled.hidesInside = filled.hidesInside && color.alpha() >= 1 && pixels >= 3;
                }
            }
            continue;
        }
        if (!visible(s.color) || s.box.isEmpty())
            continue;
        auto reach = [&](const Rect& r) { return r.insetBy(-2 * blurRadius, -2 * blurRadius); };
        Rect mine = reach(s.box);
        bool overlaps = std::any_of(out.begin(), out.end(), [&](const FilledShape& other) {
            Rect o = reach(other.box);
            return mine.minX() < o.maxX() && o.minX() < mine.maxX() && mine.minY() < o.maxY() &&
                   o.minY() < mine.maxY();
        });
        if (!overlaps)
            out.push_back(std::move(s));
    }
    return out;
}

// Each shape's shadow is as dark as the shape is opaque. `covered`: the
// shapes are drawn over their shadows unfaded and unclipped, so an opaque
// one hides its shadow's inside.
void drawShadows(const std::vector<FilledShape>& shapes, const Color& c, Point offset,
                 double blurRadius, bool covered, render::DrawList& out) {
    for (const FilledShape& s : shapes) {
        Color shade = c.withAlpha(c.alpha() * s.color.alpha());
        if (!s.path.isEmpty())
            out.drawShadow(s.path, shade, offset, blurRadius);
        else
            out.drawShadow(s.box, 0, render::kAllCorners, s.ellipse, shade, offset, blurRadius,
                           covered && s.hidesInside && s.color.alpha() >= 1);
    }
}

// The slots of a layer's retained geometry, one per thing it draws.
enum Slot : size_t { kShadow, kBackground, kGradient, kFill, kStroke, kContent, kBorder, kSlots };

// Describes one drawing call for its retained geometry: the call's kind,
// then its values, in order.
struct KeyBuilder {
    // Zeroed at the start, so two calls that fill only part of the key have equal tails and
    // compare by the values they did add.
    render::RetainedGeometry::Key key{};
    size_t n = 0;
    KeyBuilder& operator<<(double v) {
        if (n < key.size()) {
            key[n++] = v;
        } else {
            // Values past the last slot are mixed into it rather than lost:
            // kept triangles are shared between layers of equal keys.
            uint64_t h, w;
            std::memcpy(&h, &key.back(), sizeof h);
            std::memcpy(&w, &v, sizeof w);
            // The exclusive or is followed by a multiplication so that the order of the mixed
            // values counts. The multiplier is odd, so the multiplication itself maps no two
            // 64-bit values to the same result.
            h = (h ^ w) * 0x100000001b3ull;
            std::memcpy(&key.back(), &h, sizeof h);
        }
        return *this;
    }
    // Compound values are spread over several places: four for a rectangle or a colour, two for a
    // point. The background's key thus takes 1 + 4 + 1 + 1 + 4 = 11 values.
    KeyBuilder& operator<<(const Rect& r) {
        return *this << r.x() << r.y() << r.width() << r.height();
    }
    KeyBuilder& operator<<(const Color& c) {
        return *this << c.red() << c.green() << c.blue() << c.alpha();
    }
    KeyBuilder& operator<<(Point p) { return *this << p.x << p.y; }
};

// A layer's presentation space in its superlayer's.
AffineTransform toSuperlayer(const Layer& layer, const LayerValues& p) {
    // The anchor is a fraction of the bounds. For bounds of 100 by 40 at the origin and an anchor
    // of (0.5, 0.5), the point (50, 20) is moved to zero, the layer's transform acts around it,
    // and it is then moved to the layer's position.
    const Rect& r = p.bounds;
    Point anchor = layer.anchorPoint();
    return AffineTransform::makeTranslation(-r.x() - anchor.x * r.width(),
                                            -r.y() - anchor.y * r.height())
        .concat(p.transform)
        .concat(AffineTransform::makeTranslation(p.position.x, p.position.y));
}

// The boxes, in one layer's space, of everything drawn in its subtree, as
// long as none overlaps another: proving that is what lets a faded layer
// skip its group. Past a handful of boxes it is not worth proving.
struct OverlapFinder {
    static constexpr size_t kMaximumBoxes = 8;
    // Anti-aliased edges reach half a pixel past a shape.
    static constexpr double kMargin = 1;
    std::vector<Rect> boxes;
    // Also set when the search gives up, so true means that separation was not proved, not that an
    // overlap was found. Once set it stays set, and later boxes are ignored.
    bool overlaps = false;

    void add(const AffineTransform& t, Rect box, double outset = 0) {
        if (overlaps)
            return;
        // The outset and margin are added before the transform, so they are in the units of the
        // layer that draws the box and scale with it.
        box = t.apply(box.insetBy(-outset - kMargin, -outset - kMargin));
        for (const Rect& other : boxes) {
            if (box.minX() < other.maxX() && other.minX() < box.maxX() &&
                box.minY() < other.maxY() && other.minY() < box.maxY()) {
                overlaps = true;
                return;
            }
        }
        boxes.push_back(box);
        // The ninth box ends the search even if it touches none of the others.
        if (boxes.size() > kMaximumBoxes)
            overlaps = true;
    }
};

}  // namespace

double Compositor::flatnessForScale(double pixelsPerPoint) {
    // The allowance is in pixels and the result in points: at 2 pixels per point it is 0.3 / 2 =
    // 0.15. The floor of 0.01 avoids dividing by zero and limits the result to 30.
    return kMaximumCurveErrorInPixels / std::max(pixelsPerPoint, 0.01);
}

void Compositor::compose(const Layer& root, render::DrawList& out) {
    composeLayer(root, out);
}

void Compositor::recordContent(const Layer& layer, double scale) {
    View* view = layer.view_;
    if (!view || !layer.needsDisplay_)
        return;
    auto& mutableLayer = const_cast<Layer&>(layer);
    // Reset before drawRect runs, so if the drawing code sets the flag again it stays set for a
    // later pass.
    mutableLayer.needsDisplay_ = false;
    mutableLayer.content_.clear();
    // The version is part of the keys for the content and for the shadow cast from it, so a new
    // one keeps geometry of the old recording from being reused.
    mutableLayer.contentVersion_ = Layer::newVersion();
    // Recorded at the model's bounds, while composing uses the presentation's; fromRecording makes
    // up the difference by stretching, without calling the view again.
    mutableLayer.content_.recordedSize = layer.model_.bounds.size;
    GraphicsContext context(mutableLayer.content_, layer.model_.bounds, scale);
    view->drawRect(context, layer.model_.bounds);
}

// Gathers the boxes of everything the subtree draws, in the root's own space, and answers true
// unless they are proved separate. Clipping is not taken into account, so parts that are masked
// away can still ask for a group.
bool Compositor::needsGroup(const Layer& root, double scale) {
    OverlapFinder finder;
    auto walk = [&](auto& self, const Layer& layer, const AffineTransform& t) -> void {
        if (finder.overlaps || layer.hidden_)
            return;
        const LayerValues& p = layer.presentation();
        // The root's own opacity is not tested here, since composeLayer has already returned for a
        // root too faint to draw.
        if (&layer != &root && p.opacity <= 0.001)
            return;
        const Rect& r = p.bounds;
        if (p.shadowOpacity > 0 && visible(p.shadowColor)) {
            // Wherever it falls, a shadow lies under what casts it.
            finder.overlaps = true;
            return;
        }
        if (visible(p.backgroundColor) ||
            (layer.kind_ == Layer::Kind::Gradient &&
             !static_cast<const GradientLayer&>(layer).colors().empty()))
            finder.add(t, r);
        if (layer.kind_ == Layer::Kind::Shape) {
            const auto& shape = static_cast<const ShapeLayer&>(layer);
            if (!shape.path().isEmpty()) {
                Rect box = shape.path().bounds();
                if (visible(shape.fillColor()))
                    finder.add(t, box);
                // A stroke is centred on the outline, so it reaches half the line width past the
                // path's bounds.
                if (visible(shape.strokeColor()) && shape.lineWidth() > 0)
                    finder.add(t, box, shape.lineWidth() / 2);
            }
        }
        if (layer.contents_)
            finder.add(t, r);
        // The recording must be up to date before its emptiness is tested. When composeLayer
        // reaches the same layer later, the cleared flag makes its own call return at once.
        recordContent(layer, scale);
        // Custom drawing counts as the whole bounds, wherever in them it draws, so together with a
        // background it always calls for a group.
        if (layer.view_ && !layer.content_.empty())
            finder.add(t, r);
        // The sublayer's step to its superlayer comes first and the path to the root after it,
        // which puts boxes from every depth into one space.
        for (const auto& sub : layer.sublayers_)
            self(self, *sub, toSuperlayer(*sub, sub->presentation()).concat(t));
        if (p.borderWidth > 0 && visible(p.borderColor))
            finder.add(t, r);
    };
    walk(walk, root, AffineTransform{});
    return finder.overlaps;
}

void Compositor::recordTree(const Layer& layer, double scale) {
    if (layer.hidden_)
        return;
    recordContent(layer, scale);
    for (const auto& sub : layer.sublayers_)
        recordTree(*sub, scale);
}

void Compositor::composeLayer(const Layer& layer, render::DrawList& out) {
    if (layer.hidden_)
        return;
    const LayerValues& p = layer.presentation();
    if (p.opacity <= 0.001) {
        // Fading in, it shows from the next frame on: what it draws is
        // recorded now (a label's text laid out, its shadow blurred), so
        // that frame does not carry that as well as its first pictures.
        if (layer.animates(LayerProperty::Opacity) && layer.model_.opacity > 0.001)
            recordTree(layer, out.scale());
        return;
    }
    const Rect& r = p.bounds;
    out.pushTransform(toSuperlayer(layer, p));
    const bool scaling = layer.animates(LayerProperty::Transform);
    if (scaling)
        out.beginScaling();
    const bool faded = p.opacity < 0.999;
    const bool group = faded && needsGroup(layer, out.scale());
    // A layer to be rasterised is drawn as a group even when it is opaque:
    // the renderer keeps a picture of the whole of it while it only moves.
    const bool rasterised =
        !faded && layer.shouldRasterize_ && !out.inGroup() && out.alpha() >= 0.999;
    if (group || rasterised)
        out.beginGroup(group ? p.opacity : 1);
    else if (faded)
        out.pushAlpha(p.opacity);

    const unsigned corners = layer.maskedCorners_;
    const double radius = std::clamp(p.cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    const auto* shape =
        layer.kind_ == Layer::Kind::Shape ? static_cast<const ShapeLayer*>(&layer) : nullptr;
    const auto* gradient =
        layer.kind_ == Layer::Kind::Gradient ? static_cast<const GradientLayer*>(&layer) : nullptr;
    const bool hasBackground = visible(p.backgroundColor);
    // Made at a layer's first retained drawing: most layers draw nothing.
    auto kept = [&layer](Slot slot) -> render::RetainedGeometry& {
        if (layer.retained_.size() != kSlots)
            layer.retained_.resize(kSlots);
        return layer.retained_[slot];
    };

    if (layer.view_)
        recordContent(layer, out.scale());
    if (p.shadowOpacity > 0 && visible(p.shadowColor)) {
        Color c = p.shadowColor.withAlpha(p.shadowColor.alpha() * std::min(p.shadowOpacity, 1.0));
        // What is drawn over the shadow is as opaque as its colours.
        const bool unfaded = out.alpha() >= 1;
        std::vector<FilledShape> casters;
        if (layer.view_ && !shape && !hasBackground && !gradient && !layer.contents_)
            casters = shadowCasters(layer.content_, r, p.shadowRadius, out.scale());
        Point offset{p.shadowOffset.width, p.shadowOffset.height};
        if (shape && !shape->path().isEmpty()) {
            KeyBuilder k;
            k << 1 << double(shape->pathVersion()) << c << offset << p.shadowRadius;
            out.drawRetained(kept(kShadow), k.key,
                             [&] { out.drawShadow(shape->path(), c, offset, p.shadowRadius); });
        } else if (hasBackground || gradient || layer.contents_) {
            // An opaque background is drawn next, over all of the shadow's
            // shape.
            const bool covered =
                unfaded && !gradient && !layer.contents_ && p.backgroundColor.alpha() >= 1;
            KeyBuilder k;
            k << 2 << r << radius << double(corners) << c << offset << p.shadowRadius
              << double(covered);
            out.drawRetained(kept(kShadow), k.key, [&] {
                out.drawShadow(r, radius, corners, false, c, offset, p.shadowRadius, covered);
            });
        } else if (!casters.empty()) {
            // The content is drawn next, clipped only when it is masked.
            const bool covered = unfaded && !layer.masksToBounds_;
            KeyBuilder k;
            k << 8 << double(layer.contentVersion_) << r << c << offset << p.shadowRadius
              << double(covered);
            for (const FilledShape& caster : casters)
                k << double(caster.hidesInside);
            out.drawRetained(kept(kShadow), k.key, [&] {
                drawShadows(casters, c, offset, p.shadowRadius, covered, out);
            });
        } else {
            // A layer drawn only by its shape sublayers casts their shadow.
            for (const auto& each : layer.sublayers_) {
                const Layer& sub = *each;
                if (sub.kind_ != Layer::Kind::Shape || sub.hidden_)
                    continue;
                const auto& caster = static_cast<const ShapeLayer&>(sub);
                if (caster.path().isEmpty())
                    continue;
                const AffineTransform t = toSuperlayer(sub, sub.presentation());
                KeyBuilder k;
                k << 10 << double(caster.pathVersion()) << t.a << t.b << t.c << t.d << t.tx << t.ty
                  << c << offset << p.shadowRadius;
                out.drawRetained(kept(kShadow), k.key, [&] {
                    out.drawShadow(caster.path().applying(t), c, offset, p.shadowRadius);
                });
                break;
            }
        }
    }

    if (hasBackground) {
        KeyBuilder k;
        k << 3 << r << radius << double(corners) << p.backgroundColor;
        out.drawRetained(kept(kBackground), k.key,
                         [&] { out.fillRoundedRect(r, radius, corners, p.backgroundColor); });
    }
    if (gradient && !gradient->colors().empty()) {
        KeyBuilder k;
        k << 4 << r << radius << double(corners) << double(gradient->version());
        out.drawRetained(kept(kGradient), k.key, [&] {
            out.fillLinearGradient(r, radius, corners, gradient->stops(), gradient->startPoint(),
                                   gradient->endPoint());
        });
    }
    if (shape && !shape->path().isEmpty()) {
        if (visible(shape->fillColor())) {
            KeyBuilder k;
            k << 5 << double(shape->pathVersion()) << shape->fillColor();
            out.drawRetained(kept(kFill), k.key,
                             [&] { out.fillPath(shape->path(), shape->fillColor()); });
        }
        if (visible(shape->strokeColor()) && shape->lineWidth() > 0) {
            KeyBuilder k;
            k << 6 << double(shape->pathVersion()) << shape->lineWidth() << shape->strokeColor();
            out.drawRetained(kept(kStroke), k.key, [&] {
                out.strokePath(shape->path(), shape->lineWidth(), shape->strokeColor());
            });
        }
    }

    if (layer.masksToBounds_)
        out.pushClip(r, radius, corners);
    if (layer.contents_)
        out.drawBitmap(layer.contents_, r);
    if (layer.view_ && !layer.content_.empty()) {
        const Size& was = layer.content_.recordedSize;
        KeyBuilder k;
        k << 9 << double(layer.contentVersion_) << r << was.width << was.height;
        out.drawRetained(kept(kContent), k.key, [&] { replay(layer.content_, r, out); });
    }
    for (const auto& sub : layer.sublayers_)
        composeLayer(*sub, out);
    if (layer.masksToBounds_)
        out.popClip();

    if (p.borderWidth > 0 && visible(p.borderColor)) {
        KeyBuilder k;
        k << 7 << r << radius << double(corners) << p.borderWidth << p.borderColor;
        out.drawRetained(kept(kBorder), k.key, [&] {
            out.strokeRoundedRectInside(r, radius, corners, p.borderWidth, p.borderColor);
        });
    }

    if (group || rasterised)
        out.endGroup();
    else if (faded)
        out.popAlpha();
    if (scaling)
        out.endScaling();
    out.popTransform();
}

}  // namespace tk
