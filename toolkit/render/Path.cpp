/*
 * Builds paths as lists of points, turning ellipses, rounded corners, arcs and cubic curves into
 * straight segments as they are added. Rectangles, curves and arcs go through moveTo and lineTo,
 * while ellipses and rounded rectangles append a finished closed sub-path directly and so must
 * keep ellipse_ right themselves. Segment counts depend on one flatness shared by all paths, so it
 * has to be set before curves are added; points already made do not change. Every sub-path starts
 * with at least one point, which lets lineTo and curveTo read its ends unchecked.
 */
#include "toolkit/render/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

namespace {

double gFlatness = 0.1;

// Segments for a whole circle of this radius so that no chord strays more
// than `tolerance` from the arc.
int circleSegments(double radius, double tolerance) {
    // Keeps the acos argument below strictly between 0 and 1; a NaN radius lands here too.
    if (!(radius > tolerance))
        return 8;
    // A chord spanning the angle 2π/n strays radius * (1 - cos(π/n)) from its arc; this solves for
    // n. Radius 10 with tolerance 0.1 gives 22.2, so 23 segments.
    double n = std::numbers::pi / std::acos(1 - tolerance / radius);
    return clampedInt(std::ceil(n), 8, 1024);
}

}  // namespace

// Zero, negative and non-finite values are ignored and the previous flatness stays, since curveTo
// divides by it.
void Path::setFlatness(double points) {
    if (points > 0 && std::isfinite(points))
        gFlatness = points;
}

double Path::flatness() {
    return gFlatness;
}

void Path::moveTo(Point p) {
    // With anything more drawn, the path is no longer exactly one ellipse.
    ellipse_.reset();
    subPaths_.push_back({{p}, false});
}

void Path::lineTo(Point p) {
    ellipse_.reset();
    if (subPaths_.empty() || subPaths_.back().closed) {
        // Drawing on after close() starts from where the closed path began.
        Point start = subPaths_.empty() ? p : subPaths_.back().points.front();
        // `start` is a copy because this push may reallocate the sub-paths and leave a reference
        // into them dangling.
        subPaths_.push_back({{start}, false});
    }
    subPaths_.back().points.push_back(p);
}

void Path::close() {
    if (!subPaths_.empty())
        subPaths_.back().closed = true;
}

void Path::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipseInRect(const Rect& r) {
    double rx = std::abs(r.width()) / 2, ry = std::abs(r.height()) / 2;
    Point c = r.center();
    // Only an ellipse added to an empty path is remembered as a rectangle.
    if (subPaths_.empty())
        ellipse_ = Rect{c.x - rx, c.y - ry, 2 * rx, 2 * ry};
    else
        ellipse_.reset();
    int n = circleSegments(std::max(rx, ry), gFlatness);
    SubPath sub;
    sub.closed = true;
    sub.points.reserve(n);
    for (int i = 0; i < n; ++i) {
        double a = 2 * std::numbers::pi * i / n;
        sub.points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    subPaths_.push_back(std::move(sub));
}

void Path::addRoundedRect(const Rect& r, double radius) {
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    radius = std::clamp(radius, 0.0, std::min(x1 - x0, y1 - y0) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    ellipse_.reset();
    // Segments per quarter, rounded up: 23 for the circle gives (23 + 3) / 4 = 6.
    int k = std::max(2, (circleSegments(radius, gFlatness) + 3) / 4);
    SubPath sub;
    sub.closed = true;
    // Corners clockwise on screen from the top right, each a quarter arc.
    const Point centres[4] = {{x1 - radius, y0 + radius},
                              {x1 - radius, y1 - radius},
                              {x0 + radius, y1 - radius},
                              {x0 + radius, y0 + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        double start = -std::numbers::pi / 2 + corner * std::numbers::pi / 2;
        // Both ends of each arc are included, so the straight sides are simply the gaps between
        // one corner's last point and the next one's first.
        for (int i = 0; i <= k; ++i) {
            double a = start + (std::numbers::pi / 2) * i / k;
            sub.points.push_back({centres[corner].x + radius * std::cos(a),
                                  centres[corner].y + radius * std::sin(a)});
        }
    }
    subPaths_.push_back(std::move(sub));
}

void Path::curveTo(Point c1, Point c2, Point end) {
    if (subPaths_.empty())
        moveTo(c1);
    Point p0 = subPaths_.back().points.back();
    // The control polygon bounds the curve's deviation from its chord.
    double hull = (c1 - p0).length() + (c2 - c1).length() + (end - c2).length();
    // The count grows with the square root of the length: a hull of 40 at flatness 0.1 gives 20
    // segments.
    int n = clampedInt(std::ceil(std::sqrt(hull / gFlatness)), 1, 256);
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        Point p =
            p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + end * (t * t * t);
        lineTo(p);
    }
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // On a y-down screen angles grow clockwise, so a clockwise arc sweeps
    // towards larger angles.
    double sweep = endAngle - startAngle;
    const double full = 2 * std::numbers::pi;
    if (!std::isfinite(sweep))
        sweep = 0;
    // Turning the other way round is the rest of a turn; more than a turn
    // is one.
    if (clockwise) {
        if (sweep < 0)
            sweep = std::fmod(sweep, full);
        // Tested again because fmod turns an exact whole turn backwards into 0, which must stay 0
        // and not become a full circle. A sweep of -π/2 becomes 3π/2.
        if (sweep < 0)
            sweep += full;
        sweep = std::min(sweep, full);
    } else {
        if (sweep > 0)
            sweep = std::fmod(sweep, full);
        if (sweep > 0)
            sweep -= full;
        sweep = std::max(sweep, -full);
    }
    // The arc's share of a whole circle's segments: a quarter of 23 is 5.75, so 6.
    int n =
        clampedInt(std::ceil(circleSegments(radius, gFlatness) * std::abs(sweep) / full), 1, 1024);
    Point first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    // An open sub-path is joined to the arc by a straight line; after a closed one the arc starts
    // afresh, where lineTo alone would first go back to the closed path's start.
    if (subPaths_.empty() || subPaths_.back().closed)
        moveTo(first);
    else
        lineTo(first);
    for (int i = 1; i <= n; ++i) {
        double a = startAngle + sweep * i / n;
        lineTo({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
    }
}

Rect Path::bounds() const {
    // Makes the first point replace the initial zeros, which would otherwise pull the origin into
    // the box. An empty path gives a zero rectangle.
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& sub : subPaths_) {
        for (const Point& p : sub.points) {
            if (!any) {
                x0 = x1 = p.x, y0 = y1 = p.y, any = true;
                continue;
            }
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Path Path::applying(const AffineTransform& t) const {
    Path out = *this;
    for (auto& sub : out.subPaths_)
        for (Point& p : sub.points)
            p = t.apply(p);
    // Without rotation or shear an ellipse stays an axis-aligned ellipse.
    if (out.ellipse_ && t.b == 0 && t.c == 0)
        out.ellipse_ = t.apply(*out.ellipse_);
    else
        out.ellipse_.reset();
    return out;
}

}  // namespace tk::render
