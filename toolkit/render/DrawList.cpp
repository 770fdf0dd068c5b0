/*
 * Records a frame's shapes as an ordered list of batches for a renderer to draw. A shape call puts
 * a Tessellator over this list, drops input that would show nothing, builds an outline in points,
 * maps it to pixels and commits the resulting triangles; simple or degenerate cases are handed to
 * a plainer shape call, which commits its own. Transform, clip, alpha and group are stacks that
 * must be popped in matching order. Clips are stored in pixels as they are pushed, so the scale
 * has to be set before them. Batches emptied at the start of a frame are kept as spares, so their
 * storage serves the next one.
 */
#include "toolkit/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/foundation/Check.h"
#include "toolkit/render/Tessellator.h"

namespace tk::render {

// The transform and alpha stacks restart with one entry each, since back() is read on them without
// a check; clips and groups may be empty. The scale and the viewport carry over to the next frame.
void DrawList::clear() {
    transforms_.assign(1, AffineTransform{});
    clips_.clear();
    alphas_.assign(1, 1.0);
    groups_.clear();
    scaling_ = 0;
    for (auto& batch : batches_) {
        // A spare batch must not keep its bitmap or kept triangles alive.
        batch.texture.reset();
        batch.runs.clear();
        // The vertices and indices move along still filled. newBatch empties them on reuse, which
        // keeps their capacity.
        spare_.push_back(std::move(batch));
    }
    batches_.clear();
}

// The reference holds only until another batch is added, as batches_ may then move its storage.
// Each field is reset here because a spare can arrive with the kind and opacity of an empty group
// that was taken back.
Batch& DrawList::newBatch(BatchKind kind) {
    if (spare_.empty()) {
        batches_.emplace_back();
    } else {
        batches_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
    Batch& batch = batches_.back();
    batch.texture.reset();
    batch.vertices.clear();
    batch.indices.clear();
    batch.runs.clear();
    batch.kind = kind;
    batch.opacity = 1;
    return batch;
}

void DrawList::beginGroup(double opacity) {
    refuseRetaining();
    double a = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    a *= alphas_.back();
    if (a <= 0) {
        // No batch is recorded for a transparent group. The 0 stays 0 through whatever alphas and
        // groups are pushed inside, as they multiply with it.
        alphas_.push_back(0);
        groups_.push_back(kNoGroup);
        return;
    }
    // Taken before the batch is appended, so it is the index of the BeginGroup itself. An index
    // stays good when batches_ grows, where a pointer would not.
    groups_.push_back(batches_.size());
    newBatch(BatchKind::BeginGroup).opacity = float(a);
    alphas_.push_back(1);
}

void DrawList::endGroup() {
    if (!TK_CHECK(!groups_.empty(), "DrawList::endGroup without a beginGroup"))
        return;
    size_t begin = groups_.back();
    groups_.pop_back();
    // The bottom entry stays even if the alphas inside the group were popped once too often, so
    // back() still has something to read.
    if (alphas_.size() > 1)
        alphas_.pop_back();
    if (begin == kNoGroup)
        return;
    // The BeginGroup is still the last batch, so nothing was drawn inside: it is taken back rather
    // than closed.
    if (begin + 1 == batches_.size()) {
        spare_.push_back(std::move(batches_.back()));
        batches_.pop_back();
        return;
    }
    newBatch(BatchKind::EndGroup);
}

// An empty or non-finite rectangle removes the viewport. Otherwise 100 by 50 pixels at the origin
// become 104 by 54 at (-2, -2).
void DrawList::setViewport(const Rect& pixels) {
    // A little outside it, so no fringe of the output's edge is cut.
    if (finite(pixels) && !pixels.isEmpty())
        viewport_ = standardized(pixels).insetBy(-2, -2);
    else
        viewport_.reset();
}

// Zero, negative, infinite and NaN scales leave the last good one in place. Clips already pushed
// keep the pixels they were given.
void DrawList::setScale(double pixelsPerPoint) {
    if (pixelsPerPoint > 0 && std::isfinite(pixelsPerPoint))
        scale_ = pixelsPerPoint;
}

// The new transform acts first and those around it after, just as pushClip puts the scale to
// pixels last.
void DrawList::pushTransform(const AffineTransform& t) {
    transforms_.push_back(t.concat(transforms_.back()));
}

void DrawList::popTransform() {
    if (TK_CHECK(transforms_.size() > 1, "DrawList::popTransform without a pushTransform"))
        transforms_.pop_back();
}

const AffineTransform& DrawList::transform() const {
    return transforms_.back();
}

namespace {

// Which of `outer`'s rounded corners are corners of `inner` too (a list
// filling the bottom of a rounded sheet keeps the sheet's bottom corners).
unsigned sharedCorners(const Rect& inner, const Rect& outer, unsigned corners) {
    // Edges reach here through transforms and intersections, so equal ones may differ by rounding;
    // a thousandth of a pixel still counts as the same edge.
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    const bool left = near(inner.minX(), outer.minX()), right = near(inner.maxX(), outer.maxX());
    const bool top = near(inner.minY(), outer.minY()), bottom = near(inner.maxY(), outer.maxY());
    unsigned shared = 0;
    if (top && left)
        shared |= kTopLeft;
    if (top && right)
        shared |= kTopRight;
    if (bottom && left)
        shared |= kBottomLeft;
    if (bottom && right)
        shared |= kBottomRight;
    // A corner that the outer clip leaves square cannot become round here: an inner rectangle
    // sharing the bottom edge and both sides finds 4 | 8 = 12, which an outer mask of 3 (top
    // corners only) turns into 0.
    return shared & corners;
}

}  // namespace

// Each entry is already cut by the one below it, so the top of the stack alone is the whole clip
// and popping restores the one before.
void DrawList::pushClip(const Rect& r, double cornerRadius, unsigned corners) {
    refuseRetaining();
    AffineTransform pixel = transforms_.back().concat(AffineTransform::makeScale(scale_, scale_));
    Rect box = finite(r) ? pixel.apply(standardized(r)) : Rect{};
    // The square root of the determinant is the mean scale of the two axes: scales of 2 and 8 give
    // 16, so the radius grows by 4. A negative or non-finite radius means square corners.
    double radius = std::max(0.0, std::isfinite(cornerRadius) ? cornerRadius : 0.0) *
                    std::sqrt(std::abs(pixel.determinant()));
    Clip clip{box, radius, corners};
    if (!clips_.empty()) {
        const Clip& outer = clips_.back();
        clip.rect = box.intersection(outer.rect);
        // Only one rounding survives: the inner clip's where it is whole
        // and rounded, else the outer one's at the corners they share.
        const bool innerWhole = clip.rect == box;
        const bool innerRounded = clip.radius > 0 && clip.corners != 0;
        // With an outer clip of radius 12 on every corner, a plain inner clip over its bottom half
        // keeps 12 at the two bottom corners, while one in the middle touching no edge shares none
        // and gets radius 0. A rounded inner clip that the outer one cuts loses its own radius in
        // the same way.
        if (!innerWhole || !innerRounded) {
            clip.corners = sharedCorners(clip.rect, outer.rect, outer.corners);
            clip.radius = clip.corners ? outer.radius : 0;
        } else if (box == outer.rect && outer.radius > clip.radius) {
            // Over the same rectangle the rounder clip is the one that shows.
            clip.radius = outer.radius;
            clip.corners = outer.corners;
        }
    }
    clips_.push_back(clip);
}

void DrawList::popClip() {
    if (TK_CHECK(!clips_.empty(), "DrawList::popClip without a pushClip"))
        clips_.pop_back();
}

// The stack holds products, not the single factors, so back() is the full alpha and popping needs
// no division. NaN and infinity count as 0.
void DrawList::pushAlpha(double alpha) {
    double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    alphas_.push_back(alphas_.back() * a);
}

void DrawList::popAlpha() {
    if (TK_CHECK(alphas_.size() > 1, "DrawList::popAlpha without a pushAlpha"))
        alphas_.pop_back();
}

double DrawList::alpha() const {
    return alphas_.back();
}

void DrawList::fillRect(const Rect& r, const Color& c) {
    fillRoundedRect(r, 0, 0, c);
}

void DrawList::fillRoundedRect(const Rect& r0, double radius, unsigned corners, const Color& c) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !c.hasRGB() || c.alpha() <= 0)
        return;
    Rect r = standardized(r0);
    double radii[4];
    cornerRadii(r, radius, corners, radii);
    double maxR = *std::max_element(radii, radii + 4);
    // Segments for a quarter circle: the full circle's count divided by four, rounded up, and at
    // least 2. A count of 30 gives 8. The largest radius decides for all four corners, and square
    // ones need a single point.
    int k = maxR > 0 ? std::max(2, (t.segments(maxR) + 3) / 4) : 1;
    t.fillOutline(t.toPixels(roundedRectOutline(r, radii, k)), t.rgba(c));
    t.commit();
}

void DrawList::strokeRoundedRectInside(const Rect& r0, double radius, unsigned corners,
                                       double width, const Color& c) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !(width > 0) || !c.hasRGB() ||
        c.alpha() <= 0)
        return;
    Rect r = standardized(r0);
    double half = std::min({width, r.width() / 2, r.height() / 2}) / 2;
    // Borders from opposite sides meet at half the shorter side: 10 points on a shape 20 high
    // leave no hole. Past this check, half is simply width / 2.
    if (width >= std::min(r.width(), r.height()) / 2) {
        // A border as wide as the shape is the shape.
        fillRoundedRect(r, radius, corners, c);
        return;
    }
    double radii[4];
    cornerRadii(r, radius, corners, radii);
    // The stroke is centred on its path, so the path lies half a width inside. A width of 4 with
    // radius 10 strokes an inset of 2 at radius 8, and the outer edge lands back on the rectangle
    // with radius 10. The curve division below is chosen for that outer edge.
    for (double& rr : radii)
        rr = std::max(rr - half, 0.0);
    Rect path = r.insetBy(half, half);
    double maxR = *std::max_element(radii, radii + 4);
    int k = maxR > 0 ? std::max(2, (t.segments(maxR + half) + 3) / 4) : 1;
    t.strokeOutline(t.toPixels(roundedRectOutline(path, radii, k)), true, width * t.pixelScale(),
                    t.rgba(c));
    t.commit();
}

void DrawList::fillEllipse(const Rect& r0, const Color& c) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !c.hasRGB() || c.alpha() <= 0)
        return;
    Rect r = standardized(r0);
    int n = t.segments(std::max(r.width(), r.height()) / 2);
    t.fillOutline(t.toPixels(ellipseOutline(r.center(), r.width() / 2, r.height() / 2, n)),
                  t.rgba(c));
    t.commit();
}

void DrawList::strokeEllipse(const Rect& r0, double lineWidth, const Color& c) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !(lineWidth > 0) || !c.hasRGB() ||
        c.alpha() <= 0)
        return;
    Rect r = standardized(r0);
    // At this width the inner edge reaches the centre along the shorter axis. A 20 by 10 ellipse
    // with a line of 10 becomes a filled one of 30 by 20, since the line also reaches 5 outwards.
    if (lineWidth / 2 >= std::min(r.width(), r.height()) / 2) {
        // A ring wider than its ellipse has no hole: it is the disc it covers.
        fillEllipse(r.insetBy(-lineWidth / 2, -lineWidth / 2), c);
        return;
    }
    // Chosen for the outer edge of the line, the longest curve drawn: (20 + 4) / 2 = 12 for an
    // ellipse 20 wide with a line of 4.
    int n = t.segments((std::max(r.width(), r.height()) + lineWidth) / 2);
    t.strokeOutline(t.toPixels(ellipseOutline(r.center(), r.width() / 2, r.height() / 2, n)), true,
                    lineWidth * t.pixelScale(), t.rgba(c));
    t.commit();
}

void DrawList::fillPath(const Path& p, const Color& c) {
    // An ellipse goes by its rectangle, so its curve is divided for the size it has on screen now
    // rather than by the points stored in the path.
    if (const auto& oval = p.ellipseRect()) {
        fillEllipse(*oval, c);
        return;
    }
    Tessellator t(*this);
    if (!t.visible() || !c.hasRGB() || c.alpha() <= 0)
        return;
    for (const auto& sub : p.subPaths())
        t.fillOutline(t.toPixels(sub.points), t.rgba(c));
    t.commit();
}

void DrawList::strokePath(const Path& p, double lineWidth, const Color& c) {
    if (const auto& oval = p.ellipseRect()) {
        strokeEllipse(*oval, lineWidth, c);
        return;
    }
    Tessellator t(*this);
    if (!t.visible() || !(lineWidth > 0) || !c.hasRGB() || c.alpha() <= 0)
        return;
    // The points are already in pixels, so the line width has to be scaled to match them.
    for (const auto& sub : p.subPaths())
        t.strokeOutline(t.toPixels(sub.points), sub.closed, lineWidth * t.pixelScale(), t.rgba(c));
    t.commit();
}

void DrawList::fillLinearGradient(const Rect& r0, double radius, unsigned corners,
                                  const std::vector<GradientStop>& stops0, Point start, Point end) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty())
        return;
    std::vector<GradientStop> stops;
    for (const auto& s : stops0)
        if (s.color.hasRGB() && std::isfinite(s.location))
            stops.push_back({std::clamp(s.location, 0.0, 1.0), s.color});
    if (stops.empty())
        return;
    // Stable, because two stops at one location make a hard edge and their given order says which
    // colour lies on which side.
    std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
        return a.location < b.location;
    });
    Rect r = standardized(r0);
    // The gradient parameter as an affine function of the pixel position.
    Point s{r.minX() + start.x * r.width(), r.minY() + start.y * r.height()};
    Point e{r.minX() + end.x * r.width(), r.minY() + end.y * r.height()};
    P sp = t.toPixel(s), ep = t.toPixel(e);
    P axis = ep - sp;
    double axisLen2 = dot(axis, axis);
    // Start and end fall on one pixel position, or are NaN, which the negated test also catches.
    // There is no direction to blend along, so the last colour fills the shape.
    if (!(axisLen2 > 1e-12)) {
        fillRoundedRect(r, radius, corners, stops.back().color);
        return;
    }
    // Colours are sampled at the fringes too, which do not scale with it.
    t.keepAtThisScaleOnly();
    // Projects a pixel on the axis: with an axis of (100, 0), a point 25 pixels along gives 2500 /
    // 10000 = 0.25. Points before the start or past the end fall outside 0..1, and colorAt gives
    // them the end colours.
    auto param = [sp, axis, axisLen2](P p) { return dot(p - sp, axis) / axisLen2; };
    auto colorAt = [&](P p) {
        double u = param(p);
        Color c = stops.front().color;
        if (u >= stops.back().location) {
            c = stops.back().color;
        } else if (u > stops.front().location) {
            // The first stop at or past u closes the span. With stops at 0, 0.5, 0.5 and 1, u =
            // 0.5 takes the first of the pair, and anything just above blends from the second.
            for (size_t i = 1; i < stops.size(); ++i) {
                if (u <= stops[i].location) {
                    double span = stops[i].location - stops[i - 1].location;
                    double f = span > 0 ? (u - stops[i - 1].location) / span : 1;
                    c = Color::lerp(stops[i - 1].color, stops[i].color, f);
                    break;
                }
            }
        }
        return t.rgba(c);
    };
    std::vector<std::array<double, 3>> splits;
    // Colours are worked out at vertices and blended evenly between them, so a stop inside a
    // triangle would be lost; these lines say where to cut. Stops are sorted, so comparing with
    // the last line is enough to skip a repeat.
    for (const auto& stop : stops) {
        // param(p) == location  <=>  axis . p == location * |axis|^2 + axis . sp
        double c = stop.location * axisLen2 + dot(axis, sp);
        if (splits.empty() || std::abs(splits.back()[2] - c) > 1e-9)
            splits.push_back({axis.x, axis.y, c});
    }
    double radii[4];
    cornerRadii(r, radius, corners, radii);
    double maxR = *std::max_element(radii, radii + 4);
    int k = maxR > 0 ? std::max(2, (t.segments(maxR) + 3) / 4) : 1;
    t.fillOutline(t.toPixels(roundedRectOutline(r, radii, k)), colorAt, splits);
    t.commit();
}

void DrawList::drawShadow(const Rect& r0, double radius, unsigned corners, bool ellipse,
                          const Color& color, Point offset, double blurRadius, bool covered) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !color.hasRGB() || color.alpha() <= 0)
        return;
    Rect r = standardized(r0).offsetBy(offset.x, offset.y);
    const double sigma = shadowSigma(blurRadius);
    const double scale = t.pixelScale();
    // A blur this small is drawn as the plain shape; r already includes the offset.
    if (!t.reaches(sigma * scale, 0.25)) {
        if (ellipse)
            fillEllipse(r, color);
        else
            fillRoundedRect(r, radius, corners, color);
        return;
    }
    const double half = std::min(r.width(), r.height()) / 2;
    // Two pixels in from the shadow's outline, past the offset, the shape
    // over it is opaque for certain (its fringe and curves' chords are
    // within a pixel of its outline).
    const double open = covered ? 2 + std::hypot(offset.x, offset.y) * scale : 0;
    if (ellipse) {
        double rx = r.width() / 2, ry = r.height() / 2;
        // Divided for the outermost ring, about three sigmas outside the shape, where the curve is
        // longest.
        int n = t.segments(std::max(rx, ry) + 3 * sigma);
        // Distances come in pixels and outlines are built in points, hence the division. Positive
        // d grows the shape.
        auto ring = [&](double d) {
            d /= scale;
            return t.toPixels(ellipseOutline(r.center(), rx + d, ry + d, n));
        };
        // Moved inwards by half its shorter side, the outline would collapse, so the limit stops
        // just short: 39.96 of 40 pixels for a shape 40 points across at scale 2.
        t.blurredFill(ring, sigma * scale, half * 0.999 * scale, half * scale, t.rgba(color), true,
                      open);
    } else {
        double radii[4];
        cornerRadii(r, radius, corners, radii);
        double maxR = *std::max_element(radii, radii + 4) + 3 * sigma;
        int k = std::max(2, (t.segments(maxR) + 3) / 4);
        auto ring = [&](double d) {
            d /= scale;
            // Edges and radii move by the same distance, which keeps the corner arcs concentric.
            // Going inwards, a radius of 8 at d = -12 stops at 0, a square corner.
            double moved[4];
            for (int i = 0; i < 4; ++i)
                moved[i] = std::max(radii[i] + d, 0.0);
            return t.toPixels(roundedRectOutline(r.insetBy(-d, -d), moved, k));
        };
        t.blurredFill(ring, sigma * scale, half * 0.999 * scale, half * scale, t.rgba(color), true,
                      open);
    }
    t.commit();
}

void DrawList::drawShadow(const Path& p, const Color& color, Point offset, double blurRadius) {
    if (const auto& oval = p.ellipseRect()) {
        drawShadow(*oval, 0, 0, true, color, offset, blurRadius);
        return;
    }
    Tessellator t(*this);
    if (!t.visible() || !color.hasRGB() || color.alpha() <= 0)
        return;
    const double sigma = shadowSigma(blurRadius);
    Path moved = p.applying(AffineTransform::makeTranslation(offset.x, offset.y));
    if (!t.reaches(sigma * t.pixelScale(), 0.25)) {
        fillPath(moved, color);
        return;
    }
    const double sigmaPx = sigma * t.pixelScale();
    for (const auto& sub : moved.subPaths()) {
        // Two equal points in a row would leave an edge with no direction to take a normal from.
        auto pts = dedupe(t.toPixels(sub.points), true);
        if (pts.size() < 3)
            continue;
        double area = signedArea(pts);
        if (std::abs(area) < 1e-9)
            continue;
        // The sign of the area tells which way the outline winds; passing it on makes positive d
        // point outwards for either winding.
        auto normals = miterNormals(pts, true, area > 0 ? 1 : -1);
        // Offsetting a thin or concave outline far inwards would turn it
        // inside out; a square of the same area tells how thick it is.
        double thickness = std::sqrt(std::abs(area));
        auto ring = [&](double d) {
            std::vector<P> out(pts.size());
            for (size_t i = 0; i < pts.size(); ++i)
                out[i] = pts[i] + normals[i] * d;
            return out;
        };
        // A 40 by 10 rectangle has an area of 400 and so a thickness of 20: the quarter, 5, is
        // just as far as its long sides can move in before they meet.
        t.blurredFill(ring, sigmaPx, thickness / 4, thickness / 2, t.rgba(color), isConvex(pts));
    }
    t.commit();
}

void DrawList::drawBitmap(const BitmapRef& bitmap, const Rect& r, const Color& tint) {
    if (!bitmap)
        return;
    drawBitmap(bitmap, Rect{0, 0, double(bitmap->width), double(bitmap->height)}, r, tint);
}

void DrawList::drawBitmap(const BitmapRef& bitmap, const Rect& source, const Rect& r0,
                          const Color& tint) {
    Tessellator t(*this);
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 || !t.visible() || !finite(r0) ||
        r0.isEmpty() || !finite(source) || !tint.hasRGB() || tint.alpha() <= 0)
        return;
    double w = bitmap->width, h = bitmap->height;
    // Texture coordinates are fractions of the bitmap: columns 16 to 32 of 64 give u from 0.25 to
    // 0.5. The size test above also keeps these divisions from dividing by zero.
    t.quad(r0, t.rgba(tint), source.minX() / w, source.minY() / h, source.maxX() / w,
           source.maxY() / h);
    t.commit(bitmap);
}

// Kept triangles count once for every run that draws them, so this is what gets drawn rather than
// what is held in memory.
size_t DrawList::vertexCount() const {
    size_t n = 0;
    for (const auto& b : batches_) {
        n += b.vertices.size();
        for (const auto& run : b.runs)
            n += run.triangles->vertices.size();
    }
    return n;
}

size_t DrawList::triangleCount() const {
    size_t n = 0;
    for (const auto& b : batches_) {
        n += b.indices.size() / 3;
        for (const auto& run : b.runs)
            n += run.triangles->indices.size() / 3;
    }
    return n;
}

}  // namespace tk::render
