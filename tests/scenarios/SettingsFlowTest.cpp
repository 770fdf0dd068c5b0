// The settings screen and the music picker, reached as a parent does: the
// home screen's menu button, the parental gate, the parents' menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios/TreeGeometry.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::at;
using zimble::testing::Box;
using zimble::testing::box;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::nodeWithText;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;
using zimble::testing::textOf;

namespace {

// Positions and the gate's direction are read in one run and used in another, which works only if
// both use this seed.
constexpr uint64_t kSeed = 7;
constexpr double kThumb = 28;  // the slider's thumb diameter

// The settings rows of a tree: label text, cell class and the accessory
// control (Slider, Switch or none), top to bottom.
struct SettingsRow {
    // The class of the cell does not determine its control: the Border row is a switch cell with a
    // slider in it. Both are therefore recorded, and control stays empty when neither kind is
    // found.
    std::string text, cell, control;
    Box frame, controlFrame;
};

std::vector<SettingsRow> settingsRows(const json& tree) {
    std::vector<SettingsRow> rows;
    // The search goes class by class, which groups the rows by class; the sort by y at the end
    // restores the order on screen.
    for (const char* cls : {"SettingsSwitchTableViewCell", "SettingsSliderTableViewCell"}) {
        for (const json* cell : findNodes(tree, cls)) {
            SettingsRow row{"", cls, "", box(*cell), {}};
            if (const json* label = findNode(*cell, "Label"))
                row.text = textOf(*label);
            // Both kinds are tried, and if a cell held both, the Switch would replace the Slider.
            for (const char* control : {"Slider", "Switch"})
                if (const json* c = findNode(*cell, control)) {
                    row.control = control;
                    row.controlFrame = box(*c);
                }
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.frame.y < b.frame.y; });
    return rows;
}

// The result points into the vector passed in, so callers keep that vector in a local variable for
// as long as they use the row. Null means that no row has the text.
const SettingsRow* rowNamed(const std::vector<SettingsRow>& rows, const std::string& text) {
    for (const auto& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

// A drag of the slider's thumb from `value` out past the end of its track
// at `toRight` (or the other end), as a finger overshoots.
std::string dragThumbToEnd(const SettingsRow& row, double minimum, double maximum, double value,
                           bool toRight) {
    const Box& s = row.controlFrame;
    // The thumb's centre travels from half a thumb inside the left edge to half a thumb inside the
    // right one, a way of w - 28. For x = 100, w = 228 and the value 3 in 0 to 100, it sits at 100
    // + 14 + 0.03 * 200 = 120. A wrong current value would make the drag start beside the thumb.
    double x = s.x + kThumb / 2 + (value - minimum) / (maximum - minimum) * (s.w - kThumb);
    // The finger ends 30 points outside the control, so the slider has to stop at its limit, and
    // the tests can compare with the exact minimum or maximum.
    return "drag " + at(x, s.cy()) + " " + at(toRight ? s.x + s.w + 30 : s.x - 30, s.cy()) +
           " 0.5\nwait 0.2\n";
}

// Opens the settings screen from a fresh launch. The gate's direction is
// random: a first run with the same seed reads it.
class SettingsFlow : public ::testing::Test {
  protected:
    // Builds open_ in two stages, each needing the one before: the first run gives the direction,
    // the second swipes it and finds the settings row in the menu. A fatal failure here keeps the
    // test body from running.
    void SetUp() override {
        Scenario probe;
        probe.seed(kSeed);
        auto r = probe.run("wait 1.5\ntap 340 53\nwait 0.4\ntree\n");
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        const std::string text = r.gateInstruction();
        ASSERT_FALSE(text.empty());
        // Skips the six characters of "Swipe " and stops at the line break: in "Swipe up\n..." the
        // break is at 8, which leaves two characters, "up".
        const std::string direction = text.substr(6, text.find('\n') - 6);
        open_ = "wait 1.5\ntap 340 53\nwait 0.4\nswipe " + direction + " 2\nwait 1.5\n";
        Scenario menu;
        menu.seed(kSeed);
        r = menu.run(open_ + "tree\n");
        // Kept in a local variable because row is used after the call that produced the tree.
        json tree = r.lastTree().value_or(json::object());
        const json* row = nodeWithText(tree, "Zimble Settings");
        ASSERT_NE(row, nullptr) << "the parents' menu";
        // From here on open_ leads all the way to the settings screen, so the tests add only what
        // they do there.
        open_ += "tap " + at(box(*row).cx(), box(*row).cy()) + "\nwait 1.5\n";
    }

    // Runs `commands` on the settings screen of a fresh install.
    ScenarioResult onSettings(const std::string& commands) {
        // A new Scenario per call means that a value written by one script is not there for the
        // next. The tests rely on this when they start each drag from the slider's initial value.
        Scenario s;
        s.seed(kSeed);
        auto r = s.run(open_ + commands);
        EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
        return r;
    }
    // The rows below the first four: the table scrolled to its end.
    static constexpr const char* kScrollDown = "drag 60 820 60 420 1.2\nwait 1\n";

    // A key that was not read and a key that read as null both give nullopt. Comparing that with a
    // number is false, so a missing value fails the check without being dereferenced.
    static std::optional<double> value(const ScenarioResult& r, const std::string& key) {
        auto v = r.lastValue(key);
        if (!v || v->is_null())
            return std::nullopt;
        return v->get<double>();
    }

    std::string open_;
};

// Keeps the order of the events, which the music test compares one by one, and leaves out the
// sounds of other mixers.
std::vector<json> musicEvents(const ScenarioResult& r) {
    std::vector<json> out;
    for (const auto& e : r.eventsOfType("sound"))
        if (e.value("mixer", "") == "music")
            out.push_back(e);
    return out;
}

}  // namespace

TEST_F(SettingsFlow, EightRowsInOrderShowTheFreshInstallValues) {
    auto r = onSettings(std::string("tree\n") + kScrollDown + "tree\n");
    auto screen = r.lastScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ((*screen)["presented"],
              json::array({"MenuViewController", "SettingsViewController"}));
    auto trees = r.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 2u);
    // The map finds a row by its text but sorts by key, so the order on screen is kept in a vector
    // beside it. The first sighting wins: a row visible in both trees keeps its frame from before
    // the scroll.
    std::map<std::string, SettingsRow> seen;
    std::vector<std::string> order;
    for (const auto& tree : trees)
        for (const auto& row : settingsRows(tree["root"]))
            if (!seen.count(row.text)) {
                seen[row.text] = row;
                order.push_back(row.text);
            }
    EXPECT_EQ(order, (std::vector<std::string>{"Border", "Size", "Speed", "Vibrate", "Gradient",
                                               "Unlimited Dots", "Music", "Pop Sound"}));
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"Border", {"SettingsSwitchTableViewCell", "Slider"}},
        {"Size", {"SettingsSliderTableViewCell", "Slider"}},
        {"Speed", {"SettingsSliderTableViewCell", "Slider"}},
        {"Vibrate", {"SettingsSwitchTableViewCell", "Switch"}},
        {"Gradient", {"SettingsSwitchTableViewCell", "Switch"}},
        {"Unlimited Dots", {"SettingsSliderTableViewCell", "Slider"}},
        {"Music", {"SettingsSwitchTableViewCell", ""}},
        {"Pop Sound", {"SettingsSwitchTableViewCell", "Switch"}},
    };
    for (const auto& [text, kinds] : expected) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(seen.count(text));
        EXPECT_EQ(seen[text].cell, kinds.first);
        // The empty string expected for Music means that the row has neither a slider nor a
        // switch; the music tests tap the row itself.
        EXPECT_EQ(seen[text].control, kinds.second);
        EXPECT_EQ(seen[text].frame.h, 100);
    }
    // Four dots drift in the upper half, above the table.
    auto* preview = findNode(trees[0]["root"], "ZBSLevelView");
    std::vector<const json*> levels = findNodes(trees[0]["root"], "ZBSLevelView");
    ASSERT_FALSE(levels.empty());
    // The tree can hold more than one such view, and the last one found is taken as the preview.
    preview = levels.back();
    EXPECT_EQ(findNodes(*preview, "PopDot").size(), 4u);
    // This comparison needs the Border frame from the unscrolled tree, the same tree the preview
    // comes from.
    EXPECT_LE(box(*preview).y + box(*preview).h, seen["Border"].frame.y);
}

TEST_F(SettingsFlow, SlidersDraggedEndToEndWriteTheirKeysAndThePreviewFollows) {
    // The rows are measured once and used by all the runs below, since each run opens the same
    // screen from the same fresh state.
    auto first = onSettings("tree\n");
    auto rows = settingsRows(first.lastTree().value_or(json::object()));
    const SettingsRow* border = rowNamed(rows, "Border");
    const SettingsRow* size = rowNamed(rows, "Size");
    const SettingsRow* speed = rowNamed(rows, "Speed");
    ASSERT_TRUE(border && size && speed);

    struct Slide {
        const SettingsRow* row;
        const char* key;
        double minimum, maximum, initial;
    };
    // The last number of each entry is the value of a fresh install, from which the first drag
    // must start. For the second drag the thumb is already at the maximum, so that is passed as
    // the current value.
    for (const auto& [row, key, minimum, maximum, initial] :
         {Slide{border, "DOT_BORDER_SIZE", 0, 28, 10}, Slide{size, "dotSize", 40, 400, 120},
          Slide{speed, "dotSpeed", 0, 100, 3}}) {
        SCOPED_TRACE(key);
        std::string k = key;
        auto r = onSettings(
            dragThumbToEnd(*row, minimum, maximum, initial, true) + "get " + k + " float\ntree\n" +
            dragThumbToEnd(*row, minimum, maximum, maximum, false) + "get " + k + " float\n");
        auto values = r.eventsOfType("value");
        // One value is read after each drag: the first at the maximum end, the second at the
        // minimum end.
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0]["value"], maximum);
        EXPECT_EQ(values[1]["value"], minimum);
        if (k == "dotSize") {
            // The only tree command stands between the two drags, so this tree shows the dots at
            // the maximum of 400, although the run ends with the size at 40.
            json tree = r.lastTree().value_or(json::object());
            auto levels = findNodes(tree, "ZBSLevelView");
            ASSERT_FALSE(levels.empty());
            for (const auto* dot : findNodes(*levels.back(), "PopDot"))
                EXPECT_NEAR(box(*dot).w, 400, 0.5) << "the preview's dots follow";
        }
    }

    // Let go between two whole numbers: the value is stored as it is.
    const Box& s = size->controlFrame;
    // The fresh size of 120 lies (120 - 40) / 360, about 0.22, of the way along the range from 40
    // to 400. The drag then moves 37 points, a distance chosen to end between two whole numbers;
    // one that landed on a whole number would fail the last check even with unrounded storage.
    double from = s.x + kThumb / 2 + (120.0 - 40) / 360 * (s.w - kThumb);
    auto r = onSettings("drag " + at(from, s.cy()) + " " + at(from + 37, s.cy()) +
                        " 0.5\nwait 0.2\nget dotSize float\n");
    auto stored = value(r, "dotSize");
    ASSERT_TRUE(stored);
    // Shows that the drag took hold of the thumb; without this, the check for a fraction would say
    // nothing about a slider that never moved.
    EXPECT_GT(*stored, 120);
    EXPECT_NE(*stored, std::round(*stored)) << "unrounded";
}

TEST_F(SettingsFlow, MaximumLevelRowNamesItsCount) {
    // The row is measured after the scroll, so each script that uses its position has to scroll in
    // the same way first.
    auto scrolled = onSettings(std::string(kScrollDown) + "tree\n");
    auto rows = settingsRows(scrolled.lastTree().value_or(json::object()));
    const SettingsRow* level = rowNamed(rows, "Unlimited Dots");
    ASSERT_TRUE(level);
    auto r = onSettings(std::string(kScrollDown) + dragThumbToEnd(*level, 0, 100, 0, true) +
                        "get maxLevel float\ntree\n");
    EXPECT_EQ(value(r, "maxLevel"), 100);
    EXPECT_TRUE(nodeWithText(*r.lastTree(), "100 Dots"));
    // A short drag: the text is the stored value truncated, "%ld Dots".
    const Box& s = level->controlFrame;
    double x0 = s.x + kThumb / 2;
    // Nine points from the left end give a small value that is neither limit. The number itself
    // depends on the slider's width, so the test reads it back instead of assuming it.
    r = onSettings(std::string(kScrollDown) + "drag " + at(x0, s.cy()) + " " + at(x0 + 9, s.cy()) +
                   " 0.4\nwait 0.2\nget maxLevel float\ntree\n");
    auto stored = value(r, "maxLevel");
    ASSERT_TRUE(stored);
    // At the fresh value of 0 the row reads "Unlimited Dots" and not a count, so the text below
    // can be expected only from 1 upwards.
    ASSERT_GE(*stored, 1);
    // The cast to long cuts off the fraction as the row does: 7.8 must show as "7 Dots", where
    // rounding would give 8.
    EXPECT_TRUE(nodeWithText(*r.lastTree(), std::to_string(long(*stored)) + " Dots"));
}

TEST_F(SettingsFlow, SwitchesWriteAtOnceAndSwitchingOnVibrates) {
    auto scrolled = onSettings(std::string("tree\n") + kScrollDown + "tree\n");
    auto trees = scrolled.eventsOfType("tree");
    const SettingsRow* vibrate = nullptr;
    // Both vectors stay in scope for the whole test, because the three row pointers point into
    // them.
    auto top = settingsRows(trees[0]["root"]);
    auto bottom = settingsRows(trees[1]["root"]);
    vibrate = rowNamed(top, "Vibrate");
    const SettingsRow* pop = rowNamed(bottom, "Pop Sound");
    const SettingsRow* gradient = rowNamed(bottom, "Gradient");
    ASSERT_TRUE(vibrate && pop && gradient);
    // Vibrate is tapped without scrolling, so its switch must lie fully above the bottom edge; the
    // other two switches are measured and tapped after the scroll.
    ASSERT_LT(vibrate->controlFrame.y + vibrate->controlFrame.h, 844) << "on screen";

    auto tapAt = [](const SettingsRow* row) {
        return "tap " + at(row->controlFrame.cx(), row->controlFrame.cy()) + "\nwait 0.4\n";
    };
    // The switch starts on, so the first tap turns it off and the second turns it on again.
    // Reading the key after each tap shows that the change is written while the screen is still
    // open.
    auto r = onSettings(tapAt(vibrate) + "get dotPopVibrate bool\n" + tapAt(vibrate) +
                        "get dotPopVibrate bool\n");
    auto values = r.eventsOfType("value");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]["value"], false);
    EXPECT_EQ(values[1]["value"], true);
    auto vibrations = r.eventsOfType("vibrate");
    ASSERT_EQ(vibrations.size(), 1u) << "only switching on vibrates";
    // The vibration comes after the first reading of the key, so it belongs to the second tap, the
    // one that switches on.
    EXPECT_GT(vibrations[0]["t"].get<double>(), values[0]["t"].get<double>());

    // Each switch goes off and on again, which gives four readings: two booleans for the sound,
    // then two floats for the gradient.
    r = onSettings(std::string(kScrollDown) + tapAt(pop) + "get dotPopSound bool\n" + tapAt(pop) +
                   "get dotPopSound bool\n" + tapAt(gradient) +
                   "get DOT_BACKGROUND_GRADIENT float\n" + tapAt(gradient) +
                   "get DOT_BACKGROUND_GRADIENT float\n");
    values = r.eventsOfType("value");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0]["value"], false);
    EXPECT_EQ(values[1]["value"], true);
    EXPECT_EQ(values[2]["value"], 0.0) << "stored as the float 0";
    EXPECT_EQ(values[3]["value"], 1.0);
    // The four taps of this run give one vibration in total.
    EXPECT_EQ(r.eventsOfType("vibrate").size(), 1u);
}

TEST_F(SettingsFlow, MusicPickerFadesSongsInAndOutAndStoresTheChoice) {
    auto scrolled = onSettings(std::string(kScrollDown) + "tree\n");
    auto rows = settingsRows(scrolled.lastTree().value_or(json::object()));
    const SettingsRow* music = rowNamed(rows, "Music");
    ASSERT_TRUE(music);
    // The tap goes to the middle of the row because the Music row has no control of its own to aim
    // at.
    std::string openPicker =
        std::string(kScrollDown) + "tap " + at(music->frame.cx(), music->frame.cy()) + "\nwait 1\n";
    auto picker = onSettings(openPicker + "tree\n");
    ASSERT_TRUE(picker.lastScreen());
    EXPECT_EQ((*picker.lastScreen())["presented"].back(), "MusicPickerTableViewController");
    ASSERT_TRUE(picker.lastTree());
    json pickerTree = *picker.lastTree();
    // Returns the tap without a wait, so each use below sets its own pause. The text must be in
    // the picker as it first opens, since that is the tree it searches.
    auto centre = [&](const std::string& text) {
        const json* node = nodeWithText(pickerTree, text);
        EXPECT_TRUE(node) << text;
        return node ? "tap " + at(box(*node).cx(), box(*node).cy()) + "\n" : std::string();
    };
    for (const char* title : {"No Music", "Two Wooden Buttons", "City Lights"})
        EXPECT_TRUE(nodeWithText(pickerTree, title)) << title;

    // The pauses of 1.5 seconds are longer than the one-second fade, so a song has stopped before
    // the next row is tapped. With shorter ones the events of two changes would mix and the
    // expected order would no longer hold.
    auto r = onSettings(openPicker + centre("City Lights") +
                        "wait 1.5\nget savedSongName string\nget playMusic bool\n" +
                        centre("Two Wooden Buttons") + "wait 1.5\n" + centre("No Music") +
                        "wait 1.5\nget savedSongName string\nget playMusic bool\n");
    auto events = musicEvents(r);
    auto values = r.eventsOfType("value");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0]["value"], "CityLights.mp3");
    EXPECT_EQ(values[1]["value"], true);
    // Choosing no music stores this marker as the song's name and also turns playMusic off; both
    // keys change together.
    EXPECT_EQ(values[2]["value"], "kNoMusic");
    EXPECT_EQ(values[3]["value"], false);

    // play City Lights · fade it in · fade it out, play the other, fade that
    // in · City Lights stops a second later · fade out · stop.
    std::vector<std::string> seen;
    // Each event becomes one line of text, with the volume in rounded tenths so that small float
    // errors do not matter: 0.2 is written as 2. An event without a volume counts as 0.
    for (const auto& e : events)
        seen.push_back(e.value("file", "") + " " + e.value("action", "") + " " +
                       std::to_string(std::lround(e.value("volume", 0.0) * 10)));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "CityLights.mp3 play 0", "CityLights.mp3 fade 2", "CityLights.mp3 fade 0",
                        "two-wooden-buttons.mp3 play 0", "two-wooden-buttons.mp3 fade 2",
                        "CityLights.mp3 stop 0", "two-wooden-buttons.mp3 fade 0",
                        "two-wooden-buttons.mp3 stop 0"}));
    // A failed EXPECT does not end the test, so the count is checked again before events 5 to 7
    // are read.
    if (events.size() == 8) {
        // Event 2 begins the fade-out of City Lights and event 5 stops it; events 6 and 7 are the
        // same pair for the other song.
        EXPECT_NEAR(events[5]["t"].get<double>() - events[2]["t"].get<double>(), 1.0, 0.05)
            << "the cross-fade takes one second";
        EXPECT_NEAR(events[7]["t"].get<double>() - events[6]["t"].get<double>(), 1.0, 0.05);
    }
    // Rows click; the choice itself makes no effect sound.
    for (const auto& e : r.eventsOfType("sound")) {
        // Looks only at effects from the first song's start onwards, which leaves out the sounds
        // made on the way to the picker. The margin of 0.01 keeps the click of the tap that
        // started the song.
        if (e.value("mixer", "") == "effects" && e.value("action", "") == "play" &&
            e["t"].get<double>() > events[0]["t"].get<double>() - 0.01) {
            EXPECT_EQ(e.value("file", ""), "home2.wav");
        }
    }
}

TEST_F(SettingsFlow, RelaunchWithMusicOnPlaysTheSavedSongAndTheNoticeOnce) {
    auto scrolled = onSettings(std::string(kScrollDown) + "tree\n");
    auto rows = settingsRows(scrolled.lastTree().value_or(json::object()));
    const SettingsRow* music = rowNamed(rows, "Music");
    ASSERT_TRUE(music);
    std::string openPicker =
        std::string(kScrollDown) + "tap " + at(music->frame.cx(), music->frame.cy()) + "\nwait 1\n";
    auto picker = onSettings(openPicker + "tree\n");
    json pickerTree = picker.lastTree().value_or(json::object());
    const json* calling = nodeWithText(pickerTree, "The Calling");
    ASSERT_TRUE(calling);

    // The launches have to share one Scenario, because the saved song and the record that the
    // notice was shown must survive from one to the next.
    Scenario s;
    s.seed(kSeed);
    // The commands in open_ and openPicker steer only the first launch; after each relaunch the
    // script just waits for what the app does by itself.
    auto r = s.run(open_ + openPicker + "tap " + at(box(*calling).cx(), box(*calling).cy()) +
                   "\nwait 1.5\nrelaunch\nwait 2\nrelaunch\nwait 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto alerts = r.eventsOfType("alert");
    // There are two relaunches with music on, so a notice shown at each of them would make two
    // alerts.
    ASSERT_EQ(alerts.size(), 1u) << "the notice once only";
    EXPECT_EQ(alerts[0]["title"], "New Music!");
    EXPECT_EQ(alerts[0]["message"],
              "Looks like you have music turned on!  This update includes some great new tunes. "
              "Check out the Setting screen to select different songs");
    EXPECT_EQ(alerts[0]["actions"], json::array({"Okay"}));
    int launchesPlaying = 0;
    for (const auto& e : musicEvents(r))
        if (e.value("action", "") == "play") {
            EXPECT_EQ(e.value("file", ""), "TheCalling.mp3");
            ++launchesPlaying;
        }
    // One play when the row is tapped and one for each of the two relaunches make three.
    EXPECT_EQ(launchesPlaying, 3) << "the choice, then each launch";
}
