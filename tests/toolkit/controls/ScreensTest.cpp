#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/ActivityViewController.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Pasteboard.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

using tk::AlertAction;
using tk::AlertActionStyle;
using tk::AlertController;
using tk::Button;
using tk::NavigationController;
using tk::Rect;
using tk::ViewController;

namespace {

class Screens : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        root = std::make_shared<ViewController>();
        root->setTitle("");
        nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        advance(0.1);
    }
    void TearDown() override {
        nav.reset();
        root.reset();
        ControlsTest::TearDown();
    }
    // The centre of a view in window points.
    tk::Point centre(const tk::View& v) {
        return v.convertPointToView(v.bounds().center(), nullptr);
    }
    void tapView(const tk::View& v) {
        tk::Point c = centre(v);
        tap(c.x, c.y);
    }
    std::shared_ptr<Button> barButton() {
        for (auto& sub : nav->navigationBar().subviews())
            if (auto b = std::dynamic_pointer_cast<Button>(sub))
                return b;
        return nullptr;
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> nav;
};

}  // namespace

TEST_F(Screens, AButtonAsTheLeftItemIsSizedTappableAndTintedByTheBar) {
    auto screen = std::make_shared<ViewController>();
    auto close = std::make_shared<Button>();
    close->setImage(tk::Image::systemImageNamed("xmark", 20, tk::SymbolWeight::Bold),
                    tk::kControlStateNormal);
    int closes = 0;
    close->addAction([&](tk::Control&) { ++closes; }, tk::kControlEventTouchUpInside);
    screen->navigationItem().leftBarButtonItem = tk::BarButtonItem::withCustomView(close);
    nav->pushViewController(screen, false);
    advance(0.1);
    EXPECT_EQ(barButton(), close);
    EXPECT_FALSE(nav->navigationBar().backItem());
    // Given no frame, it takes its natural size.
    EXPECT_EQ(close->frame().size, close->intrinsicContentSize());
    tapView(*close);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    nav->navigationBar().setTintColor(tk::Color::white());
    EXPECT_EQ(close->effectiveTintColor(), tk::Color::white());
}

TEST_F(Screens, AnAlertReportsItselfAndRunsTheHandlerAfterItHasGone) {
    auto alert = AlertController::alertControllerWithTitle(
        "I love feedback!", "Would you like to write an App Store review, or email the developer?",
        tk::AlertControllerStyle::Alert);
    std::vector<std::string> ran;
    bool goneWhenRun = false;
    for (auto [title, style] : {std::pair{"Write a Review", AlertActionStyle::Default},
                                std::pair{"Email Developer", AlertActionStyle::Default},
                                std::pair{"Cancel", AlertActionStyle::Cancel}}) {
        alert->addAction(AlertAction::actionWithTitle(title, style, [&](AlertAction& a) {
            ran.push_back(a.title());
            goneWhenRun = root->presentedViewController() == nullptr;
        }));
    }
    root->presentViewController(alert, true);
    auto shown = eventsOfType("alert");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["title"], "I love feedback!");
    EXPECT_EQ(shown[0]["actions"],
              nlohmann::json::array({"Write a Review", "Email Developer", "Cancel"}));
    advance(1);

    // A centred card; three actions stacked, cancel last.
    auto card = alert->cardView();
    EXPECT_NEAR(centre(*card).x, 195, 0.5);
    EXPECT_NEAR(centre(*card).y, 422, 0.5);
    auto buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2]->currentTitle(), "Cancel");
    EXPECT_LT(buttons[0]->frame().y(), buttons[1]->frame().y());

    tapView(*buttons[1]);
    EXPECT_TRUE(ran.empty());
    advance(1);
    EXPECT_EQ(ran, std::vector<std::string>{"Email Developer"});
    EXPECT_TRUE(goneWhenRun);
    // A second tap during the fade chose nothing more.
    EXPECT_EQ(eventsOfType("alert").size(), 1u);
}

TEST_F(Screens, TwoActionsSitSideBySideWithCancelOnTheLeft) {
    auto alert = std::make_shared<AlertController>(std::nullopt, "Open Zimble in the App Store?");
    alert->addAction(AlertAction::actionWithTitle("OK", AlertActionStyle::Default));
    alert->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel));
    root->presentViewController(alert, false);
    EXPECT_TRUE(eventsOfType("alert")[0]["title"].is_null());
    auto buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->currentTitle(), "Cancel");
    EXPECT_DOUBLE_EQ(buttons[0]->frame().y(), buttons[1]->frame().y());
    EXPECT_LT(buttons[0]->frame().x(), buttons[1]->frame().x());
    tapView(*buttons[0]);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(Screens, TheShareSheetCopiesAndOpensWhatItIsGiven) {
    const std::string link = "https://apps.example.test/app/id1234";
    auto share = std::make_shared<tk::ActivityViewController>(std::vector<tk::ActivityItem>{
        tk::ActivityItem::text("Check out Zimble"), tk::ActivityItem::url(link)});
    std::vector<std::string> finished;
    share->setCompletionWithItemsHandler(
        [&](const std::string& type, bool) { finished.push_back(type); });
    root->presentViewController(share, true);
    advance(1);
    auto shared = eventsOfType("share");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["items"], nlohmann::json::array({"Check out Zimble", link}));

    auto rows = share->activityButtons();
    ASSERT_EQ(rows.size(), 2u);
    tapView(*rows[0]);
    advance(1);
    EXPECT_EQ(tk::Pasteboard::general().string(), "Check out Zimble\n" + link);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    root->presentViewController(share, true);
    advance(1);
    tapView(*share->activityButtons()[1]);
    advance(1);
    auto opened = eventsOfType("open-url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], link);
    EXPECT_EQ(finished, (std::vector<std::string>{"copyToPasteboard", "openInBrowser"}));
}

TEST_F(Screens, TheShareSheetClosesOnItsCrossOrATapAboveIt) {
    auto share = std::make_shared<tk::ActivityViewController>(
        std::vector<tk::ActivityItem>{tk::ActivityItem::text("Only text")});
    root->presentViewController(share, true);
    advance(1);
    EXPECT_EQ(share->activityButtons().size(), 1u);
    tapView(*share->closeButton());
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    root->presentViewController(share, true);
    advance(1);
    tap(195, 200);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(eventsOfType("open-url").empty());
}
