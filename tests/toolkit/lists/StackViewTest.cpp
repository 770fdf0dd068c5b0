/*
 * Checks how a StackView shares out its frame among its children, once as a row and once as a
 * column. SetUp tells the shared layout engine that a Sized view wants the size it was built with;
 * a plain View has no such size and depends on constraints or spare room. Each test sets the
 * stack's frame, runs a frame so that layout happens, then compares child frames in the stack's
 * own coordinates.
 */
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/lists/LayoutEngine.h"
#include "toolkit/lists/ListsFixture.h"
#include "toolkit/lists/StackView.h"

using namespace tk;
using lists_test::ListsTest;

namespace {

// Stands in for a label: wants the room its text takes.
class Sized : public View {
  public:
    explicit Sized(Size wanted) : wanted_(wanted) {}
    Size wanted_;
};

class StackViewTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        LayoutEngine::shared().addIntrinsicSizeProvider([](const View& v) -> std::optional<Size> {
            if (auto* s = dynamic_cast<const Sized*>(&v))
                return s->wanted_;
            // No natural size: this is what leaves the plain spacer free to stretch in the row
            // test.
            return std::nullopt;
        });
    }
};

TEST_F(StackViewTest, RowOfFixedViewsAndOneThatTakesTheSpareWidth) {
    // The menu row: icon 24 × 24, title, spacer, chevron 12 × 12.
    auto icon = std::make_shared<View>();
    auto title = std::make_shared<Sized>(Size{120, 20});
    auto spacer = std::make_shared<View>();
    auto chevron = std::make_shared<View>();
    auto stack = std::make_shared<StackView>(
        std::vector<std::shared_ptr<View>>{icon, title, spacer, chevron});
    stack->setSpacing(11);
    stack->setFrame({16, 0, 338, 48});
    window->addSubview(stack);
    LayoutConstraint::activateConstraints({anchors(icon).width.constraintEqualToConstant(24),
                                           anchors(icon).height.constraintEqualToConstant(24),
                                           anchors(chevron).width.constraintEqualToConstant(12),
                                           anchors(chevron).height.constraintEqualToConstant(12)});
    frame();
    // A constrained height is centred in the row, (48 - 24) / 2 = 12; the title has no height
    // constraint and fills all 48.
    EXPECT_EQ(icon->frame(), Rect(0, 12, 24, 24));
    EXPECT_EQ(title->frame(), Rect(35, 0, 120, 48));
    // Starts at 24 + 11 + 120 + 11 = 166 and is 149 wide, what three views and three gaps leave of
    // 338.
    EXPECT_EQ(spacer->frame(), Rect(166, 0, 338 - 24 - 120 - 12 - 33, 48));
    EXPECT_EQ(chevron->frame(), Rect(326, 18, 12, 12));
    EXPECT_TRUE(logs.empty()) << logs.front();

    // A hidden view gives its room to the spacer.
    chevron->setHidden(true);
    stack->setNeedsLayout();
    frame();
    // The chevron's gap goes with it, so only two gaps of 11 count and the spacer grows to 172.
    EXPECT_EQ(spacer->frame().width(), 338 - 24 - 120 - 22);
    // The engine is shared, so this test takes its constraints out again before it ends.
    LayoutConstraint::deactivateConstraints(LayoutEngine::shared().activeConstraints());
}

TEST_F(StackViewTest, ColumnCentredAndWithoutStretchableViews) {
    auto a = std::make_shared<Sized>(Size{40, 30});
    auto b = std::make_shared<Sized>(Size{60, 20});
    auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{a, b});
    stack->setAxis(LayoutConstraintAxis::Vertical);
    stack->setAlignment(StackViewAlignment::Center);
    stack->setSpacing(5);
    stack->setFrame({0, 0, 100, 100});
    window->addSubview(stack);
    frame();
    EXPECT_EQ(a->frame(), Rect(30, 0, 40, 30));
    // The last content-sized view takes up what is left.
    EXPECT_EQ(b->frame(), Rect(20, 35, 60, 65));
}

}  // namespace
