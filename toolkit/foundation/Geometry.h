/*
 * Plain value types for points, sizes, insets, rectangles and affine transforms, with the
 * arithmetic between them. Operations return new values and leave their operands as they were.
 * Rectangles keep their origin and size as given, even when the size is negative, and the overlap,
 * union and hit tests go through the edge helpers to even that out. Transforms compose by matrix
 * product, so the order of the operands matters.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace tk {

// Geometry is in points, with the origin at the top left and y growing down.

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
    double length() const { return std::hypot(x, y); }
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // Compares the stored values, so {10, 0, -4, 2} differs from {6, 0, 4, 2} though both cover
    // the same area.
    friend bool operator==(const Rect&, const Rect&) = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // The edge helpers see the rectangle standardised, as a negative size
    // extends it the other way.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    // Needs no standardising: origin 10 with width -4 gives 8, the middle of 6 and 10.
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // Only a size of exactly zero is empty; a negative one still covers an area.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Half-open, as hit testing expects: the max edges are outside.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // The comparisons are strict, so rectangles that merely share an edge do not intersect.
    bool intersects(const Rect& o) const {
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    // Spans 0 to 10 and 6 to 20 overlap from 6 with width 4. Without an overlap the result is the
    // zero rectangle at the origin, not a place between the two.
    Rect intersection(const Rect& o) const {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // An empty rectangle adds nothing, wherever it lies, so a union can be built up from a default
    // Rect without drawing in the origin.
    Rect united(const Rect& o) const {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    // Negative amounts grow the rectangle. The size is not clamped: 6 from both sides of a width
    // of 10 leaves -2.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
};

// The 2-D affine transform [a b 0; c d 0; tx ty 1], applied to row vectors:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // A positive angle turns the x axis towards the y axis, which is clockwise on screen as y
    // grows down: a quarter turn takes (1, 0) to (0, 1).
    static AffineTransform makeRotation(double radians) {
        double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform{}; }

    // this followed by t.
    AffineTransform concat(const AffineTransform& t) const {
        // Doubling followed by a move of 10 takes x = 3 to 16; the move followed by doubling takes
        // it to 26.
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // The scale, translation or rotation applied before this transform.
    AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    // The offset is in the coordinates before this transform: on a doubling transform,
    // translated(10, 0) moves the result by 20.
    AffineTransform translated(double x, double y) const {
        return makeTranslation(x, y).concat(*this);
    }
    AffineTransform rotated(double radians) const { return makeRotation(radians).concat(*this); }

    double determinant() const { return a * d - b * c; }
    // A singular transform has no inverse and is returned unchanged.
    AffineTransform inverted() const {
        double det = determinant();
        if (det == 0)
            return *this;
        // For a scale of 2 with tx = 10 the determinant is 4, which gives a scale of 0.5 and tx =
        // -5, so 16 goes back to 3.
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size has no position, so the translation is left out; a rotation or flip can make the
    // result negative.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const {
        // All four corners are needed, since a rotation can make any of them the extreme one. A 4
        // by 2 rectangle at the origin, turned a quarter, spans x from -2 to 0 and y from 0 to 4.
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace tk
