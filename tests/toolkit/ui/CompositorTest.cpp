#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "toolkit/render/Canvas.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"

using tk::AffineTransform;
using tk::Color;
using tk::Rect;
using tk::View;

namespace {

// Full-strength channels, so solid areas read exactly 0 or 255 in the pixel checks.
const Color kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1);

// Draws a red disc over its bounds and counts how often it was asked to.
class DiscView : public View {
  public:
    using View::View;
    // Tells a replayed recording from a new drawing: the count stays at 1 when the view is resized
    // and goes up after setNeedsDisplay().
    int draws = 0;
    void drawRect(tk::GraphicsContext& context, const Rect& rect) override {
        ++draws;
        context.setFillColor(kRed);
        context.fillEllipseInRect(rect);
    }
};

// Flattens a list so that geometry emitted directly and geometry replayed from kept triangles can
// be compared. In each batch the plain vertices come first, then the runs, which emit() expands
// through the scratch vector.
std::vector<tk::render::Vertex> allVertices(const tk::render::DrawList& list) {
    std::vector<tk::render::Vertex> out, run;
    for (const auto& b : list.batches()) {
        out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        for (const auto& kept : b.runs) {
            kept.emit(run);
            out.insert(out.end(), run.begin(), run.end());
        }
    }
    return out;
}

// Whether two draw lists hold the same triangles, as far as can be seen.
void expectSameVertices(const tk::render::DrawList& got, const tk::render::DrawList& want) {
    auto a = allVertices(got), b = allVertices(want);
    // The sizes must agree before the loop indexes both vectors. A failing ASSERT leaves this
    // function but not the calling test, which goes on to its next step.
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        ASSERT_NEAR(a[k].x, b[k].x, 1e-3) << k;
        ASSERT_NEAR(a[k].y, b[k].y, 1e-3) << k;
        ASSERT_NEAR(a[k].a, b[k].a, 1e-5) << k;
        // Red stands in for the colour here, so recolouring steps need to change red, as blue to
        // red and green to white do.
        ASSERT_EQ(a[k].r, b[k].r) << k;
    }
}

// A ringed disc drawn in drawRect, in a colour that can change.
class PaintedDot : public View {
  public:
    using View::View;
    // A plain field: writing it asks for no redraw, so once the view has been drawn,
    // setNeedsDisplay() must follow.
    Color color = kBlue;
    void drawRect(tk::GraphicsContext& context, const Rect& rect) override {
        // The stroke is 2 wide and centred on the inset edge, so it covers 1 to 3 points in from
        // the bounds and stays inside them.
        Rect oval = rect.insetBy(2, 2);
        context.setFillColor(color);
        context.fillEllipseInRect(oval);
        context.setStrokeColor(kWhite);
        context.setLineWidth(2);
        context.strokeEllipseInRect(oval);
    }
};

}  // namespace

// Holds a root view of 64 by 64 points and the canvas of the last render(). Canvas and scale match
// it, so one point is one pixel and frames can be read directly as pixel positions. The root is
// handed to the compositor by itself and is not put into the fixture's window.
class Compositing : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        root = std::make_shared<View>(Rect(0, 0, 64, 64));
    }
    // Starts from a new list and a new canvas, so whatever carries over from one call to the next
    // lives in the layers of root.
    void render(Color background = Color::black()) {
        tk::render::DrawList list;
        list.setScale(1);
        tk::Compositor::compose(root->layer(), list);
        canvas = std::make_unique<Canvas>(64, 64, background);
        canvas->render(list);
    }
    // A null parent means root. The view tree keeps the new view alive, so callers may drop the
    // returned pointer.
    std::shared_ptr<View> add(Rect frame, Color color, View* parent = nullptr) {
        auto v = std::make_shared<View>(frame);
        v->setBackgroundColor(color);
        (parent ? parent : root.get())->addSubview(v);
        return v;
    }
    std::shared_ptr<View> root;
    std::unique_ptr<Canvas> canvas;
};

TEST_F(Compositing, AlphaMultipliesDownTheTree) {
    auto parent = add(Rect(0, 0, 64, 64), Color::clear());
    parent->setAlpha(0.5);
    add(Rect(0, 0, 64, 64), kWhite, parent.get())->setAlpha(0.5);
    render();
    // White at 0.5 times 0.5 over black gives 255 / 4, about 64.
    EXPECT_NEAR(canvas->red(32, 32), 64, 3);
}

TEST_F(Compositing, TransformScalesAboutTheCentre) {
    // The square spans 22 to 42 around (32, 32); doubled about its centre it spans 12 to 52.
    // Scaling about its corner would reach 22 to 62 and leave (14, 14) black.
    add(Rect(22, 22, 20, 20), kRed)->setTransform(AffineTransform::makeScale(2, 2));
    render();
    EXPECT_EQ(canvas->red(14, 14), 255);
    EXPECT_EQ(canvas->red(49, 49), 255);
    EXPECT_EQ(canvas->red(9, 9), 0);
    EXPECT_EQ(canvas->red(55, 32), 0);
}

TEST_F(Compositing, MasksToBoundsClipsSublayersWithItsRoundedCorners) {
    auto clip = add(Rect(0, 0, 40, 40), Color::clear());
    clip->setClipsToBounds(true);
    // A radius of 20 on a side of 40 makes the clip a circle around (20, 20). The point (2, 2)
    // lies about 25 from the centre and is cut, while (20, 38) lies 18 away and stays.
    clip->layer().setCornerRadius(20);
    add(Rect(-10, -10, 80, 80), kGreen, clip.get());
    render();
    EXPECT_EQ(canvas->green(20, 20), 255);
    EXPECT_EQ(canvas->green(2, 2), 0);      // the rounded corner
    EXPECT_EQ(canvas->green(50, 20), 0);    // outside the clip
    EXPECT_EQ(canvas->green(20, 38), 255);  // edge middle, inside the circle
}

TEST_F(Compositing, RendersThePresentationNotTheModel) {
    auto v = add(Rect(0, 0, 64, 64), kWhite);
    v->setAlpha(0);
    View::animate(1, 0, tk::kAnimationOptionCurveLinear, [&] { v->setAlpha(1); });
    // Halfway along a linear fade white over black reads 128; drawing the model value 1 would give
    // 255.
    advance(0.5);
    render();
    EXPECT_NEAR(canvas->red(32, 32), 128, 3);
}

TEST_F(Compositing, GradientShapeAndBorderLayers) {
    auto gradient = std::make_shared<tk::GradientLayer>();
    gradient->setFrame(Rect(0, 0, 64, 32));
    gradient->setColors({kRed, kBlue});
    // Gradient points are fractions of the layer's bounds, so this runs from the left edge to the
    // right one at half height.
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    root->layer().insertSublayer(gradient, 0);

    auto shape = std::make_shared<tk::ShapeLayer>();
    shape->setFrame(Rect(0, 32, 32, 32));
    tk::render::Path disc;
    // The path is in the layer's own coordinates; with the frame starting at y 32 the disc covers
    // y 36 to 60.
    disc.addEllipseInRect(Rect(4, 4, 24, 24));
    shape->setPath(disc);
    shape->setFillColor(kGreen);
    shape->setStrokeColor(kWhite);
    shape->setLineWidth(4);
    root->layer().addSublayer(shape);

    auto bordered = add(Rect(36, 36, 24, 24), kBlue);
    bordered->layer().setBorderWidth(4);
    bordered->layer().setBorderColor(kWhite);
    add(Rect(0, 0, 24, 24), kGreen, bordered.get());  // the border lies over it

    render();
    EXPECT_GT(canvas->red(2, 16), 240);
    EXPECT_LT(canvas->blue(2, 16), 15);
    EXPECT_GT(canvas->blue(61, 16), 240);
    EXPECT_EQ(canvas->at(16, 48), (std::array<int, 4>{0, 255, 0, 255}));
    // The stroke is centred on the circle's edge (y 36): 34 to 38.
    EXPECT_EQ(canvas->at(16, 32 + 3), (std::array<int, 4>{255, 255, 255, 255}));
    // With the check above, this probes the stroke on both sides of the edge at y 36, so a stroke
    // drawn just inside or just outside would fail.
    EXPECT_EQ(canvas->at(16, 32 + 5), (std::array<int, 4>{255, 255, 255, 255}));
    // The child covers its parent completely, so white here means that the border is painted after
    // the sublayers.
    EXPECT_EQ(canvas->at(37, 48), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(canvas->at(48, 48), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(Compositing, ShadowFallsAtItsOffset) {
    auto card = add(Rect(12, 12, 40, 20), kWhite);
    card->layer().setCornerRadius(4);
    card->layer().setShadowColor(Color::black());
    card->layer().setShadowOpacity(1);
    // Moves the shadow from the card's y 12 to 32 down to 22 to 42, which puts y 38 below the card
    // but well inside the shadow.
    card->layer().setShadowOffset({0, 10});
    card->layer().setShadowRadius(2);
    render(kWhite);
    EXPECT_LT(canvas->red(32, 38), 60);   // under the card, pushed down
    EXPECT_EQ(canvas->red(32, 6), 255);   // nothing above it
    EXPECT_EQ(canvas->red(32, 20), 255);  // the card covers its own shadow
}

TEST_F(Compositing, ShapeOnlyViewsCastTheShadowOfTheirShape) {
    auto dot = std::make_shared<View>(Rect(16, 8, 32, 32));
    root->addSubview(dot);
    auto circle = std::make_shared<tk::ShapeLayer>();
    // The view has no background of its own, so its shadow can take its outline only from this
    // sublayer.
    circle->setFrame(dot->bounds());
    tk::render::Path path;
    path.addEllipseInRect(dot->bounds());
    circle->setPath(path);
    circle->setFillColor(kBlue);
    dot->layer().addSublayer(circle);
    dot->layer().setShadowOpacity(1);
    // The disc is centred on (32, 24) with radius 16, so its shadow is centred on (32, 40) and
    // reaches down to y 56. The point (17, 55) lies in the corner of the surrounding square but
    // outside that circle.
    dot->layer().setShadowOffset({0, 16});
    dot->layer().setShadowRadius(1);
    render(kWhite);
    EXPECT_LT(canvas->red(32, 52), 60);   // below the disc
    EXPECT_EQ(canvas->red(17, 55), 255);  // a square shadow would darken this corner
}

TEST_F(Compositing, CustomDrawnViewsCastTheShadowOfWhatTheyFill) {
    auto disc = std::make_shared<DiscView>(Rect(16, 8, 32, 32));
    root->addSubview(disc);
    disc->layer().setShadowOpacity(1);
    disc->layer().setShadowRadius(4);
    disc->layer().setShadowOffset({0, 0});
    // The red disc and the white background both read 255 in red, so a lower value comes from the
    // shadow.
    render(kWhite);
    EXPECT_LT(canvas->red(32, 41), 220);  // just below the disc
    EXPECT_LT(canvas->red(49, 24), 220);  // just right of it
    EXPECT_GT(canvas->red(17, 9), 235);   // a square shadow would blacken this corner
    // Stretched with the view, its shadow is remade from the stretched disc.
    disc->setFrame(Rect(16, 8, 32, 48));
    render(kWhite);
    // The stretch to y 56 replays the recording, yet the shadow below the new edge shows that it
    // follows the stretched shape.
    EXPECT_EQ(disc->draws, 1);
    EXPECT_GT(canvas->red(32, 41), 250);  // now covered by the disc
    EXPECT_LT(canvas->red(32, 57), 220);
}

TEST_F(Compositing, CustomDrawingIsRecordedOnceAndStretchedUntilRedisplay) {
    auto disc = std::make_shared<DiscView>(Rect(0, 0, 20, 20));
    root->addSubview(disc);
    render();
    render();
    EXPECT_EQ(disc->draws, 1);
    EXPECT_EQ(canvas->red(10, 10), 255);
    // Resizing alone asks for no new drawing. The recorded disc is stretched to radius 20 around
    // (20, 20), which now covers (35, 20).
    disc->setFrame(Rect(0, 0, 40, 40));
    render();
    EXPECT_EQ(disc->draws, 1);
    EXPECT_EQ(canvas->red(35, 20), 255);  // stretched with the view
    disc->setNeedsDisplay();
    render();
    EXPECT_EQ(disc->draws, 2);
    EXPECT_EQ(canvas->red(35, 20), 255);
    EXPECT_EQ(canvas->red(38, 2), 0);
}

TEST_F(Compositing, HiddenAndTransparentLayersEmitNothing) {
    add(Rect(0, 0, 64, 64), kWhite)->setHidden(true);
    add(Rect(0, 0, 64, 64), kWhite)->setAlpha(0);
    tk::render::DrawList list;
    tk::Compositor::compose(root->layer(), list);
    EXPECT_EQ(list.vertexCount(), 0u);
}

// A layer about to fade in records its drawing (and its sublayers') the
// frame before it shows, so its first visible frame does not also carry
// that; one left transparent records nothing.
TEST_F(Compositing, ALayerFadingInRecordsItsDrawingBeforeItShows) {
    auto still = std::make_shared<DiscView>(Rect(0, 0, 20, 20));
    auto fading = std::make_shared<DiscView>(Rect(20, 0, 20, 20));
    auto inside = std::make_shared<DiscView>(Rect(2, 2, 10, 10));
    fading->addSubview(inside);
    for (auto* v : {still.get(), fading.get()}) {
        v->setAlpha(0);
        root->addSubview(v->shared_from_this());
    }
    View::animate(1, 0, tk::kAnimationOptionCurveLinear, [&] { fading->setAlpha(1); });
    tk::render::DrawList list;
    tk::Compositor::compose(root->layer(), list);
    EXPECT_EQ(list.vertexCount(), 0u);
    EXPECT_EQ(still->draws, 0);
    EXPECT_EQ(fading->draws, 1);
    EXPECT_EQ(inside->draws, 1);
    advance(0.5);
    render();
    EXPECT_EQ(fading->draws, 1);
    EXPECT_EQ(inside->draws, 1);
    EXPECT_GT(canvas->red(30, 10), 100);
}

TEST_F(Compositing, ApplicationComposesTheKeyWindowAtTheScreenScale) {
    // A window of 32 points at scale 2 fills 64 pixels, so the pixel (62, 62) is red only if the
    // scale is applied.
    tk::Application::shared().setScreen({32, 32}, 2, tk::UserInterfaceIdiom::Phone);
    auto w = std::make_shared<tk::Window>(Rect(0, 0, 32, 32));
    w->setBackgroundColor(kRed);
    w->makeKeyAndVisible();
    tk::render::DrawList list;
    tk::Application::shared().compose(list);
    EXPECT_EQ(list.scale(), 2);
    Canvas c(64, 64);
    c.render(list);
    EXPECT_EQ(c.red(62, 62), 255);
    EXPECT_NEAR(tk::render::Path::flatness(), 0.15, 1e-9);
    // The application is shared, so the fixture's own window becomes the key window again.
    tk::Application::shared().setKeyWindow(window);
}

namespace {

bool hasGroup(const tk::render::DrawList& list) {
    for (const auto& b : list.batches())
        if (b.kind == tk::render::BatchKind::BeginGroup)
            return true;
    return false;
}

// A dot as the game builds it: a filled circle and a white ring centred on
// its edge, in one view.
std::shared_ptr<View> makeDot(Rect frame) {
    auto dot = std::make_shared<View>(frame);
    tk::render::Path circle;
    circle.addEllipseInRect(dot->bounds());
    auto disc = std::make_shared<tk::ShapeLayer>();
    disc->setPath(circle);
    disc->setFillColor(kRed);
    auto ring = std::make_shared<tk::ShapeLayer>();
    ring->setPath(circle);
    // Left clear so that the disc beneath shows through the middle of the ring.
    ring->setFillColor(Color::clear());
    ring->setStrokeColor(kWhite);
    ring->setLineWidth(8);
    dot->layer().addSublayer(disc);
    dot->layer().addSublayer(ring);
    return dot;
}

}  // namespace

TEST_F(Compositing, AFadingDotShowsOneToneAcrossItsRing) {
    auto dot = makeDot(Rect(8, 8, 48, 48));
    dot->setAlpha(0.5);
    root->addSubview(dot);
    render();
    // The ring spans radius 20 to 28 around (32, 32).
    EXPECT_EQ(canvas->at(32, 7), canvas->at(32, 10));
    EXPECT_NEAR(canvas->green(32, 10), 128, 2);
    EXPECT_EQ(canvas->at(32, 32), (std::array<int, 4>{128, 0, 0, 255}));
}

TEST_F(Compositing, FadedLayersWithoutOverlapsAreFadedShapeByShape) {
    struct Case {
        const char* name;
        // Receives a view with a green background and adds whatever the case needs; the fade is
        // applied afterwards.
        std::function<void(View&)> build;
        bool group;
    };
    const Case cases[] = {
        {"one background", [](View&) {}, false},
        {"side by side",
         [](View& v) {
             auto a = std::make_shared<View>(Rect(0, 0, 20, 20));
             a->setBackgroundColor(kRed);
             auto b = std::make_shared<View>(Rect(30, 0, 20, 20));
             b->setBackgroundColor(kBlue);
             // Without this the two children would overlap the background and call for a group,
             // although they do not overlap each other.
             v.setBackgroundColor(Color::clear());
             v.addSubview(a);
             v.addSubview(b);
         },
         false},
        {"a child over the background",
         [](View& v) {
             auto a = std::make_shared<View>(Rect(4, 4, 10, 10));
             a->setBackgroundColor(kBlue);
             v.addSubview(a);
         },
         true},
        {"a border", [](View& v) { v.layer().setBorderWidth(2); }, true},
        {"a shadow", [](View& v) { v.layer().setShadowOpacity(0.5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, so that views of an earlier case cannot add groups to the
        // list.
        root = std::make_shared<View>(Rect(0, 0, 64, 64));
        auto v = add(Rect(4, 4, 56, 56), kGreen);
        c.build(*v);
        v->setAlpha(0.5);
        tk::render::DrawList list;
        tk::Compositor::compose(root->layer(), list);
        EXPECT_EQ(hasGroup(list), c.group);
    }
}

// A layer keeps the triangles of what it draws: moved or faded it emits
// them again where it is now, and whatever changes what they are (colour,
// path, width, scale) makes them anew. Each frame must match a fresh tree
// drawn in the same state.
TEST_F(Compositing, RetainedGeometryFollowsTheLayerAndIsRemadeWhenItChanges) {
    // Builds the same dot under whichever parent it is given, so the long-lived tree and its fresh
    // twins differ in history alone.
    auto build = [](View& parent) {
        auto dot = std::make_shared<View>(Rect(10, 10, 30, 30));
        auto ring = std::make_shared<tk::ShapeLayer>();
        ring->setFrame(dot->bounds());
        tk::render::Path oval;
        oval.addEllipseInRect(dot->bounds());
        ring->setPath(oval);
        ring->setFillColor(kBlue);
        ring->setStrokeColor(kWhite);
        ring->setLineWidth(3);
        dot->layer().addSublayer(ring);
        dot->setBackgroundColor(kGreen);
        dot->layer().setCornerRadius(6);
        dot->layer().setShadowOpacity(0.5);
        dot->layer().setShadowRadius(4);
        parent.addSubview(dot);
        return std::pair{dot, ring};
    };
    auto [dot, ring] = build(*root);
    tk::render::DrawList kept;
    kept.setScale(2);
    auto compose = [](View& tree, tk::render::DrawList& list) {
        list.clear();
        list.setScale(2);
        tk::Compositor::compose(tree.layer(), list);
    };
    // Composed once before the first step, so that there is something to keep when the changes
    // begin.
    compose(*root, kept);

    std::vector<std::function<void(View&, tk::ShapeLayer&)>> steps = {
        [](View& v, tk::ShapeLayer&) {
            // Moves the centre from (25, 25) by 8.25 and -4.5 points, which is 16.5 and -9 pixels
            // at scale 2, so the kept triangles also get shifted by part of a pixel.
            v.setCenter({33.25, 20.5});
        },
        [](View& v, tk::ShapeLayer&) { v.setAlpha(0.4); },
        [](View& v, tk::ShapeLayer&) {
            v.setCenter({20, 40});
        },
        [](View&, tk::ShapeLayer& r) { r.setFillColor(kRed); },
        [](View&, tk::ShapeLayer& r) { r.setLineWidth(6); },
        [](View& v, tk::ShapeLayer&) { v.setTransform(AffineTransform::makeScale(1.5, 1.5)); },
        [](View&, tk::ShapeLayer& r) {
            tk::render::Path square;
            square.addRect(Rect(0, 0, 30, 30));
            r.setPath(square);
        },
        [](View& v, tk::ShapeLayer&) { v.setBackgroundColor(kWhite); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i](*dot, *ring);
        auto fresh = std::make_shared<View>(root->bounds());
        auto [twin, twinRing] = build(*fresh);
        // The steps pile up on the kept tree, so the twin must take steps 0 to i to reach the same
        // state. It does so before it is first composed and has nothing older to reuse.
        for (size_t j = 0; j <= i; ++j)
            steps[j](*twin, *twinRing);
        tk::render::DrawList expected;
        compose(*root, kept);
        compose(*fresh, expected);
        expectSameVertices(kept, expected);
    }
}

// Kept triangles are drawn again turned, scaled (while that divides their
// curves the same way), cut by a clip that moved, and for custom drawing
// until it is drawn anew; a scale that animates divides curves in steps.
// Every frame must match the same tree composed from nothing.
TEST_F(Compositing, RetainedGeometryOfTurnedScaledClippedAndCustomDrawnLayersMatchesAFreshTree) {
    // Pointers to the parts the steps change, so that one step can be applied alike to the kept
    // tree and to a twin.
    struct Tree {
        std::shared_ptr<View> clipper, dot;
        std::shared_ptr<tk::ShapeLayer> ring;
        std::shared_ptr<PaintedDot> painted;
    };
    auto build = [](View& parent) {
        Tree t;
        t.clipper = std::make_shared<View>(Rect(4, 4, 56, 56));
        t.clipper->setClipsToBounds(true);
        t.clipper->layer().setCornerRadius(8);
        t.dot = std::make_shared<View>(Rect(8, 8, 24, 24));
        t.ring = std::make_shared<tk::ShapeLayer>();
        t.ring->setFrame(t.dot->bounds());
        tk::render::Path oval;
        oval.addEllipseInRect(t.dot->bounds());
        t.ring->setPath(oval);
        t.ring->setFillColor(kGreen);
        t.ring->setStrokeColor(kWhite);
        t.ring->setLineWidth(3);
        t.dot->layer().addSublayer(t.ring);
        t.dot->layer().setShadowOpacity(0.5);
        t.dot->layer().setShadowRadius(3);
        t.painted = std::make_shared<PaintedDot>(Rect(30, 30, 20, 20));
        t.painted->layer().setShadowOpacity(0.5);
        t.painted->layer().setShadowRadius(4);
        t.clipper->addSubview(t.dot);
        t.clipper->addSubview(t.painted);
        parent.addSubview(t.clipper);
        return t;
    };
    auto compose = [](View& tree, tk::render::DrawList& list) {
        list.clear();
        list.setScale(2);
        tk::Compositor::compose(tree.layer(), list);
    };
    using Step = std::function<void(Tree&)>;
    // Returns a step that sets the dot's whole transform, so the scales do not multiply: after 1.6
    // with a turn of 0.4, the last step leaves a plain 1.3. Both values are captured by copy
    // because the step runs after this call has returned.
    auto scaledBy = [](double s, double turn = 0) {
        return [s, turn](Tree& t) {
            t.dot->setTransform(AffineTransform::makeRotation(turn).scaled(s, s));
        };
    };
    std::vector<Step> steps = {
        scaledBy(1.01),
        scaledBy(1.01, 0.4),
        scaledBy(1.6, 0.4),
        [](Tree& t) {
            t.painted->setCenter({52, 30});
        },  // half out of the clip
        [](Tree& t) { t.painted->setTransform(AffineTransform::makeScale(0.7, 0.7)); },
        [](Tree& t) {
            t.painted->color = kRed;
            t.painted->setNeedsDisplay();
        },
        [](Tree& t) {
            // Shifts the clip and its contents together by (-4, 4), so cut edges have to follow as
            // well.
            t.clipper->setCenter({28, 36});
        },
        [](Tree& t) { t.ring->setLineWidth(0.3); },  // a hairline fades with its width
        scaledBy(1.3),
    };
    Tree tree = build(*root);
    tk::render::DrawList kept;
    compose(*root, kept);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i](tree);
        auto fresh = std::make_shared<View>(root->bounds());
        Tree twin = build(*fresh);
        for (size_t j = 0; j <= i; ++j)
            steps[j](twin);
        tk::render::DrawList expected;
        compose(*root, kept);
        compose(*fresh, expected);
        expectSameVertices(kept, expected);
    }

    // A growing dot, frame by frame and after it stops, against a twin held
    // at the same scale.
    View::animate(0.5, [&] { tree.dot->setTransform(AffineTransform::makeScale(2.5, 2.5)); });
    for (int frame = 0; frame < 33; ++frame) {
        SCOPED_TRACE(frame);
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
        compose(*root, kept);
        auto fresh = std::make_shared<View>(root->bounds());
        Tree twin = build(*fresh);
        for (const Step& step : steps)
            step(twin);
        // A scale that is being animated divides curves differently from one at rest, so giving
        // the twin a plain transform would yield other triangles. Its animation runs from the
        // shown transform to that same transform, which counts as animated but does not move. Once
        // the growth is over, the twin takes the model transform.
        if (tree.dot->layer().animates(tk::LayerProperty::Transform)) {
            auto hold = tk::BasicAnimation::animationWithKeyPath("transform");
            hold->fromValue = hold->toValue = tree.dot->layer().presentation().transform;
            hold->duration = 10;
            twin.dot->layer().addAnimation(hold, "hold");
        } else {
            twin.dot->setTransform(tree.dot->transform());
        }
        tk::render::DrawList expected;
        compose(*fresh, expected);
        expectSameVertices(kept, expected);
    }
}

// Layers that draw the same thing the same way (the sparks of a burst)
// share one set of triangles; custom drawings and gradients never pass for
// one another, however alike their layers are.
TEST_F(Compositing, OnlyLayersDrawingTheSameShareTheirTriangles) {
    auto blue = std::make_shared<PaintedDot>(Rect(2, 2, 20, 20));
    auto red = std::make_shared<PaintedDot>(Rect(2, 40, 20, 20));
    red->color = kRed;
    // Both colour stops are the same, so the layer is one flat tone and a single pixel tells which
    // gradient was drawn there.
    auto gradient = [&](Rect frame, Color top) {
        auto g = std::make_shared<tk::GradientLayer>();
        g->setFrame(frame);
        g->setColors({top, top});
        root->layer().addSublayer(g);
    };
    gradient(Rect(40, 2, 20, 20), kGreen);
    gradient(Rect(40, 40, 20, 20), kBlue);
    std::vector<std::shared_ptr<View>> sparks;
    for (Rect frame : {Rect(26, 2, 8, 8), Rect(26, 30, 8, 8)}) {
        sparks.push_back(add(frame, kWhite));
        sparks.back()->layer().setCornerRadius(4);
    }
    root->addSubview(blue);
    root->addSubview(red);

    render();
    EXPECT_EQ(canvas->blue(12, 12), 255);
    EXPECT_EQ(canvas->red(12, 50), 255);
    // The two dots have layers of the same size and differ only in what drawRect paints. If they
    // shared triangles, the second would come out blue here.
    EXPECT_EQ(canvas->blue(12, 50), 0);
    EXPECT_EQ(canvas->green(50, 12), 255);
    EXPECT_EQ(canvas->blue(50, 50), 255);
    EXPECT_EQ(canvas->green(50, 50), 0);

    // Drawn again, both sparks are runs of the same kept triangles.
    tk::render::DrawList list;
    for (int frame = 0; frame < 2; ++frame) {
        list.clear();
        tk::Compositor::compose(root->layer(), list);
    }
    // Borrowed pointers compared by identity, not by content; they are valid while the list above
    // holds its runs.
    std::vector<const tk::render::KeptTriangles*> kept;
    for (const auto& batch : list.batches())
        for (const auto& run : batch.runs)
            kept.push_back(run.triangles.get());
    // In drawing order: the gradients, the sparks, the custom drawings.
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_EQ(kept[2], kept[3]);
    EXPECT_NE(kept[4], kept[5]);
}

// A layer to be rasterised is drawn as one unfaded group, for the renderer
// to keep a picture of all it draws; one inside it, or inside a faded
// group, is part of that group's picture.
TEST_F(Compositing, ARasterisedLayerIsDrawnAsOneGroup) {
    struct Case {
        const char* name;
        bool rasterisedChild;
        double parentAlpha;
        std::vector<float> groups;  // each one's opacity
    } cases[] = {
        {"alone", false, 1, {1}},
        {"with a rasterised sublayer", true, 1, {1}},
        {"in a faded group", false, 0.5, {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = std::make_shared<View>(Rect(0, 0, 64, 64));
        auto parent = add(Rect(0, 0, 64, 64), Color::clear());
        parent->setAlpha(c.parentAlpha);
        auto v = add(Rect(4, 4, 40, 40), kGreen, parent.get());
        v->layer().setShouldRasterize(true);
        auto child = add(Rect(4, 4, 10, 10), kBlue, v.get());
        child->layer().setShouldRasterize(c.rasterisedChild);
        tk::render::DrawList list;
        tk::Compositor::compose(root->layer(), list);
        std::vector<float> groups;
        for (const auto& b : list.batches())
            if (b.kind == tk::render::BatchKind::BeginGroup)
                groups.push_back(b.opacity);
        EXPECT_EQ(groups, c.groups);
    }
}
