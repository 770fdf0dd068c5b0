#pragma once

#include <optional>
#include <vector>

#include "toolkit/foundation/Geometry.h"

namespace tk::render {

// A path made of closed or open sub-paths of straight segments; curves are
// flattened when added, fine enough for the display's scale.
class Path {
  public:
    struct SubPath {
        std::vector<Point> points;
        bool closed = false;
        friend bool operator==(const SubPath&, const SubPath&) = default;
    };
    friend bool operator==(const Path&, const Path&) = default;

    void moveTo(Point p);
    void lineTo(Point p);
    void close();
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    // radius is clamped to half the shorter side.
    void addRoundedRect(const Rect& r, double radius);
    // A cubic Bézier segment from the current point.
    void curveTo(Point c1, Point c2, Point end);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    const std::vector<SubPath>& subPaths() const { return subPaths_; }
    bool isEmpty() const { return subPaths_.empty(); }
    Rect bounds() const;
    // The path with every point transformed.
    Path applying(const AffineTransform& t) const;
    // The rectangle of the ellipse when the path is exactly one ellipse.
    // Its flattened points are fixed at the scale they were made for, so
    // drawing code re-flattens such a path for the pixels it lands on.
    const std::optional<Rect>& ellipseRect() const { return ellipse_; }

    // How finely curves are flattened: the largest distance, in points,
    // between a curve and its segments. The compositor sets it from the
    // display scale (about 0.3 pixels).
    static void setFlatness(double points);
    static double flatness();

  private:
    std::vector<SubPath> subPaths_;
    std::optional<Rect> ellipse_;
};

}  // namespace tk::render
