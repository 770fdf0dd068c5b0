/*
 * Exercises layout constraints from end to end: anchors build them, activation hands them over, a
 * layout pass solves them, and the resulting view frames are compared with sums worked out by
 * hand. The pass comes from frame() or advance(), or at once from layoutIfNeeded(), so frames are
 * read after one of these and not straight after activation. Frames are in the superview's space,
 * with offsets counted from its edges. The captured log is the second result: solvable layouts are
 * expected to leave it empty, while contradictory, ambiguous or unrelated constraints must show up
 * there a fixed number of times.
 */
#include <functional>

#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/lists/LayoutEngine.h"
#include "toolkit/lists/ListsFixture.h"

using namespace tk;
using lists_test::ListsTest;

namespace {

// Gives the tests a 300 x 400 host with two children whose frames, {1, 2, 3, 4} and {5, 6, 7, 8},
// have eight different numbers. A value that no constraint replaced can therefore be recognised in
// a result.
class LayoutConstraintTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        // The origin is deliberately not zero: a leading offset of 16 must give x = 16 in the
        // host's space, where a mix-up with the window's space would give 26.
        host = std::make_shared<View>(Rect{10, 20, 300, 400});
        a = std::make_shared<View>(Rect{1, 2, 3, 4});
        b = std::make_shared<View>(Rect{5, 6, 7, 8});
        window->addSubview(host);
        host->addSubview(a);
        host->addSubview(b);
    }
    std::shared_ptr<View> host, a, b;
};

// One row of the table: a recipe for constraints and the frames both views must end up with.
struct PinCase {
    const char* name;
    // A function and not a ready list, because the table is built before any fixture has made its
    // views. The constraints are created afresh from the views passed in.
    std::function<std::vector<std::shared_ptr<LayoutConstraint>>(View& host, View& a, View& b)>
        constraints;
    Rect expectedA;
    Rect expectedB;
};

// b is placed by frame {5, 6, 7, 8} unless a case pins it too.
const PinCase kPinCases[] = {
    {"edges with insets",
     [](View& h, View& a, View&) {
         // Trailing offsets are negative to move inwards: the right edge is 300 - 16 = 284, so the
         // width is 284 - 16 = 268. The height is 400 - 10 = 390.
         return std::vector{anchors(a).leading.constraintEqualToAnchor(anchors(h).leading, 16),
                            anchors(a).trailing.constraintEqualToAnchor(anchors(h).trailing, -16),
                            anchors(a).top.constraintEqualToAnchor(anchors(h).top, 10),
                            anchors(a).bottom.constraintEqualToAnchor(anchors(h).bottom)};
     },
     {16, 10, 268, 390},
     {5, 6, 7, 8}},
    {"left, top and fixed size",
     [](View& h, View& a, View&) {
         return std::vector{anchors(a).left.constraintEqualToAnchor(anchors(h).left, 20),
                            anchors(a).top.constraintEqualToAnchor(anchors(h).top, 20),
                            anchors(a).width.constraintEqualToConstant(60),
                            anchors(a).height.constraintEqualToConstant(60)};
     },
     {20, 20, 60, 60},
     {5, 6, 7, 8}},
    {"centred with an offset",
     [](View& h, View& a, View&) {
         // The host's centre is (150, 200). Half of the size comes off it: x = 150 - 50 = 100 and
         // y = 200 - 12 - 20 = 168.
         return std::vector{anchors(a).width.constraintEqualToConstant(100),
                            anchors(a).height.constraintEqualToConstant(40),
                            anchors(a).centerX.constraintEqualToAnchor(anchors(h).centerX),
                            anchors(a).centerY.constraintEqualToAnchor(anchors(h).centerY, -12)};
     },
     {100, 168, 100, 40},
     {5, 6, 7, 8}},
    {"top to another view's bottom",
     [](View& h, View& a, View& b) {
         // Nothing pins b here, so its plain frame acts as a constant: its bottom is 6 + 8 = 14,
         // which puts the top of a at 14 + 8 = 22 and leaves 400 - 22 = 378 of height.
         return std::vector{anchors(a).left.constraintEqualToAnchor(anchors(h).left),
                            anchors(a).right.constraintEqualToAnchor(anchors(h).right),
                            anchors(a).top.constraintEqualToAnchor(anchors(b).bottom, 8),
                            anchors(a).bottom.constraintEqualToAnchor(anchors(h).bottom)};
     },
     {0, 22, 300, 378},
     {5, 6, 7, 8}},
    {"a chain of pinned views and a proportional width",
     [](View& h, View& a, View& b) {
         // Values of a depend on solved values of b, not on its old frame. b is 0.5 * 300 = 150
         // wide from x = 10, so its right edge is 160 and its bottom 10 + 50 = 60; a starts there
         // and is 150 - 20 = 130 wide.
         return std::vector{
             anchors(b).left.constraintEqualToAnchor(anchors(h).left, 10),
             anchors(b).top.constraintEqualToAnchor(anchors(h).top, 10),
             anchors(b).width.constraintEqualToAnchor(anchors(h).width, 0.5, 0),
             anchors(b).height.constraintEqualToConstant(50),
             anchors(a).left.constraintEqualToAnchor(anchors(b).right),
             anchors(a).top.constraintEqualToAnchor(anchors(b).bottom),
             anchors(a).width.constraintEqualToAnchor(anchors(b).width, -20),
             anchors(a).height.constraintEqualToAnchor(anchors(b).height),
         };
     },
     {160, 60, 130, 50},
     {10, 10, 150, 50}},
};

TEST_F(LayoutConstraintTest, PinsViewsDuringTheLayoutPass) {
    for (const PinCase& c : kPinCases) {
        SCOPED_TRACE(c.name);
        // The previous case left its solved frames behind. Rows that do not pin b rely on its
        // starting frame, both as an expected value and as input.
        a->setFrame({1, 2, 3, 4});
        b->setFrame({5, 6, 7, 8});
        auto list = c.constraints(*host, *a, *b);
        LayoutConstraint::activateConstraints(list);
        frame();  // no explicit solve: the frame's layout pass does it
        EXPECT_EQ(a->frame(), c.expectedA);
        EXPECT_EQ(b->frame(), c.expectedB);
        // Left active, these would be solved together with the next row's constraints and
        // contradict them.
        LayoutConstraint::deactivateConstraints(list);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(LayoutConstraintTest, FollowsTheHostAndConstantChanges) {
    // Kept in a variable because the constant is changed later, while the constraint is active.
    auto top = anchors(a).top.constraintEqualToAnchor(anchors(host).top, 10);
    LayoutConstraint::activateConstraints(
        {anchors(a).leading.constraintEqualToAnchor(anchors(host).leading),
         anchors(a).trailing.constraintEqualToAnchor(anchors(host).trailing), top,
         anchors(a).height.constraintEqualToConstant(44)});
    frame();
    EXPECT_EQ(a->frame(), Rect(0, 10, 300, 44));

    // Both inputs change before a single frame, which must pick up the two together: the width
    // follows the host to 200 and the top moves to 30.
    host->setFrame({0, 0, 200, 500});
    top->setConstant(30);
    frame();
    EXPECT_EQ(a->frame(), Rect(0, 30, 200, 44));

    top->setActive(false);
    EXPECT_FALSE(top->isActive());
}

TEST_F(LayoutConstraintTest, ChildPinnedInsidePinnedParentAndKeepsItsTransform) {
    // A card pinned into a cell, a label centred in the card: the label's
    // size comes from what it shows.
    auto card = std::make_shared<View>();
    auto label = std::make_shared<View>();
    host->addSubview(card);
    card->addSubview(label);
    // The provider is handed to the shared engine, so it holds the label weakly and does not keep
    // it alive. Once the label is gone, lock() gives null, which equals no view's address, and the
    // answer is nullopt as for other views.
    LayoutEngine::shared().addIntrinsicSizeProvider(
        [weak = std::weak_ptr<View>(label)](const View& v) {
            return weak.lock().get() == &v ? std::optional<Size>(Size{80, 30}) : std::nullopt;
        });
    LayoutConstraint::activateConstraints(
        {anchors(card).top.constraintEqualToAnchor(anchors(host).top),
         anchors(card).bottom.constraintEqualToAnchor(anchors(host).bottom),
         anchors(card).left.constraintEqualToAnchor(anchors(host).left, 30),
         anchors(card).right.constraintEqualToAnchor(anchors(host).right, -30),
         anchors(label).centerX.constraintEqualToAnchor(anchors(card).centerX),
         anchors(label).centerY.constraintEqualToAnchor(anchors(card).centerY, -12)});
    card->setTransform(AffineTransform::makeScale(0.95, 0.95));
    frame();
    // Bounds and centre are checked because the scale does not alter them: 300 - 30 - 30 = 240
    // wide, centred at 30 + 120 = 150.
    EXPECT_EQ(card->bounds().size, Size(240, 400));
    EXPECT_EQ(card->center(), Point(150, 200));
    EXPECT_EQ(card->transform(), AffineTransform::makeScale(0.95, 0.95));
    // Measured in the card's unscaled space, whose centre is (120, 200): x = 120 - 40 = 80 and y =
    // 200 - 12 - 15 = 173.
    EXPECT_EQ(label->frame(), Rect(80, 173, 80, 30));
    EXPECT_TRUE(logs.empty());
}

TEST_F(LayoutConstraintTest, ChildPinnedByEdgesToAPinnedParent) {
    // The child's edges in the parent's space cancel the parent's own
    // unknowns, which leaves terms of another group in its equations.
    auto card = std::make_shared<View>();
    auto button = std::make_shared<View>();
    host->addSubview(card);
    card->addSubview(button);
    LayoutConstraint::activateConstraints(
        {anchors(card).top.constraintEqualToAnchor(anchors(host).top, 100),
         anchors(card).left.constraintEqualToAnchor(anchors(host).left, 30),
         anchors(card).width.constraintEqualToConstant(200),
         anchors(card).height.constraintEqualToConstant(120),
         anchors(button).top.constraintEqualToAnchor(anchors(card).top, 20),
         anchors(button).left.constraintEqualToAnchor(anchors(card).left, 120),
         anchors(button).width.constraintEqualToConstant(60),
         anchors(button).height.constraintEqualToConstant(66)});
    frame();
    EXPECT_EQ(card->frame(), Rect(30, 100, 200, 120));
    // Relative to the card, so the card's own offset of (30, 100) must not appear in it.
    EXPECT_EQ(button->frame(), Rect(120, 20, 60, 66));
    EXPECT_TRUE(logs.empty());
}

TEST_F(LayoutConstraintTest, SafeAreaAnchorsKeepClearOfTheScreenInsets) {
    LayoutEngine::shared().setScreenSafeAreaInsets({47, 0, 34, 0});
    auto full = std::make_shared<View>(Rect{0, 0, 390, 844});
    window->addSubview(full);
    // Moves a out of the host, so its frame is now read in the space of the full-screen view.
    full->addSubview(a);
    LayoutConstraint::activateConstraints(
        {anchors(a).top.constraintEqualToAnchor(safeAreaAnchors(full).top),
         anchors(a).bottom.constraintEqualToAnchor(safeAreaAnchors(full).bottom),
         anchors(a).leading.constraintEqualToAnchor(safeAreaAnchors(full).leading, 16),
         anchors(a).trailing.constraintEqualToAnchor(safeAreaAnchors(full).trailing, -16)});
    frame();
    // The height is what the insets leave, 844 - 47 - 34 = 763, and the width is 390 - 16 - 16 =
    // 358.
    EXPECT_EQ(a->frame(), Rect(16, 47, 358, 763));
}

TEST_F(LayoutConstraintTest, LayoutIfNeededAppliesConstraintsAtOnce) {
    auto width = a->widthAnchor().constraintEqualToConstant(100);
    LayoutConstraint::activateConstraints(
        {a->leadingAnchor().constraintEqualToAnchor(host->leadingAnchor(), 10),
         a->topAnchor().constraintEqualToAnchor(host->centerYAnchor()), width,
         a->heightAnchor().constraintEqualToAnchor(host->heightAnchor(), 0.25, 0)});
    host->layoutIfNeeded();
    // The top sits on the host's centre line, 400 / 2 = 200, and the height is 0.25 * 400 = 100.
    EXPECT_EQ(a->frame(), Rect(10, 200, 100, 100));
    width->setConstant(50);
    host->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 50);
}

// A screen and the top and bottom insets expected for it. The name also becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct DeviceCase {
    const char* name;
    Size screen;
    UserInterfaceIdiom idiom;
    double top, bottom;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DeviceCase.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class SafeAreaOfTheDevice : public LayoutConstraintTest,
                            public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SafeAreaOfTheDevice, KeepsClearOfTheDevicesInsets) {
    const DeviceCase& c = GetParam();
    // The test sets no insets itself: they must follow from the screen and idiom given here.
    Application::shared().setScreen(c.screen, 1, c.idiom);
    auto full = std::make_shared<View>(Rect{{0, 0}, c.screen});
    window->addSubview(full);
    full->addSubview(a);
    auto guide = full->safeAreaLayoutGuide();
    LayoutConstraint::activateConstraints({a->topAnchor().constraintEqualToAnchor(guide.top),
                                           a->bottomAnchor().constraintEqualToAnchor(guide.bottom),
                                           a->leftAnchor().constraintEqualToAnchor(guide.left),
                                           a->rightAnchor().constraintEqualToAnchor(guide.right)});
    full->layoutIfNeeded();
    // For the phone the height is 844 - 47 - 34 = 763, for the tablet 1180 - 24 - 20 = 1136.
    EXPECT_EQ(a->frame(), Rect(0, c.top, c.screen.width, c.screen.height - c.top - c.bottom));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SafeAreaOfTheDevice,
    ::testing::Values(DeviceCase{"Phone", {390, 844}, UserInterfaceIdiom::Phone, 47, 34},
                      DeviceCase{"Tablet", {820, 1180}, UserInterfaceIdiom::Pad, 24, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutConstraintTest, ContradictionsLogOnceAndLeaveFramesAlone) {
    // Left and right demand a width of 300 against the constant 50. Top and height agree with each
    // other, yet the frame expected below shows that they are not applied either.
    LayoutConstraint::activateConstraints(
        {anchors(a).left.constraintEqualToAnchor(anchors(host).left),
         anchors(a).right.constraintEqualToAnchor(anchors(host).right),
         anchors(a).width.constraintEqualToConstant(50),
         anchors(a).top.constraintEqualToAnchor(anchors(host).top),
         anchors(a).height.constraintEqualToConstant(10)});
    // Runs well past one layout pass, so a count of one proves that the message is not repeated.
    advance(0.5);
    EXPECT_EQ(a->frame(), Rect(1, 2, 3, 4));
    EXPECT_EQ(logsContaining("Unable to satisfy"), 1u);
    EXPECT_EQ(logsContaining("width == 50"), 1u);
}

TEST_F(LayoutConstraintTest, MissingConstraintsLogOnceAndKeepWhatIsUnfixed) {
    LayoutConstraint::activateConstraints({anchors(a).width.constraintEqualToConstant(60),
                                           anchors(a).height.constraintEqualToConstant(60)});
    advance(0.5);
    EXPECT_EQ(a->frame(), Rect(1, 2, 60, 60));
    EXPECT_EQ(logsContaining("Ambiguous layout"), 2u);  // x and y, once each

    // A container that places its views is not asked for their positions.
    LayoutEngine::shared().setPositionedByContainer(*b, true);
    // No handle is kept, yet the constraint must still be in force when the frame is checked.
    anchors(b).width.constraintEqualToConstant(24)->setActive(true);
    anchors(b).height.constraintEqualToConstant(24)->setActive(true);
    advance(0.5);
    EXPECT_EQ(b->frame(), Rect(5, 6, 24, 24));
    // Still the two lines from a, which remains ambiguous: b added none and the old ones were not
    // logged again.
    EXPECT_EQ(logsContaining("Ambiguous layout"), 2u);
}

TEST_F(LayoutConstraintTest, ConstraintsOfGoneOrUnrelatedViewsNeverCrash) {
    auto gone = std::make_shared<View>();
    host->addSubview(gone);
    auto pin = anchors(gone).top.constraintEqualToAnchor(anchors(host).top);
    pin->setActive(true);
    gone->removeFromSuperview();
    // The host dropped its reference in the line above, so this releases the last one held here
    // while pin still refers to the view.
    gone.reset();
    frame();
    EXPECT_FALSE(pin->isActive());

    // Never added to a superview, so it shares no ancestor with a and the constraint has no common
    // space to be solved in. The top of a must stay at 2.
    auto stranger = std::make_shared<View>(Rect{0, 0, 10, 10});
    anchors(a).top.constraintEqualToAnchor(anchors(stranger).bottom)->setActive(true);
    advance(0.2);
    EXPECT_EQ(a->frame(), Rect(1, 2, 3, 4));
    EXPECT_EQ(logsContaining("different trees"), 1u);
}

}  // namespace
