/*
 * Drives MusicManager, QGSoundEngine and the song picker through the stored defaults, and judges
 * the outcome by what the engine reports and by the log of sound and alert events. The engine, the
 * manager and the defaults are shared objects, so a step that depends on a given song or setting
 * puts it in place first. The log keeps growing until it is cleared, so the tests clear it just
 * before the step they measure. Work that the code defers or animates shows up after `advance`,
 * which is why some checks sit before that call and others after it.
 */
#include <gtest/gtest.h>

#include "settings/MusicPickerTableViewController.h"
#include "settings/SettingsFixture.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/NavigationBar.h"

namespace {

class MusicTest : public SettingsTest {
  protected:
    // The same shared manager whose catalogue SettingsTest::SetUp walks to write a sound file for
    // every song.
    MusicManager& music() { return MusicManager::shared(); }
    // Gives "" when the engine holds no music, so a test can check for silence with a plain string
    // comparison.
    std::string currentSong() const {
        auto& current = QGSoundEngine::shared().currentMusic();
        return current ? current->name() : "";
    }
};

}  // namespace

// The order matters beyond looks: the picker's second section lists the songs in it, so {1, 0} is
// Two Wooden Buttons and {1, 1} is City Lights in the picker test below. The file name, not the
// title, is what gets stored as the saved song.
TEST_F(MusicTest, CatalogueInPickerOrder) {
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& song : music().sounds()) {
        seen.emplace_back(song->title(), song->fileName());
        EXPECT_EQ(song->subTitle(), "");
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // template arguments and the braces.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"Two Wooden Buttons", "two-wooden-buttons.mp3"},
                        {"City Lights", "CityLights.mp3"},
                        {"Double Violin Selvane", "DoubleViolinSelvane.mp3"},
                        {"Tarrowind", "Tarrowind.mp3"},
                        {"The Calling", "TheCalling.mp3"},
                        {"The Discovery", "TheDiscovery.mp3"},
                        {"Beautiful Sunset", "BeautifulSunset.mp3"}}));
}

// The notice is put up on a later pass, so the second of waiting is needed before an empty log
// means that none is coming.
TEST_F(MusicTest, LaunchWithMusicOffIsSilentAndShowsNothing) {
    defaults().setBool(false, "playMusic");
    music().playMusicIfNeededInController(*root);
    advance(1);
    EXPECT_TRUE(soundEvents("music").empty());
    EXPECT_TRUE(eventsOfType("alert").empty());
}

// With no saved name the first song of the catalogue plays. The "kNoMusic" marker and a file name
// that is not in the catalogue both play nothing, yet the notice still appears in all four cases.
TEST_F(MusicTest, LaunchWithMusicOnPlaysTheSavedSongThenShowsTheNoticeOnce) {
    struct Case {
        std::optional<std::string> saved;
        std::string plays;  // empty: nothing
    };
    for (const auto& [saved, plays] :
         {Case{std::nullopt, "two-wooden-buttons.mp3"}, Case{"CityLights.mp3", "CityLights.mp3"},
          Case{"kNoMusic", ""}, Case{"Removed.mp3", ""}}) {
        SCOPED_TRACE(saved.value_or("(missing)"));
        // The engine, the defaults and the log carry over from one case to the next. A song left
        // playing would add its own fade to the events, and a notice flag left set would keep the
        // notice away.
        QGSoundEngine::shared().stopMusic(false);
        defaults().setBool(true, "playMusic");
        defaults().removeObjectForKey("ShowNewMusicAlert-v5.0.0");
        if (saved)
            defaults().setObject(*saved, "savedSongName");
        else
            defaults().removeObjectForKey("savedSongName");
        events.clear();

        music().playMusicIfNeededInController(*root);
        // Read before any time passes: the song has to start within the call itself, at volume 0,
        // and then fade up to 0.2.
        auto started = soundEvents("music");
        if (plays.empty()) {
            EXPECT_TRUE(started.empty());
        } else {
            ASSERT_GE(started.size(), 2u) << "playing before the notice is up";
            EXPECT_EQ(started[0]["file"], plays);
            EXPECT_EQ(started[0]["action"], "play");
            EXPECT_EQ(started[0]["volume"], 0);
            EXPECT_EQ(started[0]["looping"], true);
            EXPECT_EQ(started[1]["action"], "fade");
            EXPECT_EQ(started[1]["volume"], 0.2);
        }
        EXPECT_TRUE(eventsOfType("alert").empty()) << "handed to a later pass";
        EXPECT_FALSE(defaults().boolForKey("ShowNewMusicAlert-v5.0.0"));
        // A short step is enough to run the deferred presentation. The flag is checked only after
        // the longer wait below, because it is stored once the alert is up and not when it is
        // requested.
        advance(0.1);
        auto alerts = eventsOfType("alert");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]["title"], "New Music!");
        EXPECT_EQ(alerts[0]["message"],
                  "Looks like you have music turned on!  This update includes some great new "
                  "tunes. Check out the Setting screen to select different songs");
        EXPECT_EQ(alerts[0]["actions"], nlohmann::json::array({"Okay"}));
        advance(1);
        EXPECT_TRUE(defaults().boolForKey("ShowNewMusicAlert-v5.0.0")) << "set once it is up";

        auto alert = dynamic_cast<tk::AlertController*>(root->presentedViewController());
        ASSERT_TRUE(alert);
        // Tapping the real button takes the alert down, so that `root` is free to present again.
        // Otherwise a second notice could be missing just because the first was still in the way.
        auto okay = alert->actionButtons().at(0);
        tap(okay->convertRectToView(okay->bounds(), nullptr).center());
        advance(1);
        music().playMusicIfNeededInController(*root);
        advance(1);
        // The log was last cleared before the first call, so a count of one covers both calls.
        EXPECT_EQ(eventsOfType("alert").size(), 1u) << "never again";
    }
}

TEST_F(MusicTest, NoticeThatNeverGetsOnScreenIsTriedAgain) {
    defaults().setBool(true, "playMusic");
    {
        auto gone = std::make_shared<tk::ViewController>();
        // The test's own reference to the controller ends with this block, before `advance` runs
        // the deferred pass. The notice then has no screen to appear on, and its flag must stay
        // unset so that a later launch can show it.
        music().playMusicIfNeededInController(*gone);
    }
    advance(1);
    EXPECT_TRUE(eventsOfType("alert").empty());
    EXPECT_FALSE(defaults().boolForKey("ShowNewMusicAlert-v5.0.0"));
    EXPECT_EQ(currentSong(), "two-wooden-buttons.mp3") << "the music starts regardless";
}

// Section 0 holds the single No Music row and section 1 the seven songs. A braced index path gives
// the section first, then the row.
TEST_F(MusicTest, PickerRowsChooseASongOrNoneAndStoreBoth) {
    auto picker = std::make_shared<MusicPickerTableViewController>();
    auto nav = present(picker);
    auto table = picker->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    ASSERT_EQ(table->numberOfRowsInSection(1), 7);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "No Music");
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->textLabel()->text(), "Two Wooden Buttons");
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->accessoryType(),
              tk::TableViewCellAccessoryType::None);
    EXPECT_EQ(nav->navigationBar().tintColor(), tk::Color::white());
    EXPECT_TRUE(picker->backButton()->isHidden());

    // Scrolls the row into view and lays the table out before measuring it, since the tap goes to
    // a point on the screen. Clearing the log just before the tap leaves later checks with the
    // events of this choice alone.
    auto choose = [&](tk::IndexPath ip) {
        table->scrollToRowAtIndexPath(ip, tk::TableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        auto r = table->convertRectToView(table->rectForRowAtIndexPath(ip), nullptr);
        events.clear();
        tap(r.center());
    };

    // A song has to be playing already for the next choice to be a cross-fade.
    choose({1, 0});
    EXPECT_EQ(currentSong(), "two-wooden-buttons.mp3");
    advance(0.5);
    choose({1, 1});  // City Lights: a cross-fade over one second
    EXPECT_EQ(defaults().stringForKey("savedSongName"), "CityLights.mp3");
    EXPECT_TRUE(defaults().boolForKey("playMusic"));
    // Taken before time advances: the old song is told to fade to 0, then the new one starts and
    // fades up to 0.2, which makes three events.
    auto crossFade = soundEvents("music");
    ASSERT_EQ(crossFade.size(), 3u);
    EXPECT_EQ(crossFade[0]["file"], "two-wooden-buttons.mp3");
    EXPECT_EQ(crossFade[0]["action"], "fade");
    EXPECT_EQ(crossFade[0]["volume"], 0);
    EXPECT_EQ(crossFade[1]["file"], "CityLights.mp3");
    EXPECT_EQ(crossFade[1]["action"], "play");
    EXPECT_EQ(crossFade[2]["action"], "fade");
    EXPECT_EQ(crossFade[2]["volume"], 0.2);
    advance(1.1);
    auto ended = soundEvents("music");
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended.back()["file"], "two-wooden-buttons.mp3");
    EXPECT_EQ(ended.back()["action"], "stop") << "the old song stops after one second";
    // This list is not limited to the music mixer, so it holds the row's click as well as the new
    // song, in that order.
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"home2.wav", "CityLights.mp3"}));

    choose({1, 1});  // the same song again changes nothing audible
    advance(1);
    EXPECT_TRUE(soundEvents("music").empty());

    choose({0, 0});
    EXPECT_EQ(defaults().stringForKey("savedSongName"), "kNoMusic");
    EXPECT_FALSE(defaults().boolForKey("playMusic"));
    auto fade = soundEvents("music");
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0]["action"], "fade");
    EXPECT_EQ(fade[0]["volume"], 0);
    // The engine reports no music right after the tap, without waiting for the fade to end.
    EXPECT_FALSE(QGSoundEngine::shared().isPlayingMusic());
}

// Being covered by another screen and being popped both take the picker off the screen, but only
// the pop may swish. The log is cleared once, before the cover, so the single swish at the end
// accounts for the whole sequence.
TEST_F(MusicTest, PickerSwishesOnlyWhenLeftByItsBackItem) {
    auto nav = present(std::make_shared<tk::ViewController>());
    auto picker = std::make_shared<MusicPickerTableViewController>();
    nav->pushViewController(picker, false);
    advance(0.5);
    events.clear();
    nav->pushViewController(std::make_shared<tk::ViewController>(), false);
    advance(0.5);
    EXPECT_TRUE(soundsPlayed().empty()) << "covered: silent";
    nav->popViewControllerAnimated(false);
    advance(0.5);
    nav->popViewControllerAnimated(true);
    advance(1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});
}

// A song is saved in both halves, so the playMusic flag alone decides whether the notification
// starts it.
TEST_F(MusicTest, TheSavedSongPlaysAgainWhenAnAudioOutputReturns) {
    QGSoundEngine::shared().stopMusic(false);
    defaults().setObject("Tarrowind.mp3", "savedSongName");
    defaults().setBool(false, "playMusic");
    tk::NotificationCenter::defaultCenter().post(tk::kAudioOutputDidReturnNotification);
    advance(0.1);
    EXPECT_EQ(currentSong(), "") << "music off stays off";

    defaults().setBool(true, "playMusic");
    tk::NotificationCenter::defaultCenter().post(tk::kAudioOutputDidReturnNotification);
    advance(0.1);
    EXPECT_EQ(currentSong(), "Tarrowind.mp3");
    QGSoundEngine::shared().stopMusic(false);
}
