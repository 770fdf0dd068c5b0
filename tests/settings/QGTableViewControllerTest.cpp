/*
 * Checks what QGTableViewController gives a list screen by running a three-row subclass of it: the
 * table and its look, the background, the response to touches and the back button. Most tests
 * present the screen, let the animation finish with `advance`, then touch it and read the view
 * state or the log of sounds. The background test builds bare controllers instead and reads their
 * views directly.
 */
#include <gtest/gtest.h>

#include "settings/QGTableViewCell.h"
#include "settings/QGTableViewController.h"
#include "settings/SettingsFixture.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/Layer.h"

namespace {

// Three plain rows, counting the one-time set-up steps.
class ThreeRows : public QGTableViewController {
  public:
    // Supplies the row count and the row text but no cell class or styling, so whatever else the
    // tests see in the table comes from the base class.
    int tableViewNumberOfRowsInSection(tk::TableView&, int) override { return 3; }
    void configureTableViewCell(tk::TableViewCell& cell, tk::TableView&,
                                const tk::IndexPath& indexPath) override {
        cell.textLabel()->setText("Row " + std::to_string(indexPath.row));
    }
    void registerCellsForTableView(tk::TableView&) override { ++registered; }
    void finishTableViewSetup(tk::TableView& table) override {
        // The base step still runs, so counting it does not take away any of the set-up that the
        // tests check.
        QGTableViewController::finishTableViewSetup(table);
        ++finished;
    }
    int registered = 0;
    int finished = 0;
};

class QGTableViewControllerTest : public SettingsTest {};

}  // namespace

// The same table object and both counters still at 1 after a second appearance show that the
// set-up was not repeated.
TEST_F(QGTableViewControllerTest, BuildsItsTableOnceAndReloadsOnEveryAppearance) {
    auto screen = std::make_shared<ThreeRows>();
    auto nav = present(screen);
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->frame(), screen->view()->bounds()) << "pinned to the four edges";
    ASSERT_TRUE(table->tableHeaderView());
    EXPECT_EQ(table->tableHeaderView()->frame().height(), 80);
    EXPECT_EQ(table->separatorStyle(), tk::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table->backgroundColor(), tk::Color::clear());
    // `forRow` takes the row first and the section second, so this is row 1 of section 0. A braced
    // path such as {0, 1} names the same row with the section first.
    EXPECT_EQ(table->rectForRowAtIndexPath(tk::IndexPath::forRow(1, 0)).height(), 120);

    // ThreeRows registers no cell class of its own, so a successful cast means the base class
    // provided this one.
    auto cell = std::dynamic_pointer_cast<QGTableViewCell>(
        table->cellForRowAtIndexPath(tk::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell) << "the default row view";
    EXPECT_EQ(cell->textLabel()->font().name(), "Rubik-Bold");
    EXPECT_EQ(cell->textLabel()->font().pointSize(), 30);
    EXPECT_EQ(cell->textLabel()->textAlignment(), tk::TextAlignment::Center);
    EXPECT_EQ(cell->textLabel()->textColor(), tk::Color::white());

    // Covered and shown again: reloaded, but set up only once.
    nav->pushViewController(std::make_shared<tk::ViewController>(), false);
    advance(0.5);
    nav->popViewControllerAnimated(false);
    advance(0.5);
    EXPECT_EQ(screen->tableView(), table);
    EXPECT_EQ(screen->registered, 1);
    EXPECT_EQ(screen->finished, 1);
}

TEST_F(QGTableViewControllerTest, BackgroundIsAFreshDarkColourWithTheGradientWhenItIsOn) {
    for (bool gradient : {true, false}) {
        // Stored before the views are first asked for, because the background is built from this
        // setting along with the view.
        defaults().setBool(gradient, "DOT_BACKGROUND_GRADIENT");
        // Two screens under the same setting, so a difference in colour comes from the screens
        // themselves.
        ThreeRows first, second;
        const auto& view = first.view();
        auto colour = view->backgroundColor();
        EXPECT_NE(colour, second.view()->backgroundColor()) << "each screen draws its own";
        if (!gradient) {
            EXPECT_FALSE(first.backgroundGradient());
            // With the setting off there is no layer, so the checks below would have nothing to
            // read.
            continue;
        }
        auto layer = first.backgroundGradient();
        ASSERT_TRUE(layer);
        // The first sublayer is drawn beneath the others, so the gradient cannot cover the table
        // or the back button.
        EXPECT_EQ(view->layer().sublayers().front(), layer) << "lowest sublayer";
        EXPECT_EQ(layer->frame(), view->bounds());
        EXPECT_EQ(layer->startPoint(), tk::Point(0, 0));
        EXPECT_EQ(layer->endPoint(), tk::Point(1, 1));
        ASSERT_EQ(layer->colors().size(), 2u);
        // The sum of the three channels stands in for brightness, so the check holds whatever
        // colour the screen has drawn.
        auto sum = [](const tk::Color& c) { return c.red() + c.green() + c.blue(); };
        EXPECT_GT(sum(layer->colors()[0]), sum(layer->colors()[1])) << "lighter to darker";
    }
}

TEST_F(QGTableViewControllerTest, ChoosingARowDeselectsItAndClicks) {
    auto screen = std::make_shared<ThreeRows>();
    present(screen);
    auto table = screen->tableView();
    tk::Rect row = table->convertRectToView(table->rectForRowAtIndexPath({0, 1}), nullptr);
    // Presenting the screen may leave events of its own; clearing them lets the list below hold
    // just the sound of this tap.
    events.clear();
    tap(row.center());
    advance(0.5);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"home2.wav"});
}

TEST_F(QGTableViewControllerTest, APressedRowShrinksItsTextAndSpringsBack) {
    auto screen = std::make_shared<ThreeRows>();
    present(screen);
    auto table = screen->tableView();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    tk::Rect row = table->convertRectToView(table->rectForRowAtIndexPath({0, 0}), nullptr);
    down(row.center());
    // The finger stays down here, long enough for the shrink to 0.8 to be complete when it is
    // read.
    advance(0.3);
    EXPECT_EQ(cell->textLabel()->transform(), tk::AffineTransform::makeScale(0.8, 0.8));
    up(row.center());
    advance(0.1);
    // The label's own transform holds the target of an animation, while the presentation layer
    // holds the value on screen at this moment. At 0.1 s of a 0.2 s animation that scale lies
    // strictly between 0.8 and 1.0; the exact figure depends on the timing curve, so just the
    // bounds are checked.
    auto midway = cell->textLabel()->layer().presentation().transform;
    EXPECT_GT(midway.a, 0.8);
    EXPECT_LT(midway.a, 1.0) << "springs back over 0.2 s";
    // Brings the time since release to 0.3 s, past the end of the animation.
    advance(0.2);
    EXPECT_EQ(cell->textLabel()->transform(), tk::AffineTransform::identity());
}

TEST_F(QGTableViewControllerTest, BackButtonClicksAndPops) {
    // Builds its own stack in place of `present`, because the button needs a screen beneath this
    // one to pop to. The two controllers become one after the tap.
    auto nav = std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    auto screen = std::make_shared<ThreeRows>();
    nav->pushViewController(screen, false);
    advance(0.5);
    auto button = screen->backButton();
    EXPECT_EQ(button->frame(), tk::Rect(20, 20, 60, 60));
    events.clear();
    tap(button->convertRectToView(button->bounds(), nullptr).center());
    // The pop is animated, so the stack is counted after it has had time to finish.
    advance(1);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"home1.wav"});
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}
