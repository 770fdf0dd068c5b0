/*
 * Drives sliders and switches with simulated fingers on the ControlsTest fixture, then compares
 * their state with the value-changed events they sent. Each control is placed first, an action
 * that collects values or counts changes is attached, and drag, tap or advance then moves the
 * finger or the clock. Calls from code must change the state but leave the count at zero. The last
 * test goes further: it composes the window into a draw list, renders it in software and measures
 * the contrast of the pixels.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Slider.h"
#include "toolkit/controls/Switch.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Compositor.h"

using tk::Rect;
using tk::Slider;
using tk::Switch;

namespace {
// The range goes in before the value because setValue clamps: set first, the value would be held
// to whatever range a new slider starts with.
std::shared_ptr<Slider> makeSlider(double min, double max, double value) {
    auto s = std::make_shared<Slider>(Rect(50, 100, 200, 50));
    s->setMinimumValue(min);
    s->setMaximumValue(max);
    s->setValue(value);
    return s;
}
}  // namespace

TEST_F(ControlsTest, ASliderDraggedEndToEndReportsEveryStepWithinItsRange) {
    auto slider = place(makeSlider(40, 400, 40));
    std::vector<double> values;
    slider->addAction([&](tk::Control& c) { values.push_back(static_cast<Slider&>(c).value()); },
                      tk::kControlEventValueChanged);
    tk::Point thumb = slider->convertPointToView(slider->thumbRect().center(), nullptr);
    // The drag covers 400 points although the slider is only 200 wide, so the finger goes on
    // moving after the maximum is reached. The strict rise checked below means those later moves
    // must not report 400 again.
    drag(thumb, {thumb.x + 400, thumb.y + 30}, 1.0);
    ASSERT_GT(values.size(), 20u);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_GE(values[i], 40);
        EXPECT_LE(values[i], 400);
        if (i > 0) {
            EXPECT_GT(values[i], values[i - 1]);
        }
    }
    EXPECT_DOUBLE_EQ(values.back(), 400);
    EXPECT_DOUBLE_EQ(slider->value(), 400);

    // And back: the thumb follows the finger down to the minimum.
    thumb = slider->convertPointToView(slider->thumbRect().center(), nullptr);
    // Window x of 0 lies left of the slider's edge at 50, so this drag overshoots the minimum too.
    drag(thumb, {0, thumb.y}, 0.5);
    EXPECT_DOUBLE_EQ(slider->value(), 40);
}

TEST_F(ControlsTest, ASliderMovesByTheFingersTravelNotToWhereItLanded) {
    auto slider = place(makeSlider(0, 100, 50));
    tk::Point thumb = slider->convertPointToView(slider->thumbRect().center(), nullptr);
    // Grabbed off-centre, the thumb keeps its offset from the finger.
    drag({thumb.x + 8, thumb.y}, {thumb.x + 8 + 43, thumb.y}, 0.3);
    // The thumb's centre travels 172 points for the full range, so 43 points are a quarter of it:
    // 50 + 100 * 43 / 172 = 75. Had the thumb jumped to the finger, the 8 points of offset would
    // have added about 4.65.
    EXPECT_NEAR(slider->value(), 75, 0.01);

    // A finger on the track away from the thumb moves nothing.
    int changes = 0;
    slider->addAction([&](tk::Control&) { ++changes; }, tk::kControlEventValueChanged);
    // At 75 the thumb sits near three quarters of the way along, around x = 190, so a finger going
    // from 60 to 120 never touches it.
    drag({60, 125}, {120, 125}, 0.3);
    EXPECT_EQ(changes, 0);
    EXPECT_NEAR(slider->value(), 75, 0.01);
}

TEST_F(ControlsTest, ANonContinuousSliderReportsOnceWhenLetGo) {
    auto slider = place(makeSlider(0, 28, 10));
    // The value still follows the finger, but the event waits for the release, so the many moves
    // of one drag count as a single change.
    slider->setContinuous(false);
    int changes = 0;
    slider->addAction([&](tk::Control&) { ++changes; }, tk::kControlEventValueChanged);
    tk::Point thumb = slider->convertPointToView(slider->thumbRect().center(), nullptr);
    drag(thumb, {thumb.x + 50, thumb.y}, 0.5);
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, SliderValuesAreShownClamped) {
    auto slider = makeSlider(40, 400, 10);
    EXPECT_DOUBLE_EQ(slider->value(), 40);
    slider->setValue(1000);
    EXPECT_DOUBLE_EQ(slider->value(), 400);
    // Lowering the maximum below the current value pulls the value down with it, from 400 to 100.
    slider->setMaximumValue(100);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through.
    // The slider has to keep its previous 100.
    slider->setValue(std::nan(""));
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    // Setting the value reports nothing: only a finger does.
    int changes = 0;
    slider->addAction([&](tk::Control&) { ++changes; }, tk::kControlEventValueChanged);
    slider->setValue(50, true);
    EXPECT_EQ(changes, 0);
}

namespace {
struct SwitchCase {
    const char* name;
    bool startOn;
    // Both are offsets from the switch's left edge; equal ones stand for a tap, different ones for
    // a drag.
    double fromX, toX;
    bool endsOn;
    int changes;
};
class SwitchFinger : public ControlsTest, public ::testing::WithParamInterface<SwitchCase> {};
}  // namespace

// The switch sits at (100, 100); x is within it.
TEST_P(SwitchFinger, EndsOnTheRightSideAndReportsOnlyAChange) {
    const SwitchCase& c = GetParam();
    // The 10 by 10 size is ignored: a switch takes its own fixed size and keeps only the origin it
    // is given.
    auto sw = place(std::make_shared<Switch>(Rect(100, 100, 10, 10)));
    EXPECT_EQ(sw->frame().size, (tk::Size{Switch::kWidth, Switch::kHeight}));
    // Set before the action is attached, so the count covers the finger's work alone.
    sw->setOn(c.startOn);
    int changes = 0;
    sw->addAction([&](tk::Control&) { ++changes; }, tk::kControlEventValueChanged);
    if (c.fromX == c.toX)
        tap(100 + c.fromX, 115);
    else
        drag({100 + c.fromX, 115}, {100 + c.toX, 115}, 0.3);
    advance(0.5);
    EXPECT_EQ(sw->isOn(), c.endsOn);
    EXPECT_EQ(changes, c.changes);
}

// GoogleTest builds the test names from the last argument, so each name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fingers, SwitchFinger,
                         ::testing::Values(SwitchCase{"TapTurnsOn", false, 20, 20, true, 1},
                                           SwitchCase{"TapTurnsOff", true, 30, 30, false, 1},
                                           SwitchCase{"SlideRight", false, 10, 45, true, 1},
                                           SwitchCase{"SlideLeft", true, 45, 5, false, 1},
                                           // Slid the way it already is.
                                           SwitchCase{"SlideNowhere", true, 30, 48, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, SettingASwitchAnimatesItsThumbWithoutReporting) {
    auto sw = place(std::make_shared<Switch>(Rect(100, 100, 0, 0)));
    int changes = 0;
    sw->addAction([&](tk::Control&) { ++changes; }, tk::kControlEventValueChanged);
    sw->setOn(true, true);
    EXPECT_TRUE(sw->isOn());
    // This relies on the thumb being the topmost subview, the last one added.
    auto thumb = sw->subviews().back();
    double start = thumb->layer().presentation().position.x;
    advance(Switch::kAnimationDuration / 2);
    double mid = thumb->layer().presentation().position.x;
    // With the half already spent, this runs to one and a half durations, past the animation's
    // end, so the last reading is the resting place.
    advance(Switch::kAnimationDuration);
    double end = thumb->layer().presentation().position.x;
    EXPECT_LT(start, mid);
    EXPECT_LT(mid, end);
    EXPECT_EQ(changes, 0);
}

namespace {
// WCAG's relative luminance of an sRGB pixel, 0..255 a component.
double luminance(const uint8_t* px) {
    // Each component is made linear before weighting: mid grey, 0.5, becomes about 0.214.
    // Components up to 10 of 255 take the straight branch. The weights add up to 1, so black gives
    // 0 and white 1; the fourth byte, alpha, is not read.
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        double c = px[i] / 255.0;
        sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}
}  // namespace

// The off track must show on a dark list as on a light one: the first one,
// a faint grey, vanished on the darker table colours. Its most distinct
// pixel must stand out from the background, as text is asked to.
TEST_F(ControlsTest, AnOffSwitchsTrackReadsOnAnyBackground) {
    const tk::Color backgrounds[] = {
        tk::Color::black(), {0.13, 0.05, 0.2, 1}, {0.05, 0.2, 0.12, 1}, {0.25, 0.1, 0.05, 1},
        {0.5, 0.5, 0.5, 1}, {0.35, 0.55, 0.8, 1}, {0.9, 0.6, 0.3, 1},   tk::Color::white(),
    };
    constexpr double kScale = 2;
    for (const tk::Color& background : backgrounds) {
        SCOPED_TRACE(testing::Message()
                     << background.red() << "," << background.green() << "," << background.blue());
        auto sw = place(std::make_shared<Switch>(Rect(100, 100, 0, 0)));
        window->setBackgroundColor(background);
        frame();
        tk::render::DrawList list;
        list.setScale(kScale);
        tk::Compositor::compose(window->layer(), list);
        // The size is the window's 390 by 844 points in pixels, so its factor of 2 has to stay
        // equal to kScale.
        auto renderer = tk::render::Renderer::makeSoftware(390 * 2, 844 * 2);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        auto pixels = renderer->readPixels();
        // Turns a point into the address of its four-byte pixel. In a row of 780 pixels, (50, 50)
        // becomes pixel (100, 100), at byte (100 * 780 + 100) * 4 = 312400.
        auto at = [&](double x, double y) {
            return pixels->rgba.data() +
                   (size_t(y * kScale) * pixels->width + size_t(x * kScale)) * 4;
        };
        // This point is up and left of the switch, so it shows bare background.
        const double ground = luminance(at(50, 50));
        // The track right of the thumb, along its middle, out past its end.
        double best = 1;
        for (double x = 100 + Switch::kHeight; x < 100 + Switch::kWidth + 2; x += 0.5) {
            double l = luminance(at(x, 100 + Switch::kHeight / 2));
            // The contrast ratio puts the lighter colour on top, so it is never below 1, where
            // best starts. To reach 1.5 a pixel on black needs a luminance of 0.025, and one on
            // white must fall to 0.65.
            best = std::max(best, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
        }
        EXPECT_GE(best, 1.5);
        // The fixture's window is shared by all the rounds, so the old switch must go before the
        // next is placed on the same spot.
        sw->removeFromSuperview();
    }
}
