/*
 * Drives the parents' menu through its rows, alerts and links and checks what reaches the user or
 * the system. The fixture copies the app's resources into a test folder and installs a fake
 * desktop whose abilities can be switched. A test calls present(), selects a row through the
 * table's delegate method and answers alerts with touches on their buttons. Results are read from
 * recorded events, which pile up from present() on unless a test clears them, so counts run on
 * within a test. A changed configuration has to be written before present().
 */
#include "Shared/MenuViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shared/SettingsTableViewCell.h"
#include "VexaKit/Sources/VexaKit/WebViewController.h"
#include "app/AppFixture.h"
#include "toolkit/controls/ActivityViewController.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

namespace {

namespace fs = std::filesystem;
using tk::IndexPath;

// A desktop with two switches, both off at first, so a test that sets neither runs on a machine
// that can neither mail nor share. The switches may also be flipped while the menu is up, as the
// mail test does between two selections.
class MailDesktop : public tk::SystemServices {
  public:
    // Claims a handler for mailto alone; other schemes are refused even with canSendMail on.
    bool hasHandlerForScheme(const std::string& scheme) override {
        return scheme == "mailto" && canSendMail;
    }
    // The result tells the caller whether the system took the share. On false nothing is recorded,
    // and the app is left to show a sheet of its own.
    bool share(const std::string& text, const std::string& url) override {
        if (hasShareSheet)
            shared.push_back({text, url});
        return hasShareSheet;
    }
    bool canSendMail = false;
    bool hasShareSheet = false;
    std::vector<std::pair<std::string, std::string>> shared;
};

// The menu presented over a plain screen, as the home screen presents it,
// with the app's configuration, strings and colours.
class MenuTest : public AppTest {
  protected:
    // The base set-up comes first because the copies go into its folder, sounds.path(). The files
    // must be in place before present(), since the menu takes its rows and colours from them.
    void SetUp() override {
        AppTest::SetUp();
        const fs::path source = fs::path(ZIMBLE_SOURCE_DIR) / "resources";
        // Without options copy_file throws if the target exists, so the folder must not hold these
        // files yet.
        for (const char* file : {"Configuration.json", "Info.json", "colors.json"})
            fs::copy_file(source / file, fs::path(sounds.path()) / file);
        fs::copy(source / "icons", fs::path(sounds.path()) / "icons", fs::copy_options::recursive);
        // The fixture keeps its own pointer to the same object, so a test can flip the switches
        // and read `shared` afterwards.
        tk::SystemServices::setShared(desktop);
        root = std::make_shared<tk::ViewController>();
        window->setRootViewController(root);
        frame();
    }
    // The fixture's references to the screens go first, while the base class has not yet been torn
    // down.
    void TearDown() override {
        menu.reset();
        root.reset();
        AppTest::TearDown();
    }

    // The menu sits in a navigation controller, so it is that controller, not the menu, that root
    // presents. The events of the opening are dropped, so a test sees what its own steps cause.
    void present() {
        menu = std::make_shared<MenuViewController>();
        root->presentViewController(std::make_shared<tk::NavigationController>(menu), false);
        frame();
        events.clear();
    }
    tk::TableView& table() { return *menu->tableView(); }
    // Asks the data source for the cell directly, which also works for rows scrolled out of view.
    // The cell need not be the one on screen, and the result is null if it is of another class.
    std::shared_ptr<SettingsTableViewCell> row(int section, int row) {
        return std::dynamic_pointer_cast<SettingsTableViewCell>(
            menu->tableViewCellForRowAtIndexPath(table(), IndexPath::forRow(row, section)));
    }
    // Calls the delegate method itself instead of touching the row, so the row need not be
    // visible. The half second lets whatever it presents come to rest before a button is tapped.
    void select(int section, int row) {
        menu->tableViewDidSelectRowAtIndexPath(table(), IndexPath::forRow(row, section));
        advance(0.5);
    }
    // The screen presented over the menu, if any.
    tk::ViewController* overMenu() const { return menu->presentedViewController(); }
    // Null both when nothing is presented and when the presented screen is not an alert.
    tk::AlertController* alert() const { return dynamic_cast<tk::AlertController*>(overMenu()); }
    // Presses the button with this title by a touch at its centre, converted to window
    // coordinates, so the alert must be on top and at rest. A failed ASSERT or a FAIL in here ends
    // this helper only; the calling test goes on.
    void choose(const std::string& title) {
        auto* shown = alert();
        ASSERT_TRUE(shown);
        for (auto& button : shown->actionButtons())
            if (button->currentTitle() == title) {
                tap(button->convertPointToView(button->bounds().center(), nullptr));
                // Long enough for an alert the action presents to settle.
                advance(1);
                // The tap can dismiss the alert and with it the buttons the loop walks over, so
                // the loop must not go on.
                return;
            }
        FAIL() << "no action " << title;
    }
    // Lists the links in the order they were opened, counted from the last events.clear().
    std::vector<std::string> openedURLs() const {
        std::vector<std::string> out;
        for (auto& e : eventsOfType("open-url"))
            out.push_back(e["url"]);
        return out;
    }

    std::shared_ptr<MailDesktop> desktop = std::make_shared<MailDesktop>();
    std::shared_ptr<tk::ViewController> root;
    std::shared_ptr<MenuViewController> menu;
};

// One expected row. With `chevron` false the cell must have no right icon at all.
struct Row {
    std::string title;
    std::string icon;
    bool chevron;
};

}  // namespace

// Compares the table with a full list by position, so an app added, removed or moved in the
// configuration needs the same change here.
TEST_F(MenuTest, FourSectionsOfRowsInOrderUnderTheirHeaders) {
    present();
    const std::vector<std::pair<std::string, std::vector<Row>>> expected = {
        {"General", {{"Zimble Settings", "gear", true}}},
        {"Support",
         {{"Contact Developer", "bubble.fill", true},
          {"Review Zimble", "star.fill", true},
          {"Share Zimble", "square.and.arrow.up.fill", true}}},
        {"Other Quibbo's Games",
         {{"Fizzfin", "icons/fizzfin", false},
          {"Choo Choo Chum", "icons/choo-choo-chum", false},
          {"Zimble", "icons/zimble", false},
          {"Moolaloo", "icons/moolaloo", false},
          {"Starbloom", "icons/starbloom", false},
          {"Puddlehop", "icons/puddlehop", false},
          {"Wigglewood", "icons/wigglewood", false},
          {"Rocketoo", "icons/rocketoo", false},
          {"Honeyhum", "icons/honeyhum", false},
          {"Shapesy", "icons/shapesy", false},
          {"Drumbadoo", "icons/drumbadoo", false}}},
        {"Other Apps by Orvel",
         {{"Tallyleaf - Habit Tracker", "icons/vexa/tallyleaf", false},
          {"Brightnote - Quick Notes", "icons/vexa/brightnote", false},
          {"Pennyjar - Pocket Money", "icons/vexa/pennyjar", false},
          {"Skypeek - Weather at a Glance", "icons/vexa/skypeek", false}}},
    };
    // An ASSERT, because the loop below indexes `expected` by section.
    ASSERT_EQ(table().numberOfSections(), 4);
    for (int s = 0; s < 4; ++s) {
        const auto& [header, rows] = expected[s];
        // The header text is checked twice: as the title the controller gives the table, and as
        // the label inside the header view it builds.
        EXPECT_EQ(menu->tableViewTitleForHeaderInSection(table(), s), header);
        auto view = menu->tableViewViewForHeaderInSection(table(), s);
        ASSERT_EQ(view->subviews().size(), 1u);
        auto label = std::dynamic_pointer_cast<tk::Label>(view->subviews()[0]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), header);
        EXPECT_EQ(label->font().name(), "Poppins-Bold");
        EXPECT_EQ(label->textColor(), *tk::Color::named("blackIsh"));
        EXPECT_EQ(view->backgroundColor(), *tk::Color::named("lightestGray"));
        EXPECT_DOUBLE_EQ(menu->tableViewHeightForHeaderInSection(table(), s), 62);
        // A different count would shift the comparison or run past the expected rows, so it ends
        // the test here.
        ASSERT_EQ(table().numberOfRowsInSection(s), int(rows.size())) << header;
        for (int r = 0; r < int(rows.size()); ++r) {
            SCOPED_TRACE(rows[r].title);
            auto cell = row(s, r);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->reuseIdentifier(), "CGStandardCellIdentifier");
            EXPECT_EQ(cell->title(), rows[r].title);
            EXPECT_EQ(cell->titleLabel()->font().name(), "Poppins-Medium");
            ASSERT_TRUE(cell->icon());
            EXPECT_EQ(cell->icon()->name(), rows[r].icon);
            if (rows[r].chevron) {
                ASSERT_TRUE(cell->rightIcon());
                EXPECT_EQ(cell->rightIcon()->name(), "chevron.right");
            } else {
                EXPECT_FALSE(cell->rightIcon());
            }
            EXPECT_DOUBLE_EQ(
                menu->tableViewHeightForRowAtIndexPath(table(), IndexPath::forRow(r, s)), 48);
        }
    }
}

TEST_F(MenuTest, TheScreenHasALargeTitleACloseControlAndThePrivacyLink) {
    present();
    EXPECT_EQ(menu->title(), "Menu");
    EXPECT_EQ(menu->navigationItem().largeTitleDisplayMode, tk::LargeTitleDisplayMode::Always);
    EXPECT_TRUE(menu->navigationController()->navigationBar().prefersLargeTitles());
    EXPECT_EQ(menu->view()->backgroundColor(), *tk::Color::named("lightestGray"));
    ASSERT_TRUE(menu->navigationItem().leftBarButtonItem);
    // The bar item has to carry the very button that backButton() returns, since that is the one
    // pressed below.
    EXPECT_EQ(menu->navigationItem().leftBarButtonItem->customView, menu->backButton());
    EXPECT_EQ(menu->backButton()->currentImage()->name(), "xmark");

    auto footer = table().tableFooterView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().height(), 50);
    auto link = std::dynamic_pointer_cast<tk::Button>(footer->subviews().at(0));
    ASSERT_TRUE(link);
    auto title = link->attributedTitleForState(tk::kControlStateNormal);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "Privacy Policy");
    EXPECT_EQ(title->attributesAt(0).underlineStyle, tk::UnderlineStyle::Single);
    EXPECT_EQ(link->frame().x(), 16);
    // Half of the footer's 50 points: the link is centred vertically.
    EXPECT_DOUBLE_EQ(link->center().y, 25);

    // The close control dismisses the menu with a swish.
    menu->backButton()->sendActionsForControlEvents(tk::kControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Cells are reused, so the corners have to be set anew whenever a cell is handed to another row.
// The rule is checked by itself first, then on the cells on screen before and after a scroll.
TEST_F(MenuTest, EachSectionReadsAsOneRoundedCardAlsoAfterScrolling) {
    using namespace tk::render;
    struct Case {
        int row, rows;
        unsigned corners;
    };
    // A single row is both first and last and gets all four corners. In a section of 3, row 0
    // rounds the top, row 1 nothing and row 2 the bottom. Rows count from 0, so row 10 of 11 is a
    // last row too.
    for (auto c :
         {Case{0, 1, kAllCorners}, Case{0, 3, kTopLeft | kTopRight}, Case{1, 3, 0},
          Case{2, 3, kBottomLeft | kBottomRight}, Case{10, 11, kBottomLeft | kBottomRight}})
        EXPECT_EQ(SettingsTableViewCell::cornersForRow(c.row, c.rows), c.corners) << c.row;

    present();
    // Uses the table's own lookup instead of row(), because a cell that has been through the
    // scrolling is the one that could show stale corners.
    auto cornersOnScreen = [&](int section, int row) -> unsigned {
        auto cell = std::dynamic_pointer_cast<SettingsTableViewCell>(
            table().cellForRowAtIndexPath(IndexPath::forRow(row, section)));
        // EXPECT, as an ASSERT needs a function returning void. A missing cell then yields 99, so
        // the failure is reported without following a null pointer.
        EXPECT_TRUE(cell) << section << "." << row << " is not on screen";
        return cell ? cell->containerView()->layer().maskedCorners() : 99u;
    };
    auto expectSupportCard = [&] {
        EXPECT_EQ(cornersOnScreen(0, 0), unsigned(kAllCorners));
        EXPECT_EQ(cornersOnScreen(1, 0), unsigned(kTopLeft | kTopRight));
        EXPECT_EQ(cornersOnScreen(1, 1), 0u);
        EXPECT_EQ(cornersOnScreen(1, 2), unsigned(kBottomLeft | kBottomRight));
    };
    expectSupportCard();
    // Far enough that the first rows' cells go back to the queue and are
    // handed out for rows in the middle of a section, then back.
    table().scrollToRowAtIndexPath(IndexPath::forRow(3, 3), tk::TableViewScrollPosition::Bottom,
                                   false);
    frame();
    // Row 3 is the last of the four in section 3, so it rounds the bottom.
    EXPECT_EQ(cornersOnScreen(3, 3), unsigned(kBottomLeft | kBottomRight));
    table().scrollToRowAtIndexPath(IndexPath::forRow(0, 0), tk::TableViewScrollPosition::Top,
                                   false);
    frame();
    expectSupportCard();
}

// Highlight and selection must each grey the card without the other. With the selection style
// None, the card's colour is what shows the press.
TEST_F(MenuTest, ARowGreysItsCardWhilePressed) {
    present();
    auto cell = row(1, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->selectionStyle(), tk::TableViewCellSelectionStyle::None);
    cell->setHighlighted(true, true);
    EXPECT_EQ(cell->containerView()->backgroundColor(), *tk::Color::named("medGray"));
    cell->setHighlighted(false, true);
    // The highlight is off by now, so the grey checked next comes from the selection alone.
    cell->setSelected(true, true);
    EXPECT_EQ(cell->containerView()->backgroundColor(), *tk::Color::named("medGray"));
    cell->setSelected(false, true);
    EXPECT_EQ(cell->containerView()->backgroundColor(), tk::Color::white());
}

// Goes through the feedback alert twice, once to the review and once to Cancel, which must close
// it and start nothing.
TEST_F(MenuTest, FeedbackOffersAReviewOrAMailAndCancel) {
    present();
    select(1, 0);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"confirm.wav"});
    auto reported = eventsOfType("alert");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["title"], "I love feedback!");
    EXPECT_EQ(reported[0]["message"],
              "Would you like to write an App Store review, or email the developer?");
    EXPECT_EQ(reported[0]["actions"],
              nlohmann::json::array({"Write a Review", "Email Developer", "Cancel"}));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->actions()[2]->style(), tk::AlertActionStyle::Cancel);

    choose("Write a Review");
    EXPECT_EQ(eventsOfType("review").size(), 1u);

    select(1, 0);
    choose("Cancel");
    EXPECT_EQ(overMenu(), nullptr);
    // Still 1, from the first round: the events were not cleared in between, so Cancel has added
    // none.
    EXPECT_EQ(eventsOfType("review").size(), 1u);
    EXPECT_TRUE(eventsOfType("mail").empty());
}

// The same menu is used with mail off and then on, so the ability to send has to be looked up at
// each attempt, not once when the menu is built.
TEST_F(MenuTest, EmailDeveloperComposesTheFeedbackMailOrSaysItCannot) {
    present();
    select(1, 0);
    choose("Email Developer");
    // Takes the last alert event; the one before it is the feedback alert that offered the mail.
    auto error = eventsOfType("alert").back();
    EXPECT_EQ(error["title"], "Error - Mail");
    EXPECT_EQ(error["message"], "Unable to send mail from this device");
    EXPECT_EQ(error["actions"], nlohmann::json::array({"OK"}));
    choose("OK");
    EXPECT_EQ(overMenu(), nullptr);

    desktop->canSendMail = true;
    select(1, 0);
    choose("Email Developer");
    advance(1);
    auto mail = eventsOfType("mail");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0]["to"], nlohmann::json::array({"feedback@quibbo.example"}));
    EXPECT_EQ(mail[0]["subject"], "Zimble - 7.1.4");
    EXPECT_EQ(mail[0]["body"], "<p>Thanks for providing me feedback!</p>");
    EXPECT_EQ(mail[0]["html"], true);
    EXPECT_EQ(overMenu(), nullptr) << "the composer is dismissed when it finishes";
    // Root still presents the menu's stack: dismissing the composer must not take the menu with
    // it.
    EXPECT_EQ(root->presentedViewController(), menu->navigationController());
}

// The review row asks for the review at once, with no alert to answer first. The fake desktop has
// no share sheet here, so the share row has to present the app's own over the menu.
TEST_F(MenuTest, ReviewAndShareRows) {
    present();
    select(1, 1);
    EXPECT_EQ(eventsOfType("review").size(), 1u);
    select(1, 2);
    auto shared = eventsOfType("share");
    ASSERT_EQ(shared.size(), 1u);
    // Two items in a fixed order: the text, then the link to the store page, which ends in the
    // app's own store id.
    ASSERT_EQ(shared[0]["items"].size(), 2u);
    EXPECT_EQ(
        shared[0]["items"].dump(),
        nlohmann::json::array({"Check out Zimble", "https://apps.store.example/app/1586204937"})
            .dump());
    EXPECT_TRUE(dynamic_cast<tk::ActivityViewController*>(overMenu())) << "the app's own sheet";
}

// The share event is reported once whichever sheet is used, so it cannot tell the two apart. That
// is left to `shared`, which the desktop fills, and to overMenu(), which must be empty.
TEST_F(MenuTest, ShareGoesToTheSystemsSheetWhereThereIsOne) {
    desktop->hasShareSheet = true;
    present();
    select(1, 2);
    using Shared = std::pair<std::string, std::string>;
    EXPECT_EQ(
        desktop->shared,
        (std::vector<Shared>{{"Check out Zimble", "https://apps.store.example/app/1586204937"}}));
    EXPECT_EQ(overMenu(), nullptr) << "no sheet of the app's own";
    EXPECT_EQ(eventsOfType("share").size(), 1u);
}

TEST_F(MenuTest, AnOtherAppsRowOffersItsStorePage) {
    struct Case {
        int section, row;
        std::string message;
        std::string sound;
        std::string link;
    };
    // Row 2 of section 2 is this app itself, which gets the same offer as the others.
    const Case cases[] = {
        {2, 0, "Open Fizzfin in the App Store?", "confirm.wav",
         "https://apps.store.example/app/1493817265"},
        {2, 2, "Open Zimble in the App Store?", "confirm.wav",
         "https://apps.store.example/app/1586204937"},
        {3, 3, "This will take you to Skypeek - Weather at a Glance.", "swish.wav",
         "https://apps.store.example/app/1631852790"},
    };
    present();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each round starts with no events, so one alert is expected and the sounds are those of
        // this round.
        events.clear();
        select(c.section, c.row);
        auto shown = eventsOfType("alert");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0]["title"].is_null());
        EXPECT_EQ(shown[0]["message"], c.message);
        EXPECT_EQ(shown[0]["actions"], nlohmann::json::array({"Cancel", "OK"}));
        choose("Cancel");
        // The first sound belongs to the row, the second to the alert's button.
        EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"confirm.wav", "swish.wav"}));
        EXPECT_TRUE(openedURLs().empty());

        events.clear();
        select(c.section, c.row);
        choose("OK");
        EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"confirm.wav", c.sound}));
        EXPECT_EQ(openedURLs(), std::vector<std::string>{c.link});
    }
}

// The settings come in a navigation controller presented over the menu, so the menu's own stack
// must stay at one screen.
TEST_F(MenuTest, TheSettingsRowPresentsTheSettingsScreenInAStackOfItsOwn) {
    present();
    select(0, 0);
    auto* nav = dynamic_cast<tk::NavigationController*>(overMenu());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->topViewController()->className(), "SettingsViewController");
    EXPECT_EQ(menu->navigationController()->viewControllers().size(), 1u) << "not pushed";
}

// The app's name is that of the listed app whose storeId equals appStoreId. Here the id is 999 and
// the one entry has another, so the name is empty and the row titles keep just their fixed part,
// space included.
TEST_F(MenuTest, WithoutItsOwnEntryTheAppHasNoNameToShareOrSignWith) {
    // Overwrites the copy made in SetUp. The temporary stream is destroyed at the end of the
    // statement, which closes the file before present() needs it.
    std::ofstream(fs::path(sounds.path()) / "Configuration.json", std::ios::trunc) << R"({
        "appStoreId": "999", "feedbackEmail": "f@x.example",
        "appStoreAppPageURL": "https://apps.store.example/app/",
        "QGApps": [{"name": "Fizzfin", "icon": "icons/fizzfin", "storeId": "1493817265"}],
        "VexaApps": []
    })";
    // Mail is possible here, so it is the absent name that holds the mail back further down.
    desktop->canSendMail = true;
    present();
    EXPECT_EQ(table().numberOfRowsInSection(2), 1);
    EXPECT_EQ(table().numberOfRowsInSection(3), 0);
    EXPECT_EQ(row(0, 0)->title(), " Settings");
    EXPECT_EQ(row(1, 1)->title(), "Review ");
    EXPECT_EQ(row(1, 2)->title(), "Share ");
    select(1, 2);
    // Without a name the share is dropped silently, with neither an event nor a sheet.
    EXPECT_TRUE(eventsOfType("share").empty());
    EXPECT_EQ(overMenu(), nullptr);
    select(1, 0);
    choose("Email Developer");
    EXPECT_TRUE(eventsOfType("mail").empty());
    // No error alert either, unlike on a device that cannot send mail.
    EXPECT_EQ(overMenu(), nullptr);
}

// Finds the link as the footer's first subview, so a view inserted before it would break this
// test. The page has to open over the menu, in a sheet.
TEST_F(MenuTest, ThePrivacyLinkOpensTheMakersPrivacyPageInTheWebScreen) {
    present();
    auto link = std::dynamic_pointer_cast<tk::Button>(table().tableFooterView()->subviews().at(0));
    ASSERT_TRUE(link);
    link->sendActionsForControlEvents(tk::kControlEventTouchUpInside);
    advance(1);
    auto* web = dynamic_cast<WebViewController*>(overMenu());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), "https://www.quibbo.example/privacypolicy/index.html");
    EXPECT_TRUE(web->isPresentedAsSheet()) << "closed by swiping it down";
}
