/*
 * Checks how views keep their place in the tree: geometry and conversion, the order of subviews
 * and layers, window membership, layout, hit testing and the dump of the tree. Most tests build a
 * few views, change them and read the result at once; those on layout and animation have to
 * advance the virtual clock of UiTest, since frames run on it. Views hung under the fixture's
 * window, whose origin is (0, 0), are in screen coordinates once converted to a null view. An
 * animated view has two sets of values, the model, which takes its final values immediately, and
 * the presentation, which moves towards them with the clock.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"

using tk::AffineTransform;
using tk::Point;
using tk::Rect;
using tk::View;

// Counts the hooks a view gets; named at global scope so its class name is plain.
class ProbeView : public View {
  public:
    using View::View;
    int layouts = 0, draws = 0, windowMoves = 0;
    // What the latest didMoveToWindow saw; it does not follow the tree by itself, so a missed call
    // leaves it stale.
    bool inWindow = false;
    void layoutSubviews() override { ++layouts; }
    void drawRect(tk::GraphicsContext& context, const Rect& rect) override {
        ++draws;
        context.setFillColor(tk::Color(1, 0, 0));
        context.fillEllipseInRect(rect);
    }
    void didMoveToWindow() override {
        ++windowMoves;
        inWindow = window() != nullptr;
    }
    // Gives the tree dump a "text" entry to show; a plain View yields none.
    std::optional<std::string> displayedText() const override { return "Hello"; }
};

namespace {
// A class of this file's own: the tree still calls it by its name.
class LocalCard : public View {
    using View::View;
};
}  // namespace

class ViewTree : public UiTest {};

TEST_F(ViewTree, TransformAppliesAboutTheCentre) {
    auto v = std::make_shared<View>(Rect(100, 100, 100, 100));
    window->addSubview(v);
    v->setTransform(AffineTransform::makeScale(2, 2));
    // The centre stays at (150, 150) and the size doubles, so the frame reaches 100 points out on
    // each side, from 50 to 250. The bounds are the view's own space and do not change.
    EXPECT_EQ(v->frame(), Rect(50, 50, 200, 200));
    EXPECT_EQ(v->center(), (Point{150, 150}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 100));
    EXPECT_EQ(v->convertPointToView({0, 0}, nullptr), (Point{50, 50}));

    // Replaces the scale instead of adding to it. The corner lies (-50, -50) from the centre; a
    // quarter turn takes that to (50, -50), which is (200, 100) in the window.
    v->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
    Point corner = v->convertPointToView({0, 0}, nullptr);
    EXPECT_NEAR(corner.x, 200, 1e-9);
    EXPECT_NEAR(corner.y, 100, 1e-9);
    // The way back must undo the turn; the small tolerance is for the rounding of sine and cosine.
    Point back = v->convertPointFromView(corner, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST_F(ViewTree, ConvertsBetweenSiblingsThroughBoundsOrigins) {
    auto a = std::make_shared<View>(Rect(10, 20, 100, 100));
    auto b = std::make_shared<View>(Rect(200, 300, 50, 50));
    auto inner = std::make_shared<View>(Rect(5, 5, 10, 10));
    window->addSubview(a);
    window->addSubview(b);
    a->addSubview(inner);
    // Up from inner to the window gives (16, 26), then down into b gives (-184, -274).
    EXPECT_EQ(inner->convertPointToView({1, 1}, b.get()),
              (Point{10 + 5 + 1 - 200, 20 + 5 + 1 - 300}));
    // Scrolling the bounds origin moves what is inside.
    a->setBounds(Rect(0, 50, 100, 100));
    // The bounds origin is taken off on the way up: 20 + 5 - 50 is -25, while x stays 10 + 5. The
    // frame of the view itself does not move.
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{15, -25}));
    EXPECT_EQ(a->frame(), Rect(10, 20, 100, 100));
}

TEST_F(ViewTree, SubviewOrderKeepsFreeSublayersInPlace) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto gradient = std::make_shared<tk::GradientLayer>();
    // A layer that belongs to no view, at the very back; the view operations below must neither
    // count it nor move it.
    parent->layer().insertSublayer(gradient, 0);
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewBelow(c, b.get());
    // Raw pointers are compared, so the check is on the identity and order of the layers.
    auto layers = [&] {
        std::vector<const tk::Layer*> out;
        for (auto& l : parent->layer().sublayers())
            out.push_back(l.get());
        return out;
    };
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{a, c, b}));
    EXPECT_EQ(layers(), (std::vector<const tk::Layer*>{gradient.get(), &a->layer(), &c->layer(),
                                                       &b->layer()}));
    parent->bringSubviewToFront(a.get());
    // Here b is already a subview, so this moves it and adds no second entry: c, b, a becomes c,
    // a, b.
    parent->insertSubviewAbove(b, a.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
    // The index counts subviews and not layers, so b becomes the first view but its layer comes
    // second, after the gradient.
    parent->insertSubview(b, 0);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{b, c, a}));
    EXPECT_EQ(layers().front(), gradient.get());
    EXPECT_EQ(layers()[1], &b->layer());

    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    // Removal has to undo both links, the one between the views and the one between their layers.
    EXPECT_EQ(c->layer().superlayer(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 2u);
}

// A tree that would loop stops a test program; as shipped, the toolkit
// says so once and leaves the tree as it was.
TEST_F(ViewTree, ACycleIsRefused) {
    auto parent = std::make_shared<View>();
    auto child = std::make_shared<View>();
    auto grandchild = std::make_shared<View>();
    parent->addSubview(child);
    child->addSubview(grandchild);
    // An ancestor put under its descendant and a view put under itself, then the same two for
    // layers, which can be reached without going through the views.
    const std::function<void()> cycles[] = {
        [&] { grandchild->addSubview(parent); },
        [&] { child->insertSubview(child, 0); },
        [&] { grandchild->layer().addSublayer(parent->layer().shared_from_this()); },
        [&] { child->layer().insertSublayerAbove(child->layer().shared_from_this(), nullptr); },
    };
    // A death test runs the call in a child process, so the tree here stays intact for the next
    // round. The pattern stops at "sub" to match the message for subviews as well as the one for
    // sublayers.
    for (const auto& cycle : cycles)
        EXPECT_DEATH(cycle(), "cannot become a sub");

    // From here a failed check is logged and the program goes on. The sink writes into a local
    // vector, and these settings are global, so all of them are put back before the assertions,
    // one of which may leave the test early.
    tk::setChecksAbort(false);
    std::vector<std::string> logged;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    grandchild->addSubview(parent);
    // The same mistake again, which must not add a second line to the log.
    grandchild->addSubview(parent);
    grandchild->layer().addSublayer(parent->layer().shared_from_this());
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    tk::setChecksAbort(true);
    EXPECT_EQ(parent->superview(), nullptr);
    EXPECT_EQ(parent->layer().superlayer(), nullptr);
    EXPECT_EQ(grandchild->subviews().size(), 0u);
    ASSERT_EQ(logged.size(), 2u);  // once for the views, once for the layers
    EXPECT_NE(logged[0].find("cannot become a subview"), std::string::npos) << logged[0];
}

TEST_F(ViewTree, MovingInAndOutOfTheWindowTellsTheWholeSubtree) {
    auto outer = std::make_shared<ProbeView>(Rect(0, 0, 10, 10));
    auto inner = std::make_shared<ProbeView>(Rect(0, 0, 5, 5));
    outer->addSubview(inner);
    // Joining a parent that is itself outside any window is no window move.
    EXPECT_EQ(inner->windowMoves, 0);
    window->addSubview(outer);
    EXPECT_TRUE(inner->inWindow);
    EXPECT_EQ(inner->window(), window.get());
    outer->removeFromSuperview();
    EXPECT_FALSE(inner->inWindow);
    // One call for going in with its parent and one for coming out.
    EXPECT_EQ(inner->windowMoves, 2);
    // Reordering siblings is not a move.
    window->addSubview(outer);
    window->addSubview(std::make_shared<View>());
    window->bringSubviewToFront(outer.get());
    // In, out and in again makes three; bringing the view to the front must not pass through a
    // removal that would count as more.
    EXPECT_EQ(outer->windowMoves, 3);
}

TEST_F(ViewTree, LayoutRunsOncePerFrameForViewsThatAskAndOnResize) {
    auto v = std::make_shared<ProbeView>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    advance(1.0 / 60);
    // A new view needs its first layout without asking for it.
    EXPECT_EQ(v->layouts, 1);
    advance(1.0 / 60);
    EXPECT_EQ(v->layouts, 1);
    v->setNeedsLayout();
    // Two requests before a frame are served by one layout.
    v->setNeedsLayout();
    advance(1.0 / 60);
    EXPECT_EQ(v->layouts, 2);
    // Moves the view but leaves its size, so there is nothing to lay out again; the new frame
    // below does change the size.
    v->setCenter({50, 50});
    advance(1.0 / 60);
    EXPECT_EQ(v->layouts, 2);
    v->setFrame(Rect(0, 0, 20, 20));
    advance(1.0 / 60);
    EXPECT_EQ(v->layouts, 3);

    auto outside = std::make_shared<ProbeView>(Rect(0, 0, 10, 10));
    advance(1.0 / 60);
    // Frames reach only the views in a window, so this one keeps its first layout pending until
    // layoutIfNeeded runs it on the spot.
    EXPECT_EQ(outside->layouts, 0);
    outside->layoutIfNeeded();
    EXPECT_EQ(outside->layouts, 1);
}

namespace {
struct HitCase {
    const char* name;
    // A plain function pointer, so the outer lambdas in the table cannot capture anything.
    void (*change)(View&);
    bool hit;
};
}  // namespace

TEST_F(ViewTree, HitTestSkipsViewsThatCannotTakeTouches) {
    // The two alphas of 0.009 and 0.011 close in on the limit below which a view no longer takes
    // touches. An animation blocks touches too while it runs, unless its options allow them.
    const HitCase cases[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"nearly transparent", [](View& v) { v.setAlpha(0.009); }, false},
        {"faint but visible", [](View& v) { v.setAlpha(0.011); }, true},
        {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"animating", [](View& v) { View::animate(1, [&] { v.setAlpha(0.5); }); }, false},
        {"animating, interaction allowed",
         [](View& v) {
             View::animate(1, 0, tk::kAnimationOptionAllowUserInteraction,
                           [&] { v.setAlpha(0.5); });
         },
         true},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no change or running animation carries over; hit testing
        // needs no window here.
        auto back = std::make_shared<View>(Rect(0, 0, 100, 100));
        auto front = std::make_shared<View>(Rect(10, 10, 50, 50));
        back->addSubview(front);
        c.change(*front);
        auto hit = back->hitTest({20, 20}, nullptr);
        EXPECT_EQ(hit == front, c.hit) << c.name;
        // When front is passed over, the touch must fall to back and not be lost, so a null result
        // fails too.
        EXPECT_EQ(hit == back, !c.hit) << c.name;
    }
}

TEST_F(ViewTree, HitTestUsesModelGeometryAndPointInside) {
    auto back = std::make_shared<View>(Rect(0, 0, 200, 200));
    auto front = std::make_shared<View>(Rect(0, 0, 50, 50));
    back->addSubview(front);
    // The option is needed because an animating view would otherwise be skipped, whatever its
    // geometry.
    View::animate(1, 0, tk::kAnimationOptionAllowUserInteraction, [&] {
        front->setCenter({150, 150});
    });
    advance(0.1);
    // The model frame is already (125, 125, 50, 50), though a tenth of the way into the animation
    // the view is still shown near its old place.
    EXPECT_EQ(back->hitTest({150, 150}, nullptr), front);
    EXPECT_EQ(back->hitTest({20, 20}, nullptr), back);
    // A child outside its parent's bounds is not reached.
    EXPECT_EQ(back->hitTest({250, 250}, nullptr), nullptr);
    // The max edges are outside.
    EXPECT_EQ(back->hitTest({200, 10}, nullptr), nullptr);
}

TEST_F(ViewTree, TreeDumpNamesClassesAndPlacesFramesOnTheScreen) {
    auto outer = std::make_shared<View>(Rect(10, 20, 100, 100));
    auto probe = std::make_shared<ProbeView>(Rect(10, 10, 20, 20));
    // Its centre in outer is (20, 20), so at double size it covers 0 to 40 there, which is (10,
    // 20, 40, 40) on the screen.
    probe->setTransform(AffineTransform::makeScale(2, 2));
    probe->setAlpha(0.5);
    probe->setUserInteractionEnabled(false);
    outer->addSubview(probe);
    window->addSubview(outer);
    nlohmann::json tree = tk::Application::shared().viewTree();
    EXPECT_EQ(tree["class"], "Window");
    EXPECT_EQ(tree["frame"], nlohmann::json({0, 0, 390, 844}));
    const auto& o = tree["children"][0];
    EXPECT_EQ(o["class"], "View");
    EXPECT_EQ(o["frame"], nlohmann::json({10, 20, 100, 100}));
    // The entry is left out when a view has no text, not written as empty.
    EXPECT_FALSE(o.contains("text"));
    const auto& p = o["children"][0];
    EXPECT_EQ(p["class"], "ProbeView");
    EXPECT_EQ(p["frame"], nlohmann::json({10, 20, 40, 40}));
    EXPECT_EQ(p["alpha"], 0.5);
    EXPECT_EQ(p["hidden"], false);
    EXPECT_EQ(p["interactive"], false);
    EXPECT_EQ(p["text"], "Hello");
    // A view without subviews still has the array, so a reader can loop over it without a test.
    EXPECT_TRUE(p["children"].is_array());
}

TEST_F(ViewTree, ClassesOfOneFileAreNamedPlainly) {
    // The class lives in an unnamed namespace, whose qualifier className() must leave out.
    // Inherited constructors keep the access they have in View, so the class can be built here.
    EXPECT_EQ(LocalCard(Rect()).className(), "LocalCard");
}

TEST_F(ViewTree, ThePresentationTreeShowsAnAnimationMidway) {
    auto outer = std::make_shared<View>(Rect(0, 100, 200, 200));
    auto card = std::make_shared<View>(Rect(0, 0, 100, 100));
    outer->addSubview(card);
    window->addSubview(outer);
    frame();
    // Inside the block the values are set as usual; the model holds them at once and the
    // presentation takes the second to get there.
    View::animate(1, [&] {
        outer->setCenter({200, 200});  // from (100, 200): the child rides along
        card->setAlpha(0);
        card->setTransform(AffineTransform::makeScale(2, 2));
    });
    advance(0.5);
    auto& app = tk::Application::shared();
    const nlohmann::json modelTree = app.viewTree(), shownTree = app.viewTree(true);
    const auto& model = modelTree["children"][0]["children"][0];
    // The parent's model centre of (200, 200) puts its origin at (100, 100), so the card's centre
    // is (150, 150) and its doubled size spans 50 to 250.
    EXPECT_EQ(model["frame"], nlohmann::json({50, 50, 200, 200}));
    EXPECT_EQ(model["alpha"], 0);
    const auto& shown = shownTree["children"][0]["children"][0];
    // Halfway: the parent half across, the card one and a half times its
    // size about its centre, half faded.
    auto f = shown["frame"];
    ASSERT_EQ(f.size(), 4u);
    // The parent's centre is at (150, 200) by now, its origin at (50, 100) and the card's centre
    // at (100, 150); 150 points of size about it start at (25, 75).
    const double expected[] = {25, 75, 150, 150};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(f[i].get<double>(), expected[i], 1) << i;
    EXPECT_NEAR(shown["alpha"].get<double>(), 0.5, 0.01);
    // Well past the end of the animation, where both trees have to agree again.
    advance(1);
    EXPECT_EQ(app.viewTree(true), app.viewTree());
}
