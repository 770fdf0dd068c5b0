/*
 * Draws named symbols as vector shapes. table() pairs each name with an aspect ratio and a drawing
 * function; draw() looks the name up, packs the context, rectangle, colour and line width into a
 * Pen, and passes that to the function. Most points are given in a unit box, y downwards, and
 * mapped by Pen::at, so shapes stretch with the rectangle while line widths do not. An unknown
 * name draws nothing.
 */
#include "toolkit/controls/SymbolImages.h"

#include <cmath>
#include <functional>
#include <map>

#include "toolkit/render/Path.h"

namespace tk::symbols {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Draws in a unit box mapped onto the symbol's rectangle.
struct Pen {
    // A reference: a Pen must not outlive the draw call it was made for.
    GraphicsContext& gc;
    Rect r;
    Color color;
    double width;

    // In a 40 by 20 rectangle at (10, 20), the unit point (0.5, 0.5) becomes (30, 30).
    Point at(double x, double y) const { return {r.x() + x * r.width(), r.y() + y * r.height()}; }
    void dot(Point p, double d) const {
        gc.setFillColor(color);
        gc.fillEllipseInRect(Rect(p.x - d / 2, p.y - d / 2, d, d));
    }
    // A polyline with round caps and joins.
    void line(std::initializer_list<Point> unitPoints) const {
        render::Path path;
        bool first = true;
        for (Point u : unitPoints) {
            Point p = at(u.x, u.y);
            first ? path.moveTo(p) : path.lineTo(p);
            first = false;
            // A disc as wide as the line on each vertex makes the round ends and corners, without
            // relying on how strokePath finishes them.
            dot(p, width);
        }
        gc.setStrokeColor(color);
        gc.setLineWidth(width);
        gc.strokePath(path);
    }
    void fill(const render::Path& path) const {
        gc.setFillColor(color);
        gc.fillPath(path);
    }
    // Takes mapped coordinates, not unit ones, so the ring stays a circle in a rectangle that is
    // not square.
    void ring(Point c, double radius) const {
        gc.setStrokeColor(color);
        gc.setLineWidth(width);
        gc.strokeEllipseInRect(Rect(c.x - radius, c.y - radius, radius * 2, radius * 2));
    }
};

struct Symbol {
    double aspect;
    std::function<void(const Pen&)> draw;
};

const std::map<std::string, Symbol>& table() {
    // Built on the first lookup and then kept, so later lookups only search the map.
    static const std::map<std::string, Symbol> symbols = {
        {"xmark",
         {1.0,
          [](const Pen& p) {
              p.line({{0.12, 0.12}, {0.88, 0.88}});
              p.line({{0.88, 0.12}, {0.12, 0.88}});
          }}},
        {"checkmark",
         {1.1,
          [](const Pen& p) {
              p.line({{0.1, 0.55}, {0.38, 0.85}, {0.9, 0.15}});
          }}},
        {"chevron.right",
         {0.6,
          [](const Pen& p) {
              p.line({{0.22, 0.08}, {0.78, 0.5}, {0.22, 0.92}});
          }}},
        {"chevron.left",
         {0.6,
          [](const Pen& p) {
              p.line({{0.78, 0.08}, {0.22, 0.5}, {0.78, 0.92}});
          }}},
        {"gear",
         {1.0,
          [](const Pen& p) {
              Point c = p.r.center();
              double s = p.r.width();
              // Teeth: short thick spokes around a ring, the middle left open.
              const double inner = s * 0.3, outer = s * 0.47, tooth = s * 0.15;
              for (int i = 0; i < 8; ++i) {
                  double a = i * kPi / 4;
                  render::Path t;
                  double ca = std::cos(a), sa = std::sin(a), h = tooth / 2;
                  // (-sa, ca) is at right angles to the spoke, so each pair of points lies on
                  // either side of it. The tooth tapers outwards: at a size of 100, h is 7.5 and
                  // the half widths are 9.75 inside and 6 outside.
                  Point o1{c.x + ca * outer - sa * h * 0.8, c.y + sa * outer + ca * h * 0.8};
                  Point o2{c.x + ca * outer + sa * h * 0.8, c.y + sa * outer - ca * h * 0.8};
                  Point i1{c.x + ca * inner - sa * h * 1.3, c.y + sa * inner + ca * h * 1.3};
                  Point i2{c.x + ca * inner + sa * h * 1.3, c.y + sa * inner - ca * h * 1.3};
                  t.moveTo(i1);
                  t.lineTo(o1);
                  t.lineTo(o2);
                  t.lineTo(i2);
                  t.close();
                  p.fill(t);
              }
              // The pen is const, so a copy carries the ring's own width, which scales with the
              // symbol instead of following the caller's line width. The ring runs through the
              // inner ends of the teeth and joins them.
              Pen thick = p;
              thick.width = s * 0.16;
              thick.ring(c, s * 0.3);
          }}},
        {"bubble.fill",
         {1.1,
          [](const Pen& p) {
              Rect b(p.r.x(), p.r.y() + p.r.height() * 0.05, p.r.width(), p.r.height() * 0.78);
              p.gc.setFillColor(p.color);
              p.gc.fillEllipseInRect(b);
              render::Path tail;
              // The first and last corners lie inside the ellipse, so the tail joins it without a
              // gap and only the tip shows.
              tail.moveTo(p.at(0.2, 0.6));
              tail.lineTo(p.at(0.12, 0.97));
              tail.lineTo(p.at(0.48, 0.76));
              tail.close();
              p.fill(tail);
          }}},
        {"star.fill",
         {1.05,
          [](const Pen& p) {
              render::Path star;
              // The centre sits below the middle because a five-pointed star reaches less far down
              // than up: the top point is at 0.04 of the height, the lower two at about 0.94.
              Point c = p.at(0.5, 0.54);
              double R = p.r.height() * 0.5, rIn = R * 0.45;
              for (int i = 0; i < 10; ++i) {
                  // Starts straight up and turns 36 degrees a step, with even steps on the outer
                  // radius and odd ones on the inner.
                  double a = -kPi / 2 + i * kPi / 5;
                  double rad = i % 2 == 0 ? R : rIn;
                  // The width factor is 1 at the symbol's own aspect of 1.05; in another rectangle
                  // it stretches the star sideways.
                  Point q{c.x + std::cos(a) * rad * (p.r.width() / p.r.height()) / 1.05,
                          c.y + std::sin(a) * rad};
                  i == 0 ? star.moveTo(q) : star.lineTo(q);
              }
              star.close();
              p.fill(star);
          }}},
        {"square.and.arrow.up.fill",
         {0.85,
          [](const Pen& p) {
              // The tray, open at the top where the arrow leaves it.
              p.line(
                  {{0.33, 0.42}, {0.1, 0.42}, {0.1, 0.96}, {0.9, 0.96}, {0.9, 0.42}, {0.67, 0.42}});
              render::Path tray;
              tray.addRect(Rect(p.at(0.1, 0.42), Size{p.r.width() * 0.8, p.r.height() * 0.54}));
              // The tray's inside is filled at 35% of the colour's own alpha, so its outline and
              // the arrow stand out.
              Pen faint = p;
              faint.color = p.color.withAlpha(p.color.alpha() * 0.35);
              faint.fill(tray);
              p.line({{0.5, 0.68}, {0.5, 0.06}});
              p.line({{0.28, 0.26}, {0.5, 0.05}, {0.72, 0.26}});
          }}},
        {"doc.on.doc",
         {0.9,
          [](const Pen& p) {
              // The page behind is left open: its line stops 0.08 short of the front page on both
              // sides, as if covered by it.
              p.line({{0.3, 0.2}, {0.3, 0.06}, {0.92, 0.06}, {0.92, 0.72}, {0.78, 0.72}});
              p.line({{0.08, 0.28}, {0.7, 0.28}, {0.7, 0.94}, {0.08, 0.94}, {0.08, 0.28}});
          }}},
        {"safari",
         {1.0,
          [](const Pen& p) {
              Point c = p.r.center();
              p.ring(c, p.r.width() * 0.44);
              render::Path needle;
              // The corners mirror each other about the centre, so both halves of the needle are
              // equal.
              needle.moveTo(p.at(0.72, 0.28));
              needle.lineTo(p.at(0.56, 0.56));
              needle.lineTo(p.at(0.28, 0.72));
              needle.lineTo(p.at(0.44, 0.44));
              needle.close();
              p.fill(needle);
          }}},
    };
    return symbols;
}

}  // namespace

bool exists(const std::string& name) {
    return table().count(name) > 0;
}

double aspectRatio(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? 1 : it->second.aspect;
}

void draw(const std::string& name, GraphicsContext& context, const Rect& rect, const Color& color,
          double lineWidth) {
    auto it = table().find(name);
    // An empty rectangle must stop here, since the star divides by the height.
    if (it == table().end() || rect.isEmpty())
        return;
    it->second.draw(Pen{context, rect, color, lineWidth});
}

}  // namespace tk::symbols
