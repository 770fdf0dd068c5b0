/*
 * Checks the game picker from two sides. The game objects and the cells that show them are tried
 * on their own, while launching, going back and the layout run in a live window with a navigation
 * stack. The picker is pushed onto a plain root, so a stack of one controller means home, two the
 * picker and three a launched game. Animated changes are looked at after the clock has been
 * advanced past them, and sounds are read back from the events the fixture has gathered since they
 * were last cleared.
 */
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "games/GamePickerCell.h"
#include "games/GamePickerViewController.h"
#include "games/OutlinedLabel.h"
#include "games/PickerGames.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/NavigationController.h"

namespace {

// A card of given subtitle, counting its decorations.
struct FakeGame : PickerGame {
    explicit FakeGame(std::optional<std::string> sub) : sub(std::move(sub)) {}
    std::string title() const override { return "Fake"; }
    std::optional<std::string> subtitle() const override { return sub; }
    tk::Color backgroundColor() const override { return {0.1, 0.2, 0.3}; }
    // Counts the call and leaves the view alone, so whatever the cell shows comes from configure()
    // itself.
    void decorateCard(tk::View&) override { ++decorated; }
    void launch(tk::ViewController&) override {}
    std::optional<std::string> sub;
    int decorated = 0;
};

class GamePickerTest : public AppTest {
  protected:
    // Leaves the root and the picker on the stack; the root is what the back button has to return
    // to.
    void showPicker() {
        nav = std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
        window->setRootViewController(nav);
        picker = std::make_shared<GamePickerViewController>();
        nav->pushViewController(picker, false);
        advance(0.1);
    }
    std::shared_ptr<tk::NavigationController> nav;
    std::shared_ptr<GamePickerViewController> picker;
};

}  // namespace

TEST_F(GamePickerTest, FourCardsInOrderWithTheirTexts) {
    GamePickerViewController p;
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& g : p.games())
        seen.emplace_back(g->title(), g->subtitle().value_or(""));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"Classic", "Tap colorful dots"},
                        {"Collector", "Drag to collect"},
                        {"Counting", "Practice counting numbers"},
                        {"Confetti", "Shake, tap & drag for fun"}}));
}

TEST_F(GamePickerTest, CardColoursAreDrawnOncePerPicker) {
    tk::setRandomSource(tk::makeSeededRandom(1));
    GamePickerViewController first;
    GamePickerViewController second;
    for (size_t i = 0; i < 4; ++i) {
        auto colour = first.games()[i]->backgroundColor();
        // Spends a number from the shared source between the two reads, so a colour drawn anew at
        // each call would come out different.
        tk::random32();
        EXPECT_EQ(first.games()[i]->backgroundColor(), colour) << "stable while it lives";
        EXPECT_NE(second.games()[i]->backgroundColor(), colour) << "new with a new picker";
    }
}

TEST_F(GamePickerTest, AReusedCardIsDecoratedWithoutPilingUpViews) {
    ClassicGame game;
    tk::View container(tk::Rect(0, 0, 330, 200));
    // Decorating the same container three times is what a reused cell goes through. Adding a clip
    // view each time would leave three subviews instead of one.
    for (int i = 0; i < 3; ++i)
        game.decorateCard(container);
    ASSERT_EQ(container.subviews().size(), 1u);
    const auto& clip = container.subviews()[0];
    EXPECT_TRUE(clip->clipsToBounds());
    EXPECT_DOUBLE_EQ(clip->layer().cornerRadius(), 22);
    EXPECT_EQ(clip->frame(), container.bounds());
    EXPECT_EQ(container.layer().borderColor(), tk::Color::white());
    EXPECT_DOUBLE_EQ(container.layer().borderWidth(), 10);
}

TEST_F(GamePickerTest, ConfigureShowsTheSubtitleOnlyWhenThereIsOne) {
    struct Case {
        std::optional<std::string> subtitle;
        bool hidden;
    };
    // An empty subtitle counts as no subtitle: both "" and nullopt must hide the label.
    for (const auto& c : {Case{"Tap", false}, Case{"", true}, Case{std::nullopt, true}}) {
        SCOPED_TRACE(c.subtitle.value_or("<none>"));
        GamePickerCell cell(tk::Rect(0, 0, 330, 200));
        FakeGame game(c.subtitle);
        cell.configure(game);
        EXPECT_EQ(cell.subtitleLabel()->isHidden(), c.hidden);
        EXPECT_EQ(cell.titleLabel()->text(), "Fake");
        EXPECT_EQ(cell.containerView()->backgroundColor(), game.backgroundColor());
        // A second decoration in one configure() would show in none of the checks above, hence the
        // count.
        EXPECT_EQ(game.decorated, 1);
    }
}

TEST_F(GamePickerTest, PressingACardShrinksItAndTightensItsShadow) {
    auto cell = std::make_shared<GamePickerCell>(tk::Rect(0, 0, 330, 200));
    cell->setHighlighted(true);
    advance(0.15);
    EXPECT_DOUBLE_EQ(cell->transform().a, 0.95);
    EXPECT_DOUBLE_EQ(cell->transform().d, 0.95);
    // The presentation holds the value on screen while an animation runs, so the 0.15 seconds must
    // pass before the radius reads 4.
    EXPECT_DOUBLE_EQ(cell->containerView()->layer().presentation().shadowRadius, 4);
    cell->setHighlighted(false);
    advance(0.15);
    EXPECT_TRUE(cell->transform().isIdentity());
    EXPECT_DOUBLE_EQ(cell->containerView()->layer().presentation().shadowRadius, 8);
}

TEST_F(GamePickerTest, EachCardPushesItsOwnGameWithTheConfirmSound) {
    // In the order of games(), so screens[i] is the class that card i must push.
    const char* screens[] = {"ZBGameViewController", "GameViewController",
                             "CountingGameViewController", "RattleGameViewController"};
    showPicker();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(screens[i]);
        // Without this the list would still hold the sounds of the cards launched before.
        events.clear();
        picker->games()[i]->launch(*picker);
        advance(0.5);
        // Root, picker and game. It stops the test on failure because the pop below counts on a
        // game being on top.
        ASSERT_EQ(nav->viewControllers().size(), 3u);
        EXPECT_EQ(nav->topViewController()->className(), screens[i]);
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"confirm.wav"});
        // Brings the stack back to two, so that the next launch makes three again and not four.
        nav->popViewControllerAnimated(false);
        advance(0.1);
    }
    // Outside a navigation stack only the sound comes.
    events.clear();
    GamePickerViewController alone;
    alone.games()[0]->launch(alone);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"confirm.wav"});
}

TEST_F(GamePickerTest, TheBackButtonSitsInTheCornerAndReturnsHome) {
    showPicker();
    window->layoutIfNeeded();
    EXPECT_EQ(picker->backButton()->frame(), tk::Rect(20, 20, 60, 60));
    // The frame checked above puts the centre at (50, 50).
    tap(picker->backButton()->center());
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"home1.wav"});
}

TEST_F(GamePickerTest, TheCardsStandInOneColumnBelowTheBackButton) {
    showPicker();
    window->layoutIfNeeded();
    auto& list = *picker->collectionView();
    EXPECT_EQ(list.frame(), tk::Rect(0, 0, 390, 844));
    // The list holds four, but the loop below looks up three: the fourth card would start at 100 +
    // 3 * 230 = 790 and end at 990, past the list's 844 points.
    EXPECT_EQ(list.numberOfItemsInSection(0), 4);
    // On screen: 30 points from the sides, the first 100 points down, 30 apart.
    for (int i = 0; i < 3; ++i) {
        auto cell = list.cellForItemAtIndexPath(tk::IndexPath::forItem(i, 0));
        ASSERT_TRUE(cell);
        // Each step of 230 is a card's 200 points plus the gap of 30, so card 1 starts at 330.
        EXPECT_EQ(cell->convertRectToView(cell->bounds(), nullptr),
                  tk::Rect(30, 100 + i * 230, 330, 200));
    }
}
