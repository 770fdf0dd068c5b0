/*
 * Taps the home button, lets time pass and checks what it shows, plays and reports. SetUp places
 * one button in the window with a delegate that counts goHome calls. A first tap only arms the
 * button; a second one reaches the delegate only while the button is still armed.
 */
#include "app/QGHomeButton.h"

#include <gtest/gtest.h>

#include "app/AppFixture.h"

namespace {

struct CountingDelegate : QGHomeButtonDelegate {
    void goHome() override { ++calls; }
    int calls = 0;
};

class QGHomeButtonTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        button = std::make_shared<QGHomeButton>(tk::Rect(100, 300, 10, 10));
        button->setDelegate(delegate);
        window->addSubview(button);
    }
    // The middle of the frame the button settles on: 20 + 60 / 2 = 50 across and 20 + 64 / 2 = 52
    // down.
    const tk::Point inside{50, 52};
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<QGHomeButton> button;
};

}  // namespace

TEST_F(QGHomeButtonTest, SitsInTheTopLeftCornerWhateverFrameItIsGiven) {
    EXPECT_EQ(button->frame(), tk::Rect(20, 20, 60, 64));
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    EXPECT_FALSE(button->active());
}

TEST_F(QGHomeButtonTest, AFirstTapArmsItForThreeSecondsOnly) {
    tap(inside);
    advance(0.3);
    EXPECT_TRUE(button->active());
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_DOUBLE_EQ(button->transform().a, 1.3);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"home1.wav"});

    advance(3.3);
    EXPECT_FALSE(button->active());
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    EXPECT_TRUE(button->transform().isIdentity());
    EXPECT_EQ(delegate->calls, 0);

    // Idle again: the next tap arms it anew rather than going home.
    tap(inside);
    advance(0.3);
    EXPECT_TRUE(button->active());
    EXPECT_EQ(delegate->calls, 0);
}

TEST_F(QGHomeButtonTest, ASecondTapWhileArmedGoesHomeOnceWithoutArmingAgain) {
    tap(inside);
    advance(1);
    tap(inside);
    advance(0.3);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"home1.wav", "home2.wav"}));

    // The pending timeout was cancelled: nothing changes when it would have run.
    advance(3);
    // By now 4.3 seconds have passed since the first tap, so a timeout left running would have
    // disarmed the button.
    EXPECT_TRUE(button->active());
    EXPECT_EQ(soundsPlayed().size(), 2u);
}

TEST_F(QGHomeButtonTest, AButtonWhoseScreenIsGoneGoesNowhere) {
    // Drops the fixture's reference, so the second tap has to play its sound with no delegate to
    // call.
    delegate.reset();
    tap(inside);
    advance(0.5);
    tap(inside);
    advance(0.5);
    button->removeFromSuperview();
    // The button goes first and the time passes afterwards, so whatever is still scheduled has to
    // run without it.
    button.reset();
    advance(4);
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"home1.wav", "home2.wav"}));
}
