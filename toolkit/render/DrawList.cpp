#include "toolkit/render/DrawList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

namespace {

// The largest distance between a curve and its chords, in pixels.
constexpr double kCurveTolerance = 0.3;
// Half the anti-aliasing fringe: edges fade over one pixel centred on them.
constexpr double kFringe = 0.5;
// Sharp corners of fills and strokes are bevelled past this miter length.
constexpr double kMiterLimit = 4.0;

struct P {
    double x, y;
    P operator+(P o) const { return {x + o.x, y + o.y}; }
    P operator-(P o) const { return {x - o.x, y - o.y}; }
    P operator*(double s) const { return {x * s, y * s}; }
};

double dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
double cross(P a, P b) {
    return a.x * b.y - a.y * b.x;
}
double len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

struct RGBA {
    float r, g, b, a;
};

int segmentsForRadius(double pixels) {
    if (!(pixels > kCurveTolerance))
        return 8;
    double n = std::numbers::pi / std::acos(1 - kCurveTolerance / pixels);
    return clampedInt(std::ceil(n), 8, 1024);
}

// A shadow's radius is the extent of its blur; the Gaussian's standard
// deviation is half of it.
double shadowSigma(double blurRadius) {
    return std::isfinite(blurRadius) ? std::max(blurRadius, 0.0) / 2 : 0.0;
}

// How many pixels one point becomes under t, for choosing curve segments.
double linearScale(const AffineTransform& t) {
    double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    return std::max(sx, sy);
}

bool finite(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

Rect standardized(const Rect& r) {
    return {r.minX(), r.minY(), r.maxX() - r.minX(), r.maxY() - r.minY()};
}

// The outline of a rectangle with the given corners rounded, clockwise on
// screen from the top-left corner's end, with k+1 points per corner (a
// corner of radius 0 repeats its point), so two outlines of the same k can
// be joined point by point.
std::vector<Point> roundedRectOutline(const Rect& r, const double radii[4], int k) {
    std::vector<Point> out;
    out.reserve(4 * (k + 1));
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Top right, bottom right, bottom left, top left.
    const double rad[4] = {radii[1], radii[3], radii[2], radii[0]};
    for (int corner = 0; corner < 4; ++corner) {
        double rr = rad[corner];
        Point c;
        switch (corner) {
            case 0:
                c = {x1 - rr, y0 + rr};
                break;
            case 1:
                c = {x1 - rr, y1 - rr};
                break;
            case 2:
                c = {x0 + rr, y1 - rr};
                break;
            default:
                c = {x0 + rr, y0 + rr};
                break;
        }
        double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        for (int i = 0; i <= k; ++i) {
            double a = start + (std::numbers::pi / 2) * i / k;
            out.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
        }
    }
    return out;
}

void cornerRadii(const Rect& r, double radius, unsigned corners, double out[4]) {
    double maxR = std::min(std::abs(r.width()), std::abs(r.height())) / 2;
    radius = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, maxR);
    const unsigned bits[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int i = 0; i < 4; ++i)
        out[i] = (corners & bits[i]) ? radius : 0;
}

std::vector<Point> ellipseOutline(Point c, double rx, double ry, int n) {
    std::vector<Point> out;
    out.reserve(n);
    // Stepping by a rotation saves a sine and cosine a point; the drift over
    // a thousand steps is far below a pixel.
    double step = 2 * std::numbers::pi / n, cs = std::cos(step), sn = std::sin(step);
    double cx = 1, sy = 0;
    for (int i = 0; i < n; ++i) {
        out.push_back({c.x + rx * cx, c.y + ry * sy});
        double nx = cx * cs - sy * sn;
        sy = sy * cs + cx * sn;
        cx = nx;
    }
    return out;
}

// Drops repeated points (and a closing point equal to the first).
std::vector<P> dedupe(std::vector<P> out, bool closed) {
    // Filtered in place: the points kept never pass the one being read.
    size_t kept = 0;
    for (size_t i = 0, n = out.size(); i < n; ++i) {
        P p = out[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return {};
        P d = kept == 0 ? P{1, 1} : p - out[kept - 1];
        if (dot(d, d) > 1e-8)
            out[kept++] = p;
    }
    out.resize(kept);
    if (closed)
        while (out.size() > 1 && dot(out.front() - out.back(), out.front() - out.back()) <= 1e-8)
            out.pop_back();
    return out;
}

double signedArea(const std::vector<P>& pts) {
    double a = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i)
        a += cross(pts[i], pts[(i + 1) % n]);
    return a / 2;
}

bool isConvex(const std::vector<P>& pts) {
    int sign = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
        double c = cross(pts[(i + 1) % n] - pts[i], pts[(i + 2) % n] - pts[(i + 1) % n]);
        if (std::abs(c) < 1e-9)
            continue;
        int s = c > 0 ? 1 : -1;
        if (sign && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// Ear clipping of a simple polygon; the triangles index into pts.
std::vector<int> triangulate(const std::vector<P>& pts) {
    size_t n = pts.size();
    std::vector<int> out;
    if (n < 3)
        return out;
    if (isConvex(pts)) {
        for (size_t i = 1; i + 1 < n; ++i)
            out.insert(out.end(), {0, int(i), int(i + 1)});
        return out;
    }
    double orientation = signedArea(pts) > 0 ? 1 : -1;
    std::vector<int> ring(n);
    for (size_t i = 0; i < n; ++i)
        ring[i] = int(i);
    auto inside = [](P p, P a, P b, P c) {
        double d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            int ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i],
                ic = ring[(i + 1) % ring.size()];
            P a = pts[ia], b = pts[ib], c = pts[ic];
            if (cross(b - a, c - b) * orientation <= 0)
                continue;
            bool empty = true;
            for (int j : ring) {
                if (j == ia || j == ib || j == ic)
                    continue;
                if (inside(pts[j], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            out.insert(out.end(), {ia, ib, ic});
            ring.erase(ring.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped)
            break;  // self-intersecting: fan what is left
    }
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
    return out;
}

// Miter offsets of each point of an outline: moving a point by m*d moves
// both of its edges outwards by d. Closed outlines wrap; open ones use the
// end edge's normal at the ends.
std::vector<P> miterNormals(const std::vector<P>& pts, bool closed, double outwardSign) {
    size_t n = pts.size();
    thread_local std::vector<P> edgeNormals;
    edgeNormals.resize(n);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        if (!closed && i == n - 1) {
            edgeNormals[i] = edgeNormals[i > 0 ? i - 1 : 0];
            continue;
        }
        P d = pts[j] - pts[i];
        double l = len(d);
        edgeNormals[i] = l > 0 ? P{d.y / l * outwardSign, -d.x / l * outwardSign} : P{0, 0};
    }
    std::vector<P> out(n);
    for (size_t i = 0; i < n; ++i) {
        P n0 = (closed || i > 0) ? edgeNormals[(i + n - 1) % n] : edgeNormals[0];
        P n1 = (closed || i < n - 1) ? edgeNormals[i] : edgeNormals[n >= 2 ? n - 2 : 0];
        P m = (n0 + n1) * 0.5;
        double l2 = dot(m, m);
        if (l2 < 1e-12) {
            out[i] = n1;
            continue;
        }
        double s = std::min(1.0 / l2, kMiterLimit * kMiterLimit);
        out[i] = m * s;
        double l = len(out[i]);
        if (l > kMiterLimit)
            out[i] = out[i] * (kMiterLimit / l);
    }
    return out;
}

// Whether a box lies inside a clip where the clip cuts nothing: inside its
// rectangle and clear of its rounded corners' squares.
bool insideClip(const Rect& box, const Rect& clip, double radius, unsigned corners) {
    if (box.minX() < clip.minX() || box.maxX() > clip.maxX() || box.minY() < clip.minY() ||
        box.maxY() > clip.maxY())
        return false;
    radius = std::min(radius, std::min(clip.width(), clip.height()) / 2);
    if (!(radius > 0))
        return true;
    const bool left[4] = {true, false, true, false}, top[4] = {true, true, false, false};
    const unsigned bits[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int k = 0; k < 4; ++k) {
        if (!(corners & bits[k]))
            continue;
        double x0 = left[k] ? clip.minX() : clip.maxX() - radius;
        double y0 = top[k] ? clip.minY() : clip.maxY() - radius;
        if (box.maxX() > x0 && box.minX() < x0 + radius && box.maxY() > y0 &&
            box.minY() < y0 + radius)
            return false;
    }
    return true;
}

}  // namespace

// Builds the triangles of one shape, then clips them and appends them to
// the list's batches.
class Tessellator {
  public:
    explicit Tessellator(DrawList& list)
        : list_(list), verts_(scratchVertices()), idx_(scratchIndices()) {
        verts_.clear();
        idx_.clear();
        pixel_ =
            list.transforms_.back().concat(AffineTransform::makeScale(list.scale_, list.scale_));
        alpha_ = float(std::clamp(list.alphas_.back(), 0.0, 1.0));
        // Kept triangles are made without the alpha around the retained
        // drawing and faded by it as they are emitted, so a fading shape
        // keeps them too.
        if (list.retaining_ && alpha_ > 0) {
            fade_ = float(list.retainingAlpha_);
            alpha_ = float(std::min(list.alphas_.back() / list.retainingAlpha_, 1.0));
        }
    }

    bool visible() const { return alpha_ > 0; }
    double pixelScale() const { return linearScale(pixel_); }
    // How many segments a curve of `points` radius is divided into.
    int segments(double points) {
        const double s = pixelScale();
        const int n = segmentsForRadius(points * list_.divisionScale(s));
        if (RetainedGeometry* kept = list_.retaining_)
            kept->divisions.push_back({points, s, n});
        return n;
    }
    // Whether a size in pixels reaches a limit that changes how it is drawn.
    bool reaches(double pixels, double limit) {
        const bool reached = pixels >= limit;
        if (RetainedGeometry* kept = list_.retaining_)
            kept->thresholds.push_back({pixels, limit, reached});
        return reached;
    }
    // What is drawn now depends on its exact size in pixels.
    void keepAtThisScaleOnly() {
        if (RetainedGeometry* kept = list_.retaining_)
            kept->scalable = false;
    }
    P toPixel(Point p) const {
        Point q = pixel_.apply(p);
        return {q.x, q.y};
    }
    std::vector<P> toPixels(const std::vector<Point>& pts) const {
        std::vector<P> out;
        out.reserve(pts.size());
        for (const Point& p : pts)
            out.push_back(toPixel(p));
        return out;
    }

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
                // The fan triangulate would build, without its own list.
                for (size_t i = 1; i + 1 < n; ++i)
                    tri(base, base + int(i), base + int(i) + 1);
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
    void strokeOutline(std::vector<P> pts, bool closed, double width, RGBA c) {
        pts = dedupe(std::move(pts), closed);
        if (pts.size() < 2 || !(width > 0))
            return;
        if (closed && pts.size() < 3)
            closed = false;
        double sign = closed && signedArea(pts) < 0 ? -1 : 1;
        auto normals = miterNormals(pts, closed, sign);
        double offsets[4];
        // The part of each ring's offset that is the fringe, not the width.
        double fringes[4] = {kFringe, -kFringe, kFringe, -kFringe};
        float alphas[4];
        size_t rings;
        double h = width / 2;
        if (reaches(width, 2 * kFringe)) {
            rings = 4;
            offsets[0] = h + kFringe, offsets[1] = h - kFringe;
            offsets[2] = -(h - kFringe), offsets[3] = -(h + kFringe);
            alphas[0] = 0, alphas[1] = 1, alphas[2] = 1, alphas[3] = 0;
        } else {
            // A hairline keeps its coverage by fading instead of thinning.
            keepAtThisScaleOnly();
            rings = 3;
            offsets[0] = 2 * kFringe, offsets[1] = 0, offsets[2] = -2 * kFringe;
            std::copy(offsets, offsets + 3, fringes);
            alphas[0] = 0, alphas[1] = float(width / (2 * kFringe)), alphas[2] = 0;
        }
        size_t n = pts.size();
        size_t segments = closed ? n : n - 1;
        int base = int(verts_.size());
        verts_.reserve(verts_.size() + rings * n);
        idx_.reserve(idx_.size() + (rings - 1) * segments * 6);
        for (size_t r = 0; r < rings; ++r)
            for (size_t i = 0; i < n; ++i)
                fringeVertex(pts[i] + normals[i] * offsets[r], normals[i] * fringes[r],
                             {c.r, c.g, c.b, c.a * alphas[r]});
        for (size_t r = 0; r + 1 < rings; ++r) {
            for (size_t i = 0; i < segments; ++i) {
                int a = base + int(r * n + i), b = base + int(r * n + (i + 1) % n);
                int c2 = base + int((r + 1) * n + (i + 1) % n), d = base + int((r + 1) * n + i);
                tri(a, b, c2);
                tri(a, c2, d);
            }
        }
    }

    // A Gaussian-blurred fill, as rings of the shape's outline offset by
    // distances across the blur, each coloured with the blurred coverage at
    // that distance; between rings the coverage is linear, within a few
    // levels of the Gaussian. `ring(d)` gives the outline moved d pixels
    // outwards, always with the same number of points. `inset` is how far
    // in the outline may move before it turns inside out; `halfThickness`
    // dims the peak of a shape thinner than the blur.
    template <class Ring>
    void blurredFill(Ring ring, double sigma, double inset, double halfThickness, RGBA c,
                     bool convex) {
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
        bool ok = addRing(kReach * sigma, 0);
        for (double d = (kReach - kStep) * sigma; ok && d > -innermost + kStep * sigma / 4;
             d -= kStep * sigma)
            ok = addRing(d, float(coverage(d)));
        if (ok)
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
        int last = base + int((rings - 1) * n);
        if (convex) {
            for (size_t i = 1; i + 1 < n; ++i)
                tri(last, last + int(i), last + int(i) + 1);
        } else {
            for (int i : triangulate(pts))
                idx_.push_back(last + i);
        }
    }

    void quad(const Rect& r, RGBA c, double u0, double v0, double u1, double v1) {
        int a = vertex(toPixel({r.minX(), r.minY()}), c, float(u0), float(v0));
        int b = vertex(toPixel({r.maxX(), r.minY()}), c, float(u1), float(v0));
        int d = vertex(toPixel({r.maxX(), r.maxY()}), c, float(u1), float(v1));
        int e = vertex(toPixel({r.minX(), r.maxY()}), c, float(u0), float(v1));
        tri(a, b, d);
        tri(a, d, e);
    }

    void commit(const BitmapRef& texture = nullptr) {
        if (idx_.empty())
            return;
        if (RetainedGeometry* kept = list_.retaining_) {
            if (texture) {
                kept->valid = false;
                kept->refused = true;
            } else if (kept->valid) {
                keep(*kept);
            }
            if (fade_ != 1)
                for (Vertex& v : verts_)
                    v.a *= fade_;
        }
        if (!list_.clips_.empty())
            clip(list_.clips_.back());
        if (idx_.empty())
            return;
        auto& batches = list_.batches_;
        if (batches.empty() || batches.back().texture != texture ||
            batches.back().kind != BatchKind::Triangles) {
            list_.newBatch(BatchKind::Triangles);
            batches.back().texture = texture;
        }
        Batch& batch = batches.back();
        int offset = int(batch.vertices.size());
        batch.vertices.insert(batch.vertices.end(), verts_.begin(), verts_.end());
        if (!texture)
            for (size_t k = size_t(offset), n = batch.vertices.size(); k < n; ++k)
                batch.vertices[k].u = batch.vertices[k].v = 0;
        size_t first = batch.indices.size();
        batch.indices.resize(first + idx_.size());
        int* out = batch.indices.data() + first;
        for (size_t k = 0, n = idx_.size(); k < n; ++k)
            out[k] = idx_[k] + offset;
        verts_.clear();
        idx_.clear();
    }

    // Stages a run of kept triangles as drawn, to be clipped.
    void stage(const RetainedRun& run) {
        run.emit(verts_);
        idx_.assign(run.triangles->indices.begin(), run.triangles->indices.end());
    }

  private:
    // Adds the staged triangles, as yet unclipped and unfaded, to `kept`,
    // relative to the translation they are made at.
    void keep(RetainedGeometry& retained) const {
        KeptTriangles& kept = *retained.triangles;
        const int offset = int(kept.vertices.size());
        const double tx = retained.made.tx, ty = retained.made.ty;
        for (const Vertex& v : verts_) {
            Vertex k = v;
            k.x = float(double(v.x) - tx);
            k.y = float(double(v.y) - ty);
            kept.minX = std::min(kept.minX, k.x), kept.maxX = std::max(kept.maxX, k.x);
            kept.minY = std::min(kept.minY, k.y), kept.maxY = std::max(kept.maxY, k.y);
            kept.vertices.push_back(k);
        }
        for (int i : idx_)
            kept.indices.push_back(i + offset);
    }

    // A convex interior far larger than the viewport (a dot grown huge)
    // would be a fan of slivers each crossing the whole output: only its
    // part inside the viewport is filled. False when it fits.
    bool fanInsideViewport(int base, size_t n) {
        if (!list_.viewport_)
            return false;

        const Rect& v = *list_.viewport_;
        double x0 = v.minX(), y0 = v.minY(), x1 = v.maxX(), y1 = v.maxY();
        bool inside = true;
        for (size_t i = 0; i < n && inside; ++i) {
            const Vertex& p = verts_[size_t(base) + i];
            inside = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
        }
        if (inside)
            return false;
        // Cut to where it is now: not to be moved elsewhere later.
        if (list_.retaining_)
            list_.retaining_->valid = false;
        std::vector<Vertex> poly(verts_.begin() + base, verts_.begin() + base + long(n));
        clipPolygon(poly, -1, 0, -x0);
        clipPolygon(poly, 1, 0, x1);
        clipPolygon(poly, 0, -1, -y0);
        clipPolygon(poly, 0, 1, y1);
        if (poly.size() < 3)
            return true;
        int first = int(verts_.size());
        verts_.insert(verts_.end(), poly.begin(), poly.end());
        for (size_t i = 1; i + 1 < poly.size(); ++i)
            tri(first, first + int(i), first + int(i) + 1);
        return true;
    }

    static double side(P p, const std::array<double, 3>& line) {
        return line[0] * p.x + line[1] * p.y - line[2];
    }

    // Adds the points where the outline crosses each line, so the fringe is
    // coloured correctly along it too.
    static std::vector<P> insertCrossings(const std::vector<P>& pts,
                                          const std::vector<std::array<double, 3>>& lines) {
        std::vector<P> out;
        for (size_t i = 0, n = pts.size(); i < n; ++i) {
            P a = pts[i], b = pts[(i + 1) % n];
            out.push_back(a);
            std::vector<double> ts;
            for (const auto& line : lines) {
                double sa = side(a, line), sb = side(b, line);
                if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0))
                    ts.push_back(sa / (sa - sb));
            }
            std::sort(ts.begin(), ts.end());
            for (double t : ts)
                out.push_back(a + (b - a) * t);
        }
        return dedupe(std::move(out), true);
    }

    static std::pair<std::vector<P>, std::vector<P>> splitConvex(
        const std::vector<P>& poly, const std::array<double, 3>& line) {
        std::vector<P> lo, hi;
        for (size_t i = 0, n = poly.size(); i < n; ++i) {
            P a = poly[i], b = poly[(i + 1) % n];
            double sa = side(a, line), sb = side(b, line);
            if (sa <= 0)
                lo.push_back(a);
            if (sa >= 0)
                hi.push_back(a);
            if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
                P x = a + (b - a) * (sa / (sa - sb));
                lo.push_back(x);
                hi.push_back(x);
            }
        }
        return {lo, hi};
    }

    static Vertex lerp(const Vertex& a, const Vertex& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.r + (b.r - a.r) * t,
                a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t,
                a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
    }

    // Keeps the part of a polygon where nx*x + ny*y <= c.
    static void clipPolygon(std::vector<Vertex>& poly, double nx, double ny, double c) {
        if (poly.empty())
            return;
        std::vector<Vertex> out;
        out.reserve(poly.size() + 2);
        for (size_t i = 0, n = poly.size(); i < n; ++i) {
            const Vertex& a = poly[i];
            const Vertex& b = poly[(i + 1) % n];
            double da = nx * a.x + ny * a.y - c, db = nx * b.x + ny * b.y - c;
            if (da <= 0)
                out.push_back(a);
            // The crossing is worked out from the same end whichever way
            // the edge runs, so two triangles cut along an edge they share
            // get the very same point and still meet along it: otherwise
            // pixel centres on that edge could fall between them.
            if ((da < 0 && db > 0) || (da > 0 && db < 0))
                out.push_back(std::tie(a.x, a.y) < std::tie(b.x, b.y)
                                  ? lerp(a, b, float(da / (da - db)))
                                  : lerp(b, a, float(db / (db - da))));
        }
        poly = std::move(out);
    }

    // Clips the shape's triangles to the clip exactly: triangles inside are
    // kept as they are, the others are cut against the rectangle and, inside
    // a rounded corner's square, against that corner's arc.
    void clip(const DrawList::Clip& clip) {
        const Rect& r = clip.rect;
        double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
        if (r.isEmpty()) {
            verts_.clear(), idx_.clear();
            return;
        }
        double radius = std::min(clip.radius, std::min(x1 - x0, y1 - y0) / 2);
        struct Corner {
            double cx, cy, sx, sy;  // arc centre, and which way the corner lies
            bool on;
        };
        Corner corners[4] = {{x0 + radius, y0 + radius, -1, -1, bool(clip.corners & kTopLeft)},
                             {x1 - radius, y0 + radius, 1, -1, bool(clip.corners & kTopRight)},
                             {x0 + radius, y1 - radius, -1, 1, bool(clip.corners & kBottomLeft)},
                             {x1 - radius, y1 - radius, 1, 1, bool(clip.corners & kBottomRight)}};
        int arcSegments = radius > 0 ? std::max(2, (segmentsForRadius(radius) + 3) / 4) : 0;
        // Each chord of a corner's arc is a half-plane of the convex rounded
        // rectangle: nx * x + ny * y <= c.
        std::vector<std::array<double, 3>> chords[4];
        if (arcSegments) {
            double apothem = radius * std::cos(std::numbers::pi / 4 / arcSegments);
            for (int k = 0; k < 4; ++k) {
                const Corner& c = corners[k];
                if (!c.on)
                    continue;
                for (int i = 0; i < arcSegments; ++i) {
                    double a = (std::numbers::pi / 2) * (i + 0.5) / arcSegments;
                    double nx = c.sx * std::cos(a), ny = c.sy * std::sin(a);
                    chords[k].push_back({nx, ny, nx * c.cx + ny * c.cy + apothem});
                }
            }
        }
        std::vector<Vertex> poly;

        std::vector<Vertex> outV;
        std::vector<int> outI;
        std::vector<int> remap(verts_.size(), -1);
        auto keep = [&](int i) {
            if (remap[i] < 0) {
                remap[i] = int(outV.size());
                outV.push_back(verts_[i]);
            }
            return remap[i];
        };
        for (size_t t = 0; t + 2 < idx_.size(); t += 3) {
            const Vertex* v[3] = {&verts_[idx_[t]], &verts_[idx_[t + 1]], &verts_[idx_[t + 2]]};
            double bx0 = std::min({v[0]->x, v[1]->x, v[2]->x}),
                   bx1 = std::max({v[0]->x, v[1]->x, v[2]->x});
            double by0 = std::min({v[0]->y, v[1]->y, v[2]->y}),
                   by1 = std::max({v[0]->y, v[1]->y, v[2]->y});
            if (bx1 <= x0 || bx0 >= x1 || by1 <= y0 || by0 >= y1)
                continue;
            bool inRect = bx0 >= x0 && bx1 <= x1 && by0 >= y0 && by1 <= y1;
            bool near[4] = {false, false, false, false};
            bool nearCorner = false;
            if (arcSegments) {
                for (int k = 0; k < 4; ++k) {
                    const Corner& c = corners[k];
                    if (!c.on)
                        continue;
                    // The corner's square, outside the arc centre.
                    double qx0 = c.sx < 0 ? x0 : c.cx, qx1 = c.sx < 0 ? c.cx : x1;
                    double qy0 = c.sy < 0 ? y0 : c.cy, qy1 = c.sy < 0 ? c.cy : y1;
                    if (bx1 > qx0 && bx0 < qx1 && by1 > qy0 && by0 < qy1)
                        near[k] = nearCorner = true;
                }
            }
            if (inRect && !nearCorner) {
                outI.insert(outI.end(), {keep(idx_[t]), keep(idx_[t + 1]), keep(idx_[t + 2])});
                continue;
            }
            poly.assign({*v[0], *v[1], *v[2]});
            clipPolygon(poly, -1, 0, -x0);
            clipPolygon(poly, 1, 0, x1);
            clipPolygon(poly, 0, -1, -y0);
            clipPolygon(poly, 0, 1, y1);
            for (int k = 0; k < 4; ++k)
                if (near[k])
                    for (const auto& chord : chords[k])
                        if (poly.size() >= 3)
                            clipPolygon(poly, chord[0], chord[1], chord[2]);
            if (poly.size() < 3)
                continue;
            int first = int(outV.size());
            outV.insert(outV.end(), poly.begin(), poly.end());
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                outI.insert(outI.end(), {first, first + int(i), first + int(i) + 1});
        }
        verts_ = std::move(outV);
        idx_ = std::move(outI);
    }

    // One shape's triangles are staged here before clipping; the storage
    // is kept from shape to shape. A shape that hands over to another
    // drawing call has staged nothing yet.
    static std::vector<Vertex>& scratchVertices() {
        thread_local std::vector<Vertex> v;
        return v;
    }
    static std::vector<int>& scratchIndices() {
        thread_local std::vector<int> i;
        return i;
    }

    DrawList& list_;
    AffineTransform pixel_;
    float alpha_ = 1;
    float fade_ = 1;  // applied at commit to triangles made opaque to be kept
    std::vector<Vertex>& verts_;
    std::vector<int>& idx_;
};

AffineTransform DrawList::pixelTransform() const {
    return transforms_.back().concat(AffineTransform::makeScale(scale_, scale_));
}

double DrawList::divisionScale(double s) const {
    constexpr double kStepsPerOctave = 4;
    if (scaling_ <= 0 || !(s > 0) || !std::isfinite(s))
        return s;
    // A scale on a step is its own step.
    return std::exp2(std::ceil(std::log2(s) * kStepsPerOctave - 1e-9) / kStepsPerOctave);
}

void DrawList::beginScaling() {
    ++scaling_;
}

void DrawList::endScaling() {
    if (scaling_ > 0)
        --scaling_;
}

void RetainedMotion::emit(const Vertex* in, size_t count, float fade, Vertex* out) const {
    const float x = float(tx), y = float(ty);
    if (moveOnly) {
        for (size_t i = 0; i < count; ++i) {
            const Vertex& v = in[i];
            out[i] = {v.x + x, v.y + y, v.r, v.g, v.b, v.a * fade, 0, 0};
        }
        return;
    }
    const float a = float(m00), b = float(m01), c = float(m10), d = float(m11);
    const float e = float(n00), f = float(n01), g = float(n10), h = float(n11);
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = in[i];
        out[i] = {a * v.x + b * v.y + e * v.u + f * v.v + x,
                  c * v.x + d * v.y + g * v.u + h * v.v + y,
                  v.r,
                  v.g,
                  v.b,
                  v.a * fade,
                  0,
                  0};
    }
}

void RetainedRun::emit(std::vector<Vertex>& out) const {
    out.resize(triangles->vertices.size());
    motion.emit(triangles->vertices.data(), triangles->vertices.size(), fade, out.data());
}

Rect RetainedRun::bounds() const {
    // The fringes, at most two pixels off their outlines, move by the
    // change in scale.
    const KeptTriangles& kept = *triangles;
    const RetainedMotion& m = motion;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (double x : {double(kept.minX), double(kept.maxX)}) {
        for (double y : {double(kept.minY), double(kept.maxY)}) {
            double px = m.m00 * x + m.m01 * y + m.tx, py = m.m10 * x + m.m11 * y + m.ty;
            x0 = std::min(x0, px), x1 = std::max(x1, px);
            y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
    }
    const double margin = 2 * std::abs(1 - m.growth) + 0.01;
    return {x0 - margin, y0 - margin, x1 - x0 + 2 * margin, y1 - y0 + 2 * margin};
}

bool DrawList::reuse(RetainedGeometry& kept, const RetainedGeometry::Key& key) {
    if (!(alphas_.back() > 0))
        return true;  // nothing shows
    if (!kept.valid || !RetainedGeometry::sameKey(kept.key, key))
        return false;
    const AffineTransform p = pixelTransform();
    const AffineTransform& was = kept.made;
    RetainedMotion m;
    m.tx = p.tx, m.ty = p.ty;
    if (p.a != was.a || p.b != was.b || p.c != was.c || p.d != was.d) {
        // The change from the transform they were made under must be a
        // turn and an even scale: it keeps every outline's shape.
        const double det = was.determinant();
        if (!(std::abs(det) > 0))
            return false;
        const double i00 = was.d / det, i01 = -was.c / det, i10 = -was.b / det, i11 = was.a / det;
        m.m00 = p.a * i00 + p.c * i10, m.m01 = p.a * i01 + p.c * i11;
        m.m10 = p.b * i00 + p.d * i10, m.m11 = p.b * i01 + p.d * i11;
        const double k = std::hypot(m.m00, m.m10);
        constexpr double kSame = 1e-9;
        if (!(k > 0) || !std::isfinite(k) || std::abs(m.m00 - m.m11) > kSame * k ||
            std::abs(m.m01 + m.m10) > kSame * k)
            return false;
        if (std::abs(k - 1) > kSame) {
            if (!kept.scalable)
                return false;
            for (const auto& d : kept.divisions)
                if (segmentsForRadius(d.points * divisionScale(d.pixelScale * k)) != d.segments)
                    return false;
            for (const auto& t : kept.thresholds)
                if ((t.pixels * k >= t.limit) != t.reached)
                    return false;
        }
        const double f = (1 - k) / k;
        m.n00 = f * m.m00, m.n01 = f * m.m01, m.n10 = f * m.m10, m.n11 = f * m.m11;
        m.growth = k;
        m.moveOnly = false;
    }
    if (kept.triangles->indices.empty())
        return true;
    RetainedRun run{kept.triangles, m, float(std::clamp(alphas_.back(), 0.0, 1.0))};
    if (!clips_.empty()) {
        const Clip& clip = clips_.back();
        if (!insideClip(run.bounds(), clip.rect, clip.radius, clip.corners)) {
            Tessellator t(*this);
            t.stage(run);
            t.commit();
            return true;
        }
    }
    if (batches_.empty() || batches_.back().kind != BatchKind::Retained)
        newBatch(BatchKind::Retained);
    batches_.back().runs.push_back(std::move(run));
    return true;
}

bool DrawList::adoptRecent(RetainedGeometry& kept, const RetainedGeometry::Key& key) {
    const AffineTransform p = pixelTransform();
    for (const RetainedGeometry& made : recent_) {
        if (made.valid && RetainedGeometry::sameKey(made.key, key) &&
            made.stepped == (scaling_ > 0) && made.made.a == p.a && made.made.b == p.b &&
            made.made.c == p.c && made.made.d == p.d) {
            kept = made;
            return reuse(kept, key);
        }
    }
    return false;
}

void DrawList::beginRetaining(RetainedGeometry& kept, const RetainedGeometry::Key& key) {
    kept.key = key;
    kept.made = pixelTransform();
    kept.valid = true;
    kept.refused = false;
    kept.scalable = true;
    kept.stepped = scaling_ > 0;
    kept.divisions.clear();
    kept.thresholds.clear();
    if (!kept.triangles || kept.triangles.use_count() > 1)
        kept.triangles = std::make_shared<KeptTriangles>();
    KeptTriangles& triangles = *kept.triangles;
    triangles.vertices.clear();
    triangles.indices.clear();
    constexpr float kNone = std::numeric_limits<float>::infinity();
    triangles.minX = triangles.minY = kNone;
    triangles.maxX = triangles.maxY = -kNone;
    retaining_ = &kept;
    retainingAlpha_ = std::clamp(alphas_.back(), 0.0, 1.0);
}

void DrawList::endRetaining() {
    if (retaining_->valid && !retaining_->triangles->indices.empty()) {
        recent_[nextRecent_] = *retaining_;
        nextRecent_ = (nextRecent_ + 1) % recent_.size();
    }
    retaining_ = nullptr;
}

void DrawList::refuseRetaining() {
    // Kept triangles are clipped and grouped by what is around them when
    // they are drawn, not by what was inside the drawing.
    if (retaining_) {
        retaining_->valid = false;
        retaining_->refused = true;
    }
}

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
        spare_.push_back(std::move(batch));
    }
    batches_.clear();
}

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
        alphas_.push_back(0);
        groups_.push_back(kNoGroup);
        return;
    }
    groups_.push_back(batches_.size());
    newBatch(BatchKind::BeginGroup).opacity = float(a);
    alphas_.push_back(1);
}

void DrawList::endGroup() {
    if (groups_.empty())
        return;
    size_t begin = groups_.back();
    groups_.pop_back();
    if (alphas_.size() > 1)
        alphas_.pop_back();
    if (begin == kNoGroup)
        return;
    if (begin + 1 == batches_.size()) {
        spare_.push_back(std::move(batches_.back()));
        batches_.pop_back();
        return;
    }
    newBatch(BatchKind::EndGroup);
}

void DrawList::setViewport(const Rect& pixels) {
    // A little outside it, so no fringe of the output's edge is cut.
    if (finite(pixels) && !pixels.isEmpty())
        viewport_ = standardized(pixels).insetBy(-2, -2);
    else
        viewport_.reset();
}

void DrawList::setScale(double pixelsPerPoint) {
    if (pixelsPerPoint > 0 && std::isfinite(pixelsPerPoint))
        scale_ = pixelsPerPoint;
}

void DrawList::pushTransform(const AffineTransform& t) {
    transforms_.push_back(t.concat(transforms_.back()));
}

void DrawList::popTransform() {
    if (transforms_.size() > 1)
        transforms_.pop_back();
}

const AffineTransform& DrawList::transform() const {
    return transforms_.back();
}

void DrawList::pushClip(const Rect& r, double cornerRadius, unsigned corners) {
    refuseRetaining();
    AffineTransform pixel = transforms_.back().concat(AffineTransform::makeScale(scale_, scale_));
    Rect box = finite(r) ? pixel.apply(standardized(r)) : Rect{};
    double radius = std::max(0.0, std::isfinite(cornerRadius) ? cornerRadius : 0.0) *
                    std::sqrt(std::abs(pixel.determinant()));
    Clip clip{box, radius, corners};
    if (!clips_.empty()) {
        const Clip& outer = clips_.back();
        clip.rect = box.intersection(outer.rect);
        // Only one rounding survives: the inner clip's where it is whole
        // and rounded, else the outer one's where the inner clip covers it
        // (a square list filling a rounded sheet keeps the sheet's corners).
        const bool innerWhole = clip.rect == box;
        const bool innerRounded = clip.radius > 0 && clip.corners != 0;
        if (!innerWhole || !innerRounded) {
            bool outerWhole = clip.rect == outer.rect;
            clip.radius = outerWhole ? outer.radius : 0;
            clip.corners = outerWhole ? outer.corners : 0;
        } else if (box == outer.rect && outer.radius > clip.radius) {
            // Over the same rectangle the rounder clip is the one that shows.
            clip.radius = outer.radius;
            clip.corners = outer.corners;
        }
    }
    clips_.push_back(clip);
}

void DrawList::popClip() {
    if (!clips_.empty())
        clips_.pop_back();
}

void DrawList::pushAlpha(double alpha) {
    double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    alphas_.push_back(alphas_.back() * a);
}

void DrawList::popAlpha() {
    if (alphas_.size() > 1)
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
    if (width >= std::min(r.width(), r.height()) / 2) {
        // A border as wide as the shape is the shape.
        fillRoundedRect(r, radius, corners, c);
        return;
    }
    double radii[4];
    cornerRadii(r, radius, corners, radii);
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
    if (lineWidth / 2 >= std::min(r.width(), r.height()) / 2) {
        // A ring wider than its ellipse has no hole: it is the disc it covers.
        fillEllipse(r.insetBy(-lineWidth / 2, -lineWidth / 2), c);
        return;
    }
    int n = t.segments((std::max(r.width(), r.height()) + lineWidth) / 2);
    t.strokeOutline(t.toPixels(ellipseOutline(r.center(), r.width() / 2, r.height() / 2, n)), true,
                    lineWidth * t.pixelScale(), t.rgba(c));
    t.commit();
}

void DrawList::fillPath(const Path& p, const Color& c) {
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
    if (!(axisLen2 > 1e-12)) {
        fillRoundedRect(r, radius, corners, stops.back().color);
        return;
    }
    // Colours are sampled at the fringes too, which do not scale with it.
    t.keepAtThisScaleOnly();
    auto param = [sp, axis, axisLen2](P p) { return dot(p - sp, axis) / axisLen2; };
    auto colorAt = [&](P p) {
        double u = param(p);
        Color c = stops.front().color;
        if (u >= stops.back().location) {
            c = stops.back().color;
        } else if (u > stops.front().location) {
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
                          const Color& color, Point offset, double blurRadius) {
    Tessellator t(*this);
    if (!t.visible() || !finite(r0) || r0.isEmpty() || !color.hasRGB() || color.alpha() <= 0)
        return;
    Rect r = standardized(r0).offsetBy(offset.x, offset.y);
    const double sigma = shadowSigma(blurRadius);
    const double scale = t.pixelScale();
    if (!t.reaches(sigma * scale, 0.25)) {
        if (ellipse)
            fillEllipse(r, color);
        else
            fillRoundedRect(r, radius, corners, color);
        return;
    }
    const double half = std::min(r.width(), r.height()) / 2;
    if (ellipse) {
        double rx = r.width() / 2, ry = r.height() / 2;
        int n = t.segments(std::max(rx, ry) + 3 * sigma);
        auto ring = [&](double d) {
            d /= scale;
            return t.toPixels(ellipseOutline(r.center(), rx + d, ry + d, n));
        };
        t.blurredFill(ring, sigma * scale, half * 0.999 * scale, half * scale, t.rgba(color), true);
    } else {
        double radii[4];
        cornerRadii(r, radius, corners, radii);
        double maxR = *std::max_element(radii, radii + 4) + 3 * sigma;
        int k = std::max(2, (t.segments(maxR) + 3) / 4);
        auto ring = [&](double d) {
            d /= scale;
            double moved[4];
            for (int i = 0; i < 4; ++i)
                moved[i] = std::max(radii[i] + d, 0.0);
            return t.toPixels(roundedRectOutline(r.insetBy(-d, -d), moved, k));
        };
        t.blurredFill(ring, sigma * scale, half * 0.999 * scale, half * scale, t.rgba(color), true);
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
        auto pts = dedupe(t.toPixels(sub.points), true);
        if (pts.size() < 3)
            continue;
        double area = signedArea(pts);
        if (std::abs(area) < 1e-9)
            continue;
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
    t.quad(r0, t.rgba(tint), source.minX() / w, source.minY() / h, source.maxX() / w,
           source.maxY() / h);
    t.commit(bitmap);
}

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
