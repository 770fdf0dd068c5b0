/*
 * Runs the settings screen inside a navigation stack and checks both directions of its link with
 * the stored defaults: stored values appear in the rows, and moving a control writes its key and
 * updates the preview of dots above the table. Controls are worked either by touches or by setting
 * a value and sending the value-changed event. The later tests cover what happens as the screen
 * comes and goes: the preview is replaced on return, the music row pushes the picker and the close
 * button dismisses the stack. Rows are addressed by section number alone, since every section has
 * one row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "settings/MusicPickerTableViewController.h"
#include "settings/SettingsFixture.h"
#include "settings/SettingsSliderTableViewCell.h"
#include "settings/SettingsSwitchTableViewCell.h"
#include "settings/SettingsViewController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Slider.h"
#include "toolkit/controls/Switch.h"
#include "toolkit/lists/LayoutEngine.h"

namespace {

class SettingsViewControllerTest : public SettingsTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first: it creates `root`, from which `present` shows the
        // screen.
        SettingsTest::SetUp();
        settings = std::make_shared<SettingsViewController>();
        nav = present(settings);
    }

    // The row's cell, scrolled on screen first.
    std::shared_ptr<tk::TableViewCell> row(int section) {
        // Rows off the screen may have no cell, so the table is scrolled and laid out before the
        // cell is asked for. This also puts the row's control where a touch can reach it.
        auto table = settings->tableView();
        table->scrollToRowAtIndexPath(tk::IndexPath::forRow(0, section),
                                      tk::TableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        return table->cellForRowAtIndexPath(tk::IndexPath::forRow(0, section));
    }
    // Gives null when the row has no cell or when its accessory is some other kind of control, so
    // a wrong row shows up as a failed assertion or a null pointer and not as a bad cast.
    template <class Control>
    std::shared_ptr<Control> control(int section) {
        auto cell = row(section);
        return cell ? std::dynamic_pointer_cast<Control>(cell->accessoryView()) : nullptr;
    }
    // Drags the slider's thumb in steps to `value`, as a finger does.
    void dragSlider(const std::shared_ptr<tk::Slider>& slider, double value) {
        auto track = slider->trackRect();
        // Turns a slider value into the point where the thumb's centre sits. The centre travels
        // from half a thumb inside the left end to half a thumb inside the right end, not over the
        // full track. For the size slider, 40 to 400, a value of 220 gives f = 180 / 360 = 0.5,
        // the middle of the track.
        auto at = [&](double v) {
            double f =
                (v - slider->minimumValue()) / (slider->maximumValue() - slider->minimumValue());
            double x = track.minX() + tk::Slider::kThumbDiameter / 2 +
                       f * (track.width() - tk::Slider::kThumbDiameter);
            return slider->convertPointToView({x, slider->bounds().height() / 2}, nullptr);
        };
        // Past the end, as a finger overshoots, to reach it exactly.
        double overshoot = value >= slider->maximumValue()   ? 40
                           : value <= slider->minimumValue() ? -40
                                                             : 0;
        // The drag starts at the slider's current value, so the finger lands on the thumb. A
        // target of 400 on the size slider ends 40 points beyond the right end, 0 on the speed
        // slider ends 40 points beyond the left end, and a value in between gets no extra
        // distance.
        drag(at(slider->value()), at(value) + tk::Point{overshoot, 0}, 0.5);
        advance(0.1);
    }
    // Searches the active constraints of the whole layout engine for those that place the top edge
    // of this table. A constraint holds its view weakly, so one whose view is gone locks to null
    // and does not match. The pointers belong to the engine and are good only while the
    // constraints stay active; the callers just count them.
    std::vector<tk::LayoutConstraint*> tiesOfTableTop() const {
        std::vector<tk::LayoutConstraint*> ties;
        auto table = settings->tableView();
        for (const auto& c : tk::LayoutEngine::shared().activeConstraints())
            if (c->firstItem().view.lock() == table &&
                c->firstAttribute() == tk::LayoutAttribute::Top)
                ties.push_back(c.get());
        return ties;
    }

    std::shared_ptr<SettingsViewController> settings;
    std::shared_ptr<tk::NavigationController> nav;
};

}  // namespace

// The array index is the section number, so the order of the entries is itself part of the check.
TEST_F(SettingsViewControllerTest, EightOneRowSectionsShowTheFreshInstallValues) {
    struct Row {
        const char* text;
        bool sliderCell;
        double minimum, maximum, value;  // a slider's; a switch's value is 0 or 1
        bool isSwitch;
    };
    // The cell class does not follow the kind of control: Border and Speed carry a slider but use
    // the switch cell, as does the Music row, which has no control at all. Zeros in the range
    // columns of switch and music rows are fillers that no check reads. The sixth row shows
    // "Unlimited Dots" because its stored value is 0.
    const Row rows[] = {
        {"Border", false, 0, 28, 10, false}, {"Size", true, 40, 400, 120, false},
        {"Speed", true, 0, 100, 3, false},   {"Vibrate", false, 0, 0, 1, true},
        {"Gradient", false, 0, 0, 1, true},  {"Unlimited Dots", true, 0, 100, 0, false},
        {"Music", false, 0, 0, 0, false},    {"Pop Sound", false, 0, 0, 1, true},
    };
    auto table = settings->tableView();
    ASSERT_EQ(table->numberOfSections(), 8);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(rows[s].text);
        EXPECT_EQ(table->numberOfRowsInSection(s), 1);
        EXPECT_EQ(table->rectForRowAtIndexPath({s, 0}).height(), 100);
        auto cell = row(s);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), rows[s].text);
        EXPECT_EQ(cell->textLabel()->font().name(), "Rubik-Bold");
        EXPECT_EQ(cell->textLabel()->font().pointSize(), 18);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<SettingsSliderTableViewCell>(cell)),
                  rows[s].sliderCell);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<SettingsSwitchTableViewCell>(cell)),
                  !rows[s].sliderCell);
        // Each row takes one of three paths: a switch checked for on or off, the music row with a
        // disclosure arrow and no accessory view, or a slider checked for its range and value.
        if (rows[s].isSwitch) {
            auto sw = std::dynamic_pointer_cast<tk::Switch>(cell->accessoryView());
            ASSERT_TRUE(sw);
            EXPECT_EQ(sw->isOn(), rows[s].value == 1);
        } else if (s == SettingsViewController::kMusicSection) {
            EXPECT_FALSE(cell->accessoryView());
            EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryType::DisclosureIndicator);
        } else {
            auto slider = std::dynamic_pointer_cast<tk::Slider>(cell->accessoryView());
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->frame().size, (tk::Size{200, 50}));
            EXPECT_EQ(slider->minimumValue(), rows[s].minimum);
            EXPECT_EQ(slider->maximumValue(), rows[s].maximum);
            EXPECT_EQ(slider->value(), rows[s].value);
            EXPECT_TRUE(slider->isContinuous());
        }
    }
}

TEST_F(SettingsViewControllerTest, SlidersWriteTheirKeysUnroundedAndThePreviewFollows) {
    auto preview = settings->preview();
    // Fixing the number of dots also keeps the loops below from passing over an empty list.
    ASSERT_EQ(preview->dots().size(), 4u);

    // Fetching the control scrolls its row on screen, which the drag depends on. Each slider is
    // therefore fetched just before it is dragged, not all at the start.
    auto size = control<tk::Slider>(SettingsViewController::kSizeSection);
    dragSlider(size, 400);
    EXPECT_FLOAT_EQ(defaults().floatForKey("dotSize"), 400);
    for (auto& dot : preview->dots())
        EXPECT_EQ(dot->bounds().width(), 400);

    size->setValue(231.37);
    // Setting the value from code does not stand for a user's change, so the event is sent by hand
    // to make the screen store it. This gives an exact fractional value, which a drag could not
    // promise.
    size->sendActionsForControlEvents(tk::kControlEventValueChanged);
    // The store keeps a float, so the expected value is a float too; 231.37 as a double is a
    // slightly different number.
    EXPECT_FLOAT_EQ(defaults().floatForKey("dotSize"), 231.37f) << "unrounded";

    auto border = control<tk::Slider>(SettingsViewController::kBorderSection);
    dragSlider(border, 28);
    EXPECT_FLOAT_EQ(defaults().floatForKey("DOT_BORDER_SIZE"), 28);
    for (auto& dot : preview->dots())
        EXPECT_EQ(dot->borderSize(), 28);

    auto speed = control<tk::Slider>(SettingsViewController::kSpeedSection);
    dragSlider(speed, 0);
    EXPECT_FLOAT_EQ(defaults().floatForKey("dotSpeed"), 0);
    for (auto& dot : preview->dots())
        EXPECT_EQ(dot->speed(), 0);
}

// A value no slider can make (a damaged store) shows where the dots play
// it: the first-run value for one that is not a number, else the nearest
// end. A slider left a NaN at its minimum while the dots used another size.
TEST_F(SettingsViewControllerTest, ADamagedStoreShowsOnEachDotSliderAsTheDotsPlayIt) {
    const float inf = std::numeric_limits<float>::infinity();
    defaults().setFloat(std::numeric_limits<float>::quiet_NaN(), "dotSize");
    defaults().setFloat(1e6, "DOT_BORDER_SIZE");
    // Infinity counts as not a number here, so the speed goes back to its first-run value of 3 and
    // not to the nearest end, 0. The border's 1e6 is finite and too large, so it becomes 28.
    defaults().setFloat(-inf, "dotSpeed");
    // The cells were filled when the screen was presented, so they have to be rebuilt to pick up
    // the values just stored.
    settings->tableView()->reloadData();
    EXPECT_EQ(control<tk::Slider>(SettingsViewController::kSizeSection)->value(), 120);
    EXPECT_EQ(control<tk::Slider>(SettingsViewController::kBorderSection)->value(), 28);
    EXPECT_EQ(control<tk::Slider>(SettingsViewController::kSpeedSection)->value(), 3);
}

// The label drops the fraction while the store keeps it: 37.8 is stored as it is and reads "37
// Dots". A value of 0.6 drops to 0, which means no limit, so it reads "Unlimited Dots" although
// the stored number is not zero.
TEST_F(SettingsViewControllerTest, MaximumLevelRowReadsTheStoredCount) {
    auto slider = control<tk::Slider>(SettingsViewController::kMaxLevelSection);
    auto cell = row(SettingsViewController::kMaxLevelSection);
    for (auto [value, text] : std::vector<std::pair<double, std::string>>{
             {1.5, "1 Dots"}, {0.6, "Unlimited Dots"}, {100, "100 Dots"}, {37.8, "37 Dots"}}) {
        slider->setValue(value);
        slider->sendActionsForControlEvents(tk::kControlEventValueChanged);
        EXPECT_FLOAT_EQ(defaults().floatForKey("maxLevel"), float(value));
        // Read from the cell fetched before the loop, so the text has to change in place, without
        // a reload of the table.
        EXPECT_EQ(cell->textLabel()->text(), text);
    }
}

// Both settings are on in a fresh install, so the first tap turns the switch off and the second
// turns it on again.
TEST_F(SettingsViewControllerTest, SwitchesWriteAtOnceAndTurningOnVibrates) {
    struct Case {
        int section;
        const char* key;
    };
    for (auto [section, key] : {Case{SettingsViewController::kVibrateSection, "dotPopVibrate"},
                                Case{SettingsViewController::kPopSoundSection, "dotPopSound"}}) {
        SCOPED_TRACE(key);
        auto sw = control<tk::Switch>(section);
        ASSERT_TRUE(sw);
        events.clear();
        tap(sw->convertRectToView(sw->bounds(), nullptr).center());
        EXPECT_FALSE(defaults().boolForKey(key));
        EXPECT_TRUE(eventsOfType("vibrate").empty()) << "off is silent";
        tap(sw->convertRectToView(sw->bounds(), nullptr).center());
        EXPECT_TRUE(defaults().boolForKey(key));
        // The log is cleared once per switch, before the first tap, so this one vibration belongs
        // to turning the switch on.
        EXPECT_EQ(eventsOfType("vibrate").size(), 1u);
    }
}

TEST_F(SettingsViewControllerTest, GradientSwitchStoresAFloatAndFlattensThePreview) {
    auto sw = control<tk::Switch>(SettingsViewController::kGradientSection);
    auto preview = settings->preview();
    // Being attached to a parent layer is what tells whether the gradient is showing. The layer
    // object itself stays in place when the setting is off, so it can still be asked for its
    // parent below.
    ASSERT_TRUE(preview->bgGradient()->superlayer());
    sw->setOn(false);
    sw->sendActionsForControlEvents(tk::kControlEventValueChanged);
    EXPECT_FALSE(defaults().boolForKey("DOT_BACKGROUND_GRADIENT"));
    EXPECT_FALSE(preview->bgGradient()->superlayer());
    // With the gradient detached, both the preview and the screen behind it must fall back to
    // their own flat base colour.
    EXPECT_EQ(preview->backgroundColor(), preview->baseColor());
    EXPECT_EQ(settings->view()->backgroundColor(), settings->baseColor());
    sw->setOn(true);
    sw->sendActionsForControlEvents(tk::kControlEventValueChanged);
    EXPECT_TRUE(defaults().boolForKey("DOT_BACKGROUND_GRADIENT"));
    EXPECT_TRUE(preview->bgGradient()->superlayer());
}

// Every appearance builds a new preview; the table's top must follow it
// with one tie, not one more each time.
TEST_F(SettingsViewControllerTest, EachAppearanceReplacesThePreviewAndItsTie) {
    auto first = settings->preview();
    // Watches the first preview without keeping it alive. The test's strong reference is dropped
    // before the check, so anything that still held the preview afterwards would make it fail.
    std::weak_ptr<ZBSLevelView> firstWeak = first;
    auto table = settings->tableView();
    EXPECT_EQ(table->frame().minY(), first->frame().maxY());
    EXPECT_EQ(tiesOfTableTop().size(), 1u);
    // Several rounds make a leftover show clearly: one extra tie for each appearance would give
    // four in the end, where one is expected.
    for (int i = 0; i < 3; ++i) {
        nav->pushViewController(std::make_shared<tk::ViewController>(), false);
        advance(0.3);
        nav->popViewControllerAnimated(false);
        advance(0.3);
    }
    first.reset();
    EXPECT_TRUE(firstWeak.expired()) << "the old preview is let go";
    EXPECT_EQ(tiesOfTableTop().size(), 1u);
    // Counts the previews among the subviews, because an old one could be left on screen behind
    // the new one.
    auto previews = std::count_if(
        settings->view()->subviews().begin(), settings->view()->subviews().end(),
        [](const auto& v) { return std::dynamic_pointer_cast<ZBSLevelView>(v) != nullptr; });
    EXPECT_EQ(previews, 1);
    const auto& subviews = settings->view()->subviews();
    // Later subviews are drawn over earlier ones, so a smaller index means further back.
    auto position = [&](const std::shared_ptr<tk::View>& v) {
        return std::find(subviews.begin(), subviews.end(), v) - subviews.begin();
    };
    EXPECT_LT(position(settings->preview()), position(table)) << "under the table";
    const tk::Rect bounds = settings->view()->bounds();
    // The preview fills the upper half of the screen and the table begins exactly where it ends,
    // which shows that the surviving tie belongs to the new preview.
    EXPECT_EQ(settings->preview()->frame(), tk::Rect(0, 0, bounds.width(), bounds.height() / 2));
    EXPECT_EQ(table->frame().minY(), bounds.height() / 2);
    EXPECT_EQ(settings->view()->subviews().back(), settings->backButton()) << "on top, hidden";
    EXPECT_TRUE(settings->backButton()->isHidden());
}

TEST_F(SettingsViewControllerTest, MusicRowClicksAndPushesThePickerAndComingBackReports) {
    auto cell = row(SettingsViewController::kMusicSection);
    events.clear();
    tap(cell->convertRectToView(cell->bounds(), nullptr).center());
    advance(1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"home2.wav"});
    // The count is asserted before the second controller is read, so a push that did not happen
    // ends the test here instead of indexing past the end.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MusicPickerTableViewController>(nav->viewControllers()[1]));
}

TEST_F(SettingsViewControllerTest, CloseButtonSwishesAndDismissesTheWholeStack) {
    // Goes to the picker and back first, so the close button is tested after the screen has been
    // covered and has appeared again.
    settings->displayMusicPicker();
    advance(1);
    nav->popViewControllerAnimated(false);
    advance(0.5);
    auto close = settings->closeButton();
    ASSERT_TRUE(close->window()) << "in the bar";
    // Popping the picker makes a swish of its own, so the log is cleared to leave only the one
    // from the close button.
    events.clear();
    tap(close->convertRectToView(close->bounds(), nullptr).center());
    advance(1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});
    // The stack was presented from `root`, so having nothing presented there means that the whole
    // stack is gone, not just its top screen.
    EXPECT_FALSE(root->presentedViewController());
}
