/*
 * Turns shapes into triangles with faded edges and adds them to a draw list's batches. The free
 * functions build outlines, tidy them, work out how to offset them and divide them into triangles.
 * A Tessellator stages one shape's vertices and indices in pixels, in buffers shared by every
 * instance on the thread, so a shape must be committed before the next Tessellator is built there.
 * Committing copies the triangles to the retained geometry if the list is retaining, fades them,
 * cuts them to the current clip and appends what is left, in that order.
 */
#include "toolkit/render/Tessellator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

// Gives the count for a full circle. A chord spanning the angle 2t strays from its arc by r * (1 -
// cos t), and n chords make t = pi / n, so n = pi / acos(1 - tolerance / r). A radius of 100 gives
// 40.5, rounded up to 41.
int segmentsForRadius(double pixels) {
    // Written as a negation so that NaN also takes this way out; past it, the argument of acos
    // lies between 0 and 1.
    if (!(pixels > kCurveTolerance))
        return 8;
    double n = std::numbers::pi / std::acos(1 - kCurveTolerance / pixels);
    return clampedInt(std::ceil(n), 8, 1024);
}

// A shadow's radius is the extent of its blur; the Gaussian's standard
// deviation is half of it.
double shadowSigma(double blurRadius) {
    // A NaN, infinite or negative radius counts as no blur.
    return std::isfinite(blurRadius) ? std::max(blurRadius, 0.0) / 2 : 0.0;
}

// How many pixels one point becomes under t, for choosing curve segments.
double linearScale(const AffineTransform& t) {
    double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    // The larger axis scale wins, so a shape stretched one way still gets enough segments along
    // its stretched direction.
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
    // k must be at least 1, since the angles below are divided by it.
    out.reserve(4 * (k + 1));
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Top right, bottom right, bottom left, top left.
    const double rad[4] = {radii[1], radii[3], radii[2], radii[0]};
    // The radii arrive in the order cornerRadii writes them: top left, top right, bottom left,
    // bottom right. rad holds them in walking order instead.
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
        // With y running down, -pi/2 points up. For a right edge at 100, a top at 0 and a radius
        // of 10, corner 0 has its centre at (90, 10) and sweeps from (90, 0) to (100, 10).
        double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        for (int i = 0; i <= k; ++i) {
            double a = start + (std::numbers::pi / 2) * i / k;
            out.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
        }
    }
    return out;
}

void cornerRadii(const Rect& r, double radius, unsigned corners, double out[4]) {
    // Half the shorter side is the most two neighbouring arcs can take without overlapping: a 100
    // by 30 rectangle limits a radius of 20 to 15.
    double maxR = std::min(std::abs(r.width()), std::abs(r.height())) / 2;
    // The finite test comes first because clamp would let NaN through. An infinite radius becomes
    // 0 here, not the maximum.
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
    // (cx, sy) is a point on the unit circle, turned by one step each time round and scaled by the
    // radii only on output, so rounding in the radii never feeds back.
    double cx = 1, sy = 0;
    for (int i = 0; i < n; ++i) {
        out.push_back({c.x + rx * cx, c.y + ry * sy});
        // Held apart because the next line still needs the old cx.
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
        // One bad coordinate gives up the whole outline. Callers see too few points and draw
        // nothing.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return {};
        // The first point has no predecessor, so a made-up distance lets it through. Later ones
        // are measured from the last point kept, not the last read, so many tiny steps in a row
        // add up until one is kept.
        P d = kept == 0 ? P{1, 1} : p - out[kept - 1];
        // The squared distance is compared: 1e-8 is a ten-thousandth of a pixel.
        if (dot(d, d) > 1e-8)
            out[kept++] = p;
    }
    out.resize(kept);
    if (closed)
        while (out.size() > 1 && dot(out.front() - out.back(), out.front() - out.back()) <= 1e-8)
            out.pop_back();
    return out;
}

// The shoelace sum. It is positive for an outline clockwise on screen, as the unit square (0,0),
// (1,0), (1,1), (0,1) shows with +1; callers use the sign to tell which side is outwards.
double signedArea(const std::vector<P>& pts) {
    double a = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i)
        a += cross(pts[i], pts[(i + 1) % n]);
    return a / 2;
}

// Compares the direction of the turn at each point. Nearly straight turns are passed over, so
// extra points along an edge do not spoil the answer, and either winding is accepted.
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
    // A convex polygon needs no search for ears: a fan from its first point covers it.
    if (isConvex(pts)) {
        for (size_t i = 1; i + 1 < n; ++i)
            out.insert(out.end(), {0, int(i), int(i + 1)});
        return out;
    }
    // Multiplying turns by this makes the ear test below work for either winding.
    double orientation = signedArea(pts) > 0 ? 1 : -1;
    std::vector<int> ring(n);
    for (size_t i = 0; i < n; ++i)
        ring[i] = int(i);
    auto inside = [](P p, P a, P b, P c) {
        double d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        // A point is outside only when the signs disagree, so one lying on an edge counts as
        // inside and stops the ear from being clipped.
        return !(neg && pos);
    };
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            int ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i],
                ic = ring[(i + 1) % ring.size()];
            P a = pts[ia], b = pts[ib], c = pts[ic];
            // A reflex or straight corner cannot be an ear.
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
            // Only the ring loses the point; pts is untouched, so the indices already written stay
            // right.
            ring.erase(ring.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped)
            break;  // self-intersecting: fan what is left
    }
    // Usually three points are left here and this adds the last triangle.
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
    return out;
}

// Miter offsets of each point of an outline: moving a point by m*d moves
// both of its edges outwards by d. Closed outlines wrap; open ones use the
// end edge's normal at the ends.
std::vector<P> miterNormals(const std::vector<P>& pts, bool closed, double outwardSign) {
    size_t n = pts.size();
    // The storage holds values from earlier calls, but with two points or more each entry is
    // written below before it is read.
    thread_local std::vector<P> edgeNormals;
    edgeNormals.resize(n);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // An open outline has no edge from its last point back to its first, so the last entry
        // repeats the edge before it.
        if (!closed && i == n - 1) {
            edgeNormals[i] = edgeNormals[i > 0 ? i - 1 : 0];
            continue;
        }
        P d = pts[j] - pts[i];
        double l = len(d);
        // Turns the edge's direction a quarter round. For a clockwise outline and a sign of 1, a
        // top edge running right gets (0, -1), which is up and out. An edge of no length gets a
        // zero normal rather than a division by zero.
        edgeNormals[i] = l > 0 ? P{d.y / l * outwardSign, -d.x / l * outwardSign} : P{0, 0};
    }
    std::vector<P> out(n);
    for (size_t i = 0; i < n; ++i) {
        P n0 = (closed || i > 0) ? edgeNormals[(i + n - 1) % n] : edgeNormals[0];
        P n1 = (closed || i < n - 1) ? edgeNormals[i] : edgeNormals[n >= 2 ? n - 2 : 0];
        P m = (n0 + n1) * 0.5;
        double l2 = dot(m, m);
        // The outline doubles back on itself and the two normals cancel, leaving no miter
        // direction, so the following edge's normal stands in.
        if (l2 < 1e-12) {
            out[i] = n1;
            continue;
        }
        // The mean of two unit normals shortens as the corner sharpens, and dividing by its
        // squared length restores the reach. At a square corner (0, -1) and (1, 0) average to
        // (0.5, -0.5), the squared length is 0.5, and doubling gives (1, -1), which moves both
        // edges by 1. The cap of 16 is met when the mean is a quarter long, a miter of 4.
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
    // Both tables follow the order of bits: top left, top right, bottom left, bottom right.
    const bool left[4] = {true, false, true, false}, top[4] = {true, true, false, false};
    const unsigned bits[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int k = 0; k < 4; ++k) {
        if (!(corners & bits[k]))
            continue;
        double x0 = left[k] ? clip.minX() : clip.maxX() - radius;
        double y0 = top[k] ? clip.minY() : clip.maxY() - radius;
        // Errs towards false: a box in a corner's square is refused even if the arc would not
        // touch it. The comparisons are strict, so a box that only shares the square's edge
        // passes.
        if (box.maxX() > x0 && box.minX() < x0 + radius && box.maxY() > y0 &&
            box.minY() < y0 + radius)
            return false;
    }
    return true;
}

// verts_ and idx_ are references to the thread's buffers, so building a second Tessellator on the
// same thread wipes whatever the first has staged and not committed.
Tessellator::Tessellator(DrawList& list)
    : list_(list), verts_(scratchVertices()), idx_(scratchIndices()) {
    verts_.clear();
    idx_.clear();
    pixel_ = list.transforms_.back().concat(AffineTransform::makeScale(list.scale_, list.scale_));
    alpha_ = float(std::clamp(list.alphas_.back(), 0.0, 1.0));
    // Kept triangles are made without the alpha around the retained
    // drawing and faded by it as they are emitted, so a fading shape
    // keeps them too.
    if (list.retaining_ && alpha_ > 0) {
        // The outer alpha is divided out here and multiplied back in commit. With 0.3 in force and
        // 0.5 around the retained drawing, vertices are made with 0.6 and later faded by 0.5,
        // giving 0.3 again.
        fade_ = float(list.retainingAlpha_);
        alpha_ = float(std::min(list.alphas_.back() / list.retainingAlpha_, 1.0));
    }
}

int Tessellator::segments(double points) {
    const double s = pixelScale();
    // The radius, the scale and the resulting count are noted in the retained geometry, so curve
    // divisions that shape kept triangles should be asked for here rather than from
    // segmentsForRadius.
    const int n = segmentsForRadius(points * list_.divisionScale(s));
    if (RetainedGeometry* kept = list_.retaining_)
        kept->divisions.push_back({points, s, n});
    return n;
}

bool Tessellator::reaches(double pixels, double limit) {
    // Noted whichever way it falls, since a later size could cross the limit from either side.
    const bool reached = pixels >= limit;
    if (RetainedGeometry* kept = list_.retaining_)
        kept->thresholds.push_back({pixels, limit, reached});
    return reached;
}

void Tessellator::keepAtThisScaleOnly() {
    if (RetainedGeometry* kept = list_.retaining_)
        kept->scalable = false;
}

std::vector<P> Tessellator::toPixels(const std::vector<Point>& pts) const {
    std::vector<P> out;
    out.reserve(pts.size());
    for (const Point& p : pts)
        out.push_back(toPixel(p));
    return out;
}

void Tessellator::strokeOutline(std::vector<P> pts, bool closed, double width, RGBA c) {
    pts = dedupe(std::move(pts), closed);
    if (pts.size() < 2 || !(width > 0))
        return;
    // Two points enclose nothing, so a closed outline reduced to them is stroked as a single line.
    if (closed && pts.size() < 3)
        closed = false;
    // The sign makes the normals point outwards on a closed outline. On an open one the side does
    // not matter, because the rings lie evenly about the line.
    double sign = closed && signedArea(pts) < 0 ? -1 : 1;
    auto normals = miterNormals(pts, closed, sign);
    double offsets[4];
    // The part of each ring's offset that is the fringe, not the width.
    double fringes[4] = {kFringe, -kFringe, kFringe, -kFringe};
    float alphas[4];
    size_t rings;
    double h = width / 2;
    if (reaches(width, 2 * kFringe)) {
        // For a width of 3 the rings lie at 2, 1, -1 and -2 with alphas 0, 1, 1, 0, so coverage
        // passes one half at 1.5, the true edge.
        rings = 4;
        offsets[0] = h + kFringe, offsets[1] = h - kFringe;
        offsets[2] = -(h - kFringe), offsets[3] = -(h + kFringe);
        alphas[0] = 0, alphas[1] = 1, alphas[2] = 1, alphas[3] = 0;
    } else {
        // A hairline keeps its coverage by fading instead of thinning.
        keepAtThisScaleOnly();
        // The peak is the width and falls to nothing one pixel either side: a width of 0.4 gives a
        // triangle of base 2 and height 0.4, whose area is again 0.4. That ties the alpha to the
        // width in pixels, so these triangles do not suit another scale.
        rings = 3;
        offsets[0] = 2 * kFringe, offsets[1] = 0, offsets[2] = -2 * kFringe;
        // None of a hairline's offset comes from its width, so all of it counts as fringe.
        std::copy(offsets, offsets + 3, fringes);
        alphas[0] = 0, alphas[1] = float(width / (2 * kFringe)), alphas[2] = 0;
    }
    size_t n = pts.size();
    // An open outline has one segment fewer than points, and its ends get no fringe of their own.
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
            // Ring r starts at base + r * n, which holds only because the vertices above were
            // added ring by ring. The remainder joins the last point to the first: with n = 4, r =
            // 1 and i = 3, a is base + 7 and b is base + 4.
            int a = base + int(r * n + i), b = base + int(r * n + (i + 1) % n);
            int c2 = base + int((r + 1) * n + (i + 1) % n), d = base + int((r + 1) * n + i);
            tri(a, b, c2);
            tri(a, c2, d);
        }
    }
}

// Each corner goes through the transform by itself, so a rotated quad keeps its shape. The edges
// get no fringe.
void Tessellator::quad(const Rect& r, RGBA c, double u0, double v0, double u1, double v1) {
    int a = vertex(toPixel({r.minX(), r.minY()}), c, float(u0), float(v0));
    int b = vertex(toPixel({r.maxX(), r.minY()}), c, float(u1), float(v0));
    int d = vertex(toPixel({r.maxX(), r.maxY()}), c, float(u1), float(v1));
    int e = vertex(toPixel({r.minX(), r.maxY()}), c, float(u0), float(v1));
    tri(a, b, d);
    tri(a, d, e);
}

void Tessellator::commit(const BitmapRef& texture) {
    if (idx_.empty())
        return;
    // Keeping has to come before the fade and the clip: the kept triangles must carry neither, as
    // both belong to this one drawing of them.
    if (RetainedGeometry* kept = list_.retaining_) {
        if (texture) {
            // Textured triangles are not kept, and one such shape marks the whole retained
            // geometry as unusable.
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
    // The clip may have removed every triangle, and an empty shape must not open a batch.
    if (idx_.empty())
        return;
    auto& batches = list_.batches_;
    // Only the latest batch may be added to; joining an earlier one with the same texture would
    // change the order of drawing.
    if (batches.empty() || batches.back().texture != texture ||
        batches.back().kind != BatchKind::Triangles) {
        list_.newBatch(BatchKind::Triangles);
        batches.back().texture = texture;
    }
    Batch& batch = batches.back();
    // Taken before the insertion, as the number of vertices already there: with 8 in the batch, a
    // staged index of 2 becomes 10.
    int offset = int(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), verts_.begin(), verts_.end());
    // Without a texture, u and v have carried the fringe offsets so far. keep has copied them by
    // now, so they are cleared for drawing.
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

// The run's indices are copied unshifted, so its vertices must begin at 0 in verts_: use it on a
// Tessellator that has staged nothing else.
void Tessellator::stage(const RetainedRun& run) {
    run.emit(verts_);
    idx_.assign(run.triangles->indices.begin(), run.triangles->indices.end());
}

void Tessellator::keep(RetainedGeometry& retained) const {
    KeptTriangles& kept = *retained.triangles;
    // Several shapes may be kept in one geometry, so each one's indices are shifted past the
    // vertices already there.
    const int offset = int(kept.vertices.size());
    const double tx = retained.made.tx, ty = retained.made.ty;
    for (const Vertex& v : verts_) {
        Vertex k = v;
        // The subtraction is done in doubles so that only the result is rounded to float.
        k.x = float(double(v.x) - tx);
        k.y = float(double(v.y) - ty);
        // The bounds take in the transparent outer fringe too, not just the solid part.
        kept.minX = std::min(kept.minX, k.x), kept.maxX = std::max(kept.maxX, k.x);
        kept.minY = std::min(kept.minY, k.y), kept.maxY = std::max(kept.maxY, k.y);
        kept.vertices.push_back(k);
    }
    for (int i : idx_)
        kept.indices.push_back(i + offset);
}

void Tessellator::convexInterior(int base, size_t n) {
    if (n < 3)
        return;
    auto y = [&](size_t i) { return verts_[size_t(base) + i].y; };
    size_t top = 0;
    for (size_t i = 1; i < n; ++i)
        if (y(i) < y(top))
            top = i;
    // One side forwards round the outline from the top, the other backwards;
    // each step goes on along the side whose next vertex is higher.
    size_t ahead = (top + 1) % n, behind = (top + n - 1) % n;
    // The outline must be convex: this triangle and those below join vertices across it without
    // checking that the line between them stays inside.
    tri(base + int(top), base + int(ahead), base + int(behind));
    // Each step uses up one more vertex, making n - 2 triangles in all. For a square numbered
    // clockwise from its top left, the first is 0, 1, 3 and the single step adds 1, 2, 3. At the
    // last step both sides reach the same vertex, so either branch would do.
    for (size_t left = n - 3; left > 0; --left) {
        const size_t next = (ahead + 1) % n, previous = (behind + n - 1) % n;
        if (y(next) <= y(previous)) {
            tri(base + int(ahead), base + int(next), base + int(behind));
            ahead = next;
        } else {
            tri(base + int(ahead), base + int(previous), base + int(behind));
            behind = previous;
        }
    }
}

bool Tessellator::fanInsideViewport(int base, size_t n) {
    // False tells the caller to fill the interior itself, true that it has been dealt with.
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
    // A copy is cut, because the fringe's triangles still use the original vertices.
    std::vector<Vertex> poly(verts_.begin() + base, verts_.begin() + base + long(n));
    // The lower bounds are written negated to fit the form nx * x + ny * y <= c: x >= x0 becomes
    // -x <= -x0.
    clipPolygon(poly, -1, 0, -x0);
    clipPolygon(poly, 1, 0, x1);
    clipPolygon(poly, 0, -1, -y0);
    clipPolygon(poly, 0, 1, y1);
    // The interior lies wholly out of view. That is still true, or the caller would go on to fill
    // it.
    if (poly.size() < 3)
        return true;
    int first = int(verts_.size());
    verts_.insert(verts_.end(), poly.begin(), poly.end());
    for (size_t i = 1; i + 1 < poly.size(); ++i)
        tri(first, first + int(i), first + int(i) + 1);
    return true;
}

std::vector<P> Tessellator::insertCrossings(const std::vector<P>& pts,
                                            const std::vector<std::array<double, 3>>& lines) {
    std::vector<P> out;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
        P a = pts[i], b = pts[(i + 1) % n];
        out.push_back(a);
        std::vector<double> ts;
        for (const auto& line : lines) {
            double sa = side(a, line), sb = side(b, line);
            // Only a strict change of sides counts, as an end on the line is already a point of
            // the outline. With sa = -1 and sb = 3, t is 0.25, a quarter of the way along.
            if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0))
                ts.push_back(sa / (sa - sb));
        }
        // The lines come in no particular order, while the new points must follow one another
        // along the edge.
        std::sort(ts.begin(), ts.end());
        for (double t : ts)
            out.push_back(a + (b - a) * t);
    }
    return dedupe(std::move(out), true);
}

std::pair<std::vector<P>, std::vector<P>> Tessellator::splitConvex(
    const std::vector<P>& poly, const std::array<double, 3>& line) {
    std::vector<P> lo, hi;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        P a = poly[i], b = poly[(i + 1) % n];
        double sa = side(a, line), sb = side(b, line);
        // A point on the line goes to both pieces, as does each crossing, so the pieces share that
        // edge without a gap. A polygon all on one side leaves the other with fewer than three
        // points, which the caller drops.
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

void Tessellator::clipPolygon(std::vector<Vertex>& poly, double nx, double ny, double c) {
    if (poly.empty())
        return;
    std::vector<Vertex> out;
    out.reserve(poly.size() + 2);
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        const Vertex& a = poly[i];
        const Vertex& b = poly[(i + 1) % n];
        // Positive means outside. The values need not be true distances, since only their signs
        // and ratio are used.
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

void Tessellator::clip(const DrawList::Clip& clip) {
    const Rect& r = clip.rect;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // An empty clip hides everything, and commit then finds no indices and stops.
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
    // A quarter of the full circle's count, rounded up: radius 10 gives 13 round the circle and so
    // 4 here. The count is not noted in the retained geometry, which commit has filled before
    // clipping.
    int arcSegments = radius > 0 ? std::max(2, (segmentsForRadius(radius) + 3) / 4) : 0;
    // Each chord of a corner's arc is a half-plane of the convex rounded
    // rectangle: nx * x + ny * y <= c.
    std::vector<std::array<double, 3>> chords[4];
    if (arcSegments) {
        // The distance from the arc's centre to the middle of a chord. Each chord spans a quarter
        // turn divided by the count, so half of that is the angle: with radius 10 and 4 chords it
        // is 9.81. The chords' ends lie on the arc.
        double apothem = radius * std::cos(std::numbers::pi / 4 / arcSegments);
        for (int k = 0; k < 4; ++k) {
            const Corner& c = corners[k];
            if (!c.on)
                continue;
            for (int i = 0; i < arcSegments; ++i) {
                // Points at the middle of chord i: with 4 chords, 11.25, 33.75, 56.25 and 78.75
                // degrees. sx and sy mirror it into the right corner.
                double a = (std::numbers::pi / 2) * (i + 0.5) / arcSegments;
                double nx = c.sx * std::cos(a), ny = c.sy * std::sin(a);
                chords[k].push_back({nx, ny, nx * c.cx + ny * c.cy + apothem});
            }
        }
    }
    std::vector<Vertex> poly;

    std::vector<Vertex> outV;
    std::vector<int> outI;
    // Maps old vertices to new, -1 being not yet copied. Triangles left whole go on sharing
    // vertices, and vertices no triangle uses are dropped.
    std::vector<int> remap(verts_.size(), -1);
    auto keep = [&](int i) {
        if (remap[i] < 0) {
            remap[i] = int(outV.size());
            outV.push_back(verts_[i]);
        }
        return remap[i];
    };
    for (size_t t = 0; t + 2 < idx_.size(); t += 3) {
        // These pointers stay good through the loop because results go to outV, never to verts_.
        const Vertex* v[3] = {&verts_[idx_[t]], &verts_[idx_[t + 1]], &verts_[idx_[t + 2]]};
        double bx0 = std::min({v[0]->x, v[1]->x, v[2]->x}),
               bx1 = std::max({v[0]->x, v[1]->x, v[2]->x});
        double by0 = std::min({v[0]->y, v[1]->y, v[2]->y}),
               by1 = std::max({v[0]->y, v[1]->y, v[2]->y});
        // A triangle that only touches the clip's edge covers none of it and is dropped.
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
                // The test uses the triangle's bounding box, so it may pick a corner needlessly
                // but not miss one. Outside a corner's square its chords cut nothing off the
                // rectangle, so skipping them there leaves the result unchanged.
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
        // Cutting a triangle by half-planes leaves a convex polygon, so a fan from its first
        // vertex covers it. Its vertices are new ones, outside remap.
        int first = int(outV.size());
        outV.insert(outV.end(), poly.begin(), poly.end());
        for (size_t i = 1; i + 1 < poly.size(); ++i)
            outI.insert(outI.end(), {first, first + int(i), first + int(i) + 1});
    }
    verts_ = std::move(outV);
    idx_ = std::move(outI);
}

// The buffer lives as long as its thread, so the references that Tessellators hold to it stay
// good.
std::vector<Vertex>& Tessellator::scratchVertices() {
    thread_local std::vector<Vertex> v;
    return v;
}

std::vector<int>& Tessellator::scratchIndices() {
    thread_local std::vector<int> i;
    return i;
}

}  // namespace tk::render
