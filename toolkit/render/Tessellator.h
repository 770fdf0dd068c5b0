#pragma once

// Private to the draw list: how shapes become anti-aliased triangles, the
// polygon helpers it uses, and the Tessellator that stages one
// shape's triangles, clips them and adds them to the list's batches.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/DrawList.h"

namespace tk::render {

// The largest distance between a curve and its chords, in pixels.
inline constexpr double kCurveTolerance = 0.3;
// Half the anti-aliasing fringe: edges fade over one pixel centred on them.
inline constexpr double kFringe = 0.5;
// Sharp corners of fills and strokes are bevelled past this miter length.
inline constexpr double kMiterLimit = 4.0;

struct P {
    double x, y;
    P operator+(P o) const { return {x + o.x, y + o.y}; }
    P operator-(P o) const { return {x - o.x, y - o.y}; }
    P operator*(double s) const { return {x * s, y * s}; }
};
inline double dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(P a, P b) {
    return a.x * b.y - a.y * b.x;
}
inline double len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
struct RGBA {
    float r, g, b, a;
};

int segmentsForRadius(double pixels);
// A shadow's radius is the extent of its blur; the Gaussian's standard
// deviation is half of it.
double shadowSigma(double blurRadius);
// How many pixels one point becomes under t, for choosing curve segments.
double linearScale(const AffineTransform& t);
bool finite(const Rect& r);
Rect standardized(const Rect& r);
// The outline of a rectangle with the given corners rounded, clockwise on
// screen from the top-left corner's end, with k+1 points per corner (a
// corner of radius 0 repeats its point), so two outlines of the same k can
// be joined point by point.
std::vector<Point> roundedRectOutline(const Rect& r, const double radii[4], int k);
void cornerRadii(const Rect& r, double radius, unsigned corners, double out[4]);
std::vector<Point> ellipseOutline(Point c, double rx, double ry, int n);
// Drops repeated points (and a closing point equal to the first).
std::vector<P> dedupe(std::vector<P> out, bool closed);
double signedArea(const std::vector<P>& pts);
bool isConvex(const std::vector<P>& pts);
// Ear clipping of a simple polygon; the triangles index into pts.
std::vector<int> triangulate(const std::vector<P>& pts);
// Miter offsets of each point of an outline: moving a point by m*d moves
// both of its edges outwards by d. Closed outlines wrap; open ones use the
// end edge's normal at the ends.
std::vector<P> miterNormals(const std::vector<P>& pts, bool closed, double outwardSign);
// Whether a box lies inside a clip where the clip cuts nothing: inside its
// rectangle and clear of its rounded corners' squares.
bool insideClip(const Rect& box, const Rect& clip, double radius, unsigned corners);

// Builds the triangles of one shape, then clips them and appends them to
// the list's batches.
class Tessellator {
  public:
    explicit Tessellator(DrawList& list);

    bool visible() const { return alpha_ > 0; }
    double pixelScale() const { return linearScale(pixel_); }
    // How many segments a curve of `points` radius is divided into.
    int segments(double points);
    // Whether a size in pixels reaches a limit that changes how it is drawn.
    bool reaches(double pixels, double limit);
    // What is drawn now depends on its exact size in pixels.
    void keepAtThisScaleOnly();
    P toPixel(Point p) const {
        Point q = pixel_.apply(p);
        return {q.x, q.y};
    }
    std::vector<P> toPixels(const std::vector<Point>& pts) const;

    RGBA rgba(const Color& c, double alphaScale = 1) const {
        return {float(c.red()), float(c.green()), float(c.blue()),
                float(std::clamp(c.alpha() * alphaScale, 0.0, 1.0)) * alpha_};
    }

    int vertex(P p, RGBA c, float u = 0, float v = 0) {
        verts_.push_back({float(p.x), float(p.y), c.r, c.g, c.b, c.a, u, v});
        return int(verts_.size() - 1);
    }
    // A vertex of an untextured shape whose position is `fringe` pixels off
    // its outline at any scale; the texture coordinates carry that offset
    // until the shape is committed.
    void fringeVertex(P p, P fringe, RGBA c) {
        verts_.push_back(
            {float(p.x), float(p.y), c.r, c.g, c.b, c.a, float(fringe.x), float(fringe.y)});
    }
    void tri(int a, int b, int c) { idx_.insert(idx_.end(), {a, b, c}); }
    // The inside of the convex outline of vertices [base, base + n), as
    // triangles zigzagging down from its top: each spans only the rows
    // between two of its vertices, where a fan's slivers would each cross
    // the whole shape, and rasterising costs a little for each row of each
    // triangle. Inside one colour, any triangles give the same pixels.
    void convexInterior(int base, size_t n);

    // An anti-aliased fill of a closed outline in pixels, each vertex coloured
    // by colorAt. Optional split lines (a*x + b*y = c each) cut the interior
    // so colours interpolate linearly between them.
    template <class ColorAt>
    void fillOutline(std::vector<P> pts, ColorAt colorAt,
                     const std::vector<std::array<double, 3>>& splits = {}) {
        pts = dedupe(std::move(pts), true);
        if (pts.size() < 3)
            return;
        double area = signedArea(pts);
        if (std::abs(area) < 1e-9)
            return;
        if (!splits.empty())
            pts = insertCrossings(pts, splits);
        auto normals = miterNormals(pts, true, area > 0 ? 1 : -1);
        size_t n = pts.size();
        std::vector<P> inner(n);
        for (size_t i = 0; i < n; ++i)
            inner[i] = pts[i] - normals[i] * kFringe;
        int base = int(verts_.size());
        verts_.reserve(verts_.size() + 2 * n);
        idx_.reserve(idx_.size() + 9 * n);
        for (size_t i = 0; i < n; ++i)
            fringeVertex(inner[i], normals[i] * -kFringe, colorAt(inner[i]));
        for (size_t i = 0; i < n; ++i) {
            P o = pts[i] + normals[i] * kFringe;
            RGBA c = colorAt(pts[i]);
            c.a = 0;
            fringeVertex(o, normals[i] * kFringe, c);
        }
        for (size_t i = 0; i < n; ++i) {
            int j = int((i + 1) % n);
            tri(base + int(i), base + int(n) + int(i), base + int(n) + j);
            tri(base + int(i), base + int(n) + j, base + j);
        }
        if (splits.empty()) {
            if (isConvex(pts)) {
                if (fanInsideViewport(base, n))
                    return;
                convexInterior(base, n);
            } else {
                for (int t : triangulate(pts))
                    idx_.push_back(base + t);
            }
            return;
        }
        // Split interiors are convex shapes: cut them into convex pieces.
        std::vector<std::vector<P>> pieces{inner};
        for (const auto& line : splits) {
            std::vector<std::vector<P>> next;
            for (auto& piece : pieces) {
                auto [lo, hi] = splitConvex(piece, line);
                if (lo.size() >= 3)
                    next.push_back(std::move(lo));
                if (hi.size() >= 3)
                    next.push_back(std::move(hi));
            }
            pieces = std::move(next);
        }
        for (const auto& piece : pieces) {
            int first = int(verts_.size());
            for (const P& p : piece)
                vertex(p, colorAt(p));
            for (size_t i = 1; i + 1 < piece.size(); ++i)
                tri(first, first + int(i), first + int(i) + 1);
        }
    }

    void fillOutline(std::vector<P> pts, RGBA c) {
        fillOutline(std::move(pts), [c](P) { return c; });
    }

    // A stroke centred on an outline in pixels, `width` pixels wide.
    void strokeOutline(std::vector<P> pts, bool closed, double width, RGBA c);

    // A Gaussian-blurred fill, as rings of the shape's outline offset by
    // distances across the blur, each coloured with the blurred coverage at
    // that distance; between rings the coverage is linear, within a few
    // levels of the Gaussian. `ring(d)` gives the outline moved d pixels
    // outwards, always with the same number of points. `inset` is how far
    // in the outline may move before it turns inside out; `halfThickness`
    // dims the peak of a shape thinner than the blur. Where an opaque shape
    // hides the inside `open` pixels in from the outline and on (0 for
    // none), the rings stop at the first that far in and the inside is left
    // open.
    template <class Ring>
    void blurredFill(Ring ring, double sigma, double inset, double halfThickness, RGBA c,
                     bool convex, double open = 0) {
        constexpr double kReach = 3, kStep = 0.5;
        const double innermost = std::min(kReach * sigma, inset);
        const double k = 1 / (sigma * std::numbers::sqrt2);
        auto coverage = [&](double d) {
            return 0.5 * (std::erf((d + 2 * halfThickness) * k) - std::erf(d * k));
        };
        int base = int(verts_.size());
        size_t n = 0, rings = 0;
        std::vector<P> pts;
        auto addRing = [&](double d, float alpha) {
            pts = ring(d);
            if (rings == 0)
                n = pts.size();
            if (pts.size() != n || n < 3)
                return false;
            for (const P& p : pts)
                vertex(p, {c.r, c.g, c.b, c.a * alpha});
            ++rings;
            return true;
        };
        bool ok = addRing(kReach * sigma, 0), hidden = false;
        for (double d = (kReach - kStep) * sigma;
             ok && !hidden && d > -innermost + kStep * sigma / 4; d -= kStep * sigma) {
            ok = addRing(d, float(coverage(d)));
            hidden = open > 0 && d <= -open;
        }
        if (ok && !hidden)
            ok = addRing(-innermost, float(coverage(-innermost)));
        if (!ok) {
            verts_.resize(size_t(base));
            return;
        }
        for (size_t r = 0; r + 1 < rings; ++r) {
            int outer = base + int(r * n), inner = outer + int(n);
            for (size_t i = 0; i < n; ++i) {
                int j = int((i + 1) % n);
                tri(inner + int(i), outer + int(i), outer + j);
                tri(inner + int(i), outer + j, inner + j);
            }
        }
        if (hidden)
            return;
        int last = base + int((rings - 1) * n);
        if (convex) {
            convexInterior(last, n);
        } else {
            for (int i : triangulate(pts))
                idx_.push_back(last + i);
        }
    }

    void quad(const Rect& r, RGBA c, double u0, double v0, double u1, double v1);

    void commit(const BitmapRef& texture = nullptr);

    // Stages a run of kept triangles as drawn, to be clipped.
    void stage(const RetainedRun& run);

  private:
    // Adds the staged triangles, as yet unclipped and unfaded, to `kept`,
    // relative to the translation they are made at.
    void keep(RetainedGeometry& retained) const;

    // A convex interior far larger than the viewport (a dot grown huge)
    // would be a fan of slivers each crossing the whole output: only its
    // part inside the viewport is filled. False when it fits.
    bool fanInsideViewport(int base, size_t n);

    static double side(P p, const std::array<double, 3>& line) {
        return line[0] * p.x + line[1] * p.y - line[2];
    }

    // Adds the points where the outline crosses each line, so the fringe is
    // coloured correctly along it too.
    static std::vector<P> insertCrossings(const std::vector<P>& pts,
                                          const std::vector<std::array<double, 3>>& lines);

    static std::pair<std::vector<P>, std::vector<P>> splitConvex(const std::vector<P>& poly,
                                                                 const std::array<double, 3>& line);

    static Vertex lerp(const Vertex& a, const Vertex& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.r + (b.r - a.r) * t,
                a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t,
                a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
    }

    // Keeps the part of a polygon where nx*x + ny*y <= c.
    static void clipPolygon(std::vector<Vertex>& poly, double nx, double ny, double c);

    // Clips the shape's triangles to the clip exactly: triangles inside are
    // kept as they are, the others are cut against the rectangle and, inside
    // a rounded corner's square, against that corner's arc.
    void clip(const DrawList::Clip& clip);

    // One shape's triangles are staged here before clipping; the storage
    // is kept from shape to shape. A shape that hands over to another
    // drawing call has staged nothing yet.
    static std::vector<Vertex>& scratchVertices();
    static std::vector<int>& scratchIndices();

    DrawList& list_;
    AffineTransform pixel_;
    float alpha_ = 1;
    float fade_ = 1;  // applied at commit to triangles made opaque to be kept
    std::vector<Vertex>& verts_;
    std::vector<int>& idx_;
};

}  // namespace tk::render
