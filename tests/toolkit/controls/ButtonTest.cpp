/*
 * Checks how a Button picks its title and image for a state, lays them out, colours them and
 * reacts to touches. Tests about layout or touches first put the button in the fixture's window
 * with place(); the others ask a free-standing button directly. Frames of the image view and label
 * are in the button's own coordinates, whereas touch points are in those of the window.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Button.h"

using tk::Button;
using tk::ButtonType;
using tk::Image;
using tk::Rect;

TEST_F(ControlsTest, StatesWithoutTheirOwnValueShowTheNormalOnes) {
    auto b = std::make_shared<Button>(ButtonType::Custom);
    b->setTitle("Normal", tk::kControlStateNormal);
    b->setTitle("Selected", tk::kControlStateSelected);
    auto play = Image::named("assets/icon-play");
    b->setImage(play, tk::kControlStateNormal);
    EXPECT_EQ(b->titleForState(tk::kControlStateHighlighted), "Normal");
    // A combined state falls back to the title of one of its parts, here Selected, before it falls
    // back to Normal.
    EXPECT_EQ(b->titleForState(tk::kControlStateSelected | tk::kControlStateHighlighted),
              "Selected");
    EXPECT_EQ(b->imageForState(tk::kControlStateDisabled), play);

    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "Selected");
    EXPECT_EQ(b->titleLabel()->text(), "Selected");
    // Passing nullopt removes the Selected title. The button is still selected, so its label must
    // return to the Normal title at once, without a layout pass.
    b->setTitle(std::nullopt, tk::kControlStateSelected);
    EXPECT_EQ(b->titleLabel()->text(), "Normal");
}

// The home button: a 60 x 64 button whose 30-point arrow sits in the area
// left by its image insets.
TEST_F(ControlsTest, ImageInsetsPlaceTheImageInsideTheBackground) {
    auto b = place(std::make_shared<Button>(Rect(20, 20, 60, 64)));
    b->setBackgroundImage(Image::named("assets/buttons/btn-small"), tk::kControlStateNormal);
    b->setImage(Image::named("assets/icon-back-arrow"), tk::kControlStateNormal);
    b->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    // The insets run top, left, bottom, right. They leave 60 - 15 - 15 = 30 across and 64 - 12 -
    // 18 = 34 down, so the 30-point arrow is centred at y = 12 + (34 - 30) / 2 = 14.
    b->setImageEdgeInsets({12, 15, 18, 15});
    window->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), Rect(15, 14, 30, 30));

    // An image larger than the area is squeezed into it.
    b->setImageEdgeInsets({20, 20, 24, 20});
    // Now 60 - 20 - 20 = 20 by 64 - 20 - 24 = 20 points are left, less than the arrow's 30.
    window->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), Rect(20, 20, 20, 20));

    auto tree = tk::Application::shared().viewTree();
    // The background image is reported on the button's own node, the arrow on its first child.
    auto node = tree["children"][0];
    EXPECT_EQ(node["class"], "Button");
    EXPECT_EQ(node["image"], "assets/buttons/btn-small");
    EXPECT_EQ(node["children"][0]["image"], "assets/icon-back-arrow");
}

TEST_F(ControlsTest, TitleAndImageShareTheContentAreaSideBySide) {
    auto b = place(std::make_shared<Button>(Rect(0, 0, 200, 40), ButtonType::System));
    b->setImage(Image::systemImageNamed("star.fill", 20), tk::kControlStateNormal);
    b->setTitle("Star", tk::kControlStateNormal);
    // The content area runs from x = 10 to 190, so the group's centre is expected at 100. The
    // image and title touch, with no gap between them.
    b->setContentEdgeInsets({0, 10, 0, 10});
    window->layoutIfNeeded();
    Rect image = b->imageView()->frame(), title = b->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(image.maxX(), title.minX());
    // Centred as a group.
    EXPECT_NEAR((image.minX() + title.maxX()) / 2, 100, 0.5);
    EXPECT_NEAR(image.midY(), 20, 0.01);
}

TEST_F(ControlsTest, SystemButtonsUseTheTintAndDimWhilePressed) {
    auto b = place(std::make_shared<Button>(Rect(100, 100, 120, 44), ButtonType::System));
    b->setTitle("Privacy Policy", tk::kControlStateNormal);
    EXPECT_EQ(b->titleLabel()->textColor(), tk::kSystemBlue);
    b->setTintColor(tk::Color(1, 0, 0));
    EXPECT_EQ(b->titleLabel()->textColor(), tk::Color(1, 0, 0));

    down(1, 150, 120);
    EXPECT_LT(b->titleLabel()->alpha(), 0.5);
    up(1, 150, 120);
    // The title's return to full alpha is checked after time has been advanced, not right after
    // the lift.
    advance(0.5);
    EXPECT_DOUBLE_EQ(b->titleLabel()->alpha(), 1);
}

TEST_F(ControlsTest, AnAttributedTitleTakesThePlaceOfThePlainOne) {
    auto b = std::make_shared<Button>(ButtonType::System);
    tk::TextAttributes underlined;
    underlined.underlineStyle = tk::UnderlineStyle::Single;
    underlined.foregroundColor = tk::Color(0.5, 0.5, 0.5);
    b->setTitle("Plain", tk::kControlStateNormal);
    b->setAttributedTitle(tk::AttributedText("Privacy Policy", underlined),
                          tk::kControlStateNormal);
    EXPECT_EQ(b->currentTitle(), "Privacy Policy");
    // ASSERT rather than EXPECT, since the next check dereferences the value and the test must
    // stop here if there is none.
    ASSERT_TRUE(b->titleLabel()->attributedText());
    EXPECT_EQ(b->titleLabel()->attributedText()->attributesAt(0).underlineStyle,
              tk::UnderlineStyle::Single);
}

TEST_F(ControlsTest, ATapOnAButtonRunsItsActionOnce) {
    auto b = place(std::make_shared<Button>(Rect(100, 100, 60, 60)));
    int taps = 0;
    b->addAction([&](tk::Control&) { ++taps; }, tk::kControlEventTouchUpInside);
    tap(130, 130);
    EXPECT_EQ(taps, 1);
    // Missing images leave the button empty but working.
    b->setImage(Image::named("assets/no-such-image"), tk::kControlStateNormal);
    tap(130, 130);
    EXPECT_EQ(taps, 2);
}
