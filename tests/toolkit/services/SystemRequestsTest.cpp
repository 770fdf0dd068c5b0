// Requests that leave the app: URLs, mail drafts, store reviews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/controls/AlertController.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/MailComposeViewController.h"
#include "toolkit/services/StoreReviewController.h"
#include "toolkit/ui/UiFixture.h"
#include "toolkit/ui/ViewController.h"

namespace {

// A desktop that records what it is handed.
class RecordingDesktop : public tk::SystemServices {
  public:
    // The URL is recorded even when the answer is false, so a test can tell a hand-over that
    // failed from one that was never tried.
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }
    bool hasHandlerForScheme(const std::string& scheme) override {
        return scheme == "mailto" && hasMail;
    }
    bool showsSystemPrompts() const override { return prompts; }

    std::vector<std::string> opened;
    bool opens = true;
    bool hasMail = true;
    bool prompts = false;
};

// Puts a plain root view controller in the test window, with a recording desktop and an empty data
// directory behind it, so that presented controllers, outgoing URLs and stored prompt dates can be
// inspected.
class SystemRequestsTest : public UiTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the window used below belongs to it.
        UiTest::SetUp();
        tk::UserDefaults::setDataDirectory(data.path());
        tk::SystemServices::setShared(desktop);
        root = std::make_shared<tk::ViewController>();
        window->setRootViewController(root);
        frame();
    }
    void TearDown() override {
        // Lets go of the controller before the base class takes down the user interface it was
        // shown in.
        root.reset();
        UiTest::TearDown();
    }

    TempDirectory data;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::shared_ptr<tk::ViewController> root;
};

// Collects the results in the order they arrive and dismisses the composer, as the delegate is the
// one to close it in these tests.
class Finish : public tk::MailComposeViewControllerDelegate {
  public:
    void mailComposeController(tk::MailComposeViewController& controller,
                               tk::MailComposeResult result,
                               const std::optional<std::string>&) override {
        results.push_back(result);
        controller.dismissViewControllerAnimated(false);
    }
    std::vector<tk::MailComposeResult> results;
};

}  // namespace

// Schemes match in any letter case. A web address needs a host after the two slashes, and a mail
// address needs something after the colon. Whatever has another scheme, or none, stays inside.
TEST(OpeningURLs, OnlyHttpHttpsAndMailtoLeaveTheApp) {
    struct Case {
        const char* url;
        bool leaves;
    };
    const Case cases[] = {
        {"https://apps.store.example/app/1586204937", true},
        {"http://www.quibbo.example/", true},
        {"HTTPS://EXAMPLE.ORG/x", true},
        {"mailto:feedback@quibbo.example?subject=Hi", true},
        {"https:", false},
        {"https:/no-host", false},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"tel:123", false},
        {"itms-apps://apps.store.example/app/1", false},
        {"mailto:", false},
        {"", false},
        {"no scheme at all", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::Application::leavesTheApp(c.url), c.leaves) << c.url;
}

TEST_F(SystemRequestsTest, ARefusedURLIsNeitherReportedNorHandedOn) {
    std::vector<bool> answers;
    auto& app = tk::Application::shared();
    app.openURL("https://example.org/a", [&](bool ok) { answers.push_back(ok); });
    app.openURL("javascript:alert(1)", [&](bool ok) { answers.push_back(ok); });
    // From here the desktop declines, so the last URL is handed over and reported but still
    // answers false. The refused script URL answers false as well, yet leaves no trace in the
    // desktop's list.
    desktop->opens = false;
    app.openURL("https://example.org/b", [&](bool ok) { answers.push_back(ok); });
    frame();
    EXPECT_EQ(desktop->opened,
              (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    // One event each for the two example.org addresses; the outcome of the hand-over makes no
    // difference.
    ASSERT_EQ(eventsOfType("open-url").size(), 2u);
}

// The HTML body becomes plain text before it is percent-encoded. The boundary between the two
// paragraphs turns into one %0A, "&nbsp;" into %20, and "&amp;" first into "&" and then into %26.
// Recipients are joined by a comma, with "@" and "+" left as they are.
TEST(MailDraft, ItsMailtoAddressCarriesTheDraftEncoded) {
    tk::MailComposeViewController mail;
    mail.setToRecipients({"feedback@quibbo.example", "a+b@x.example"});
    mail.setSubject("Zimble - 7.1.4 & more?");
    mail.setMessageBody("<p>Thanks for providing me feedback!</p><p>Line&nbsp;2 &amp; 3</p>", true);
    EXPECT_EQ(mail.mailtoURL(),
              "mailto:feedback@quibbo.example,a+b@x.example"
              "?subject=Zimble%20-%207.1.4%20%26%20more%3F"
              "&body=Thanks%20for%20providing%20me%20feedback%21%0ALine%202%20%26%203");
    // A plain-text body goes as it is, new lines and all.
    mail.setMessageBody("H\xC3\xA9llo\nworld", false);
    // Encoding works byte by byte, so the two UTF-8 bytes of the accented letter become %C3%A9.
    EXPECT_EQ(mail.mailtoURL().substr(mail.mailtoURL().find("&body=")), "&body=H%C3%A9llo%0Aworld");
}

TEST_F(SystemRequestsTest, APresentedDraftIsReportedHandedToTheMailClientAndFinishes) {
    auto finish = std::make_shared<Finish>();
    auto mail = std::make_shared<tk::MailComposeViewController>();
    mail->setMailComposeDelegate(finish);
    mail->setToRecipients({"feedback@quibbo.example"});
    mail->setSubject("Zimble - 7.1.4");
    mail->setMessageBody("<p>Thanks for providing me feedback!</p>", true);
    ASSERT_TRUE(tk::MailComposeViewController::canSendMail());
    root->presentViewController(mail, true);
    // Gives the animated presentation time to end, and the draft time to be handed over and
    // finished.
    advance(1);

    auto reported = eventsOfType("mail");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["to"], nlohmann::json::array({"feedback@quibbo.example"}));
    EXPECT_EQ(reported[0]["subject"], "Zimble - 7.1.4");
    // The event keeps the body as it was set, markup included; only the mailto address carries the
    // plain text.
    EXPECT_EQ(reported[0]["body"], "<p>Thanks for providing me feedback!</p>");
    EXPECT_EQ(reported[0]["html"], true);
    ASSERT_EQ(desktop->opened.size(), 1u);
    EXPECT_EQ(desktop->opened[0].rfind("mailto:feedback@quibbo.example?subject=", 0), 0u);
    // A draft that was handed over finishes as Saved, not as Sent.
    EXPECT_EQ(finish->results, std::vector<tk::MailComposeResult>{tk::MailComposeResult::Saved});
    // Empty again because the delegate dismissed the composer.
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Without a mail program the composer says so and hands nothing over.
    desktop->hasMail = false;
    EXPECT_FALSE(tk::MailComposeViewController::canSendMail());
    auto second = std::make_shared<tk::MailComposeViewController>();
    second->setMailComposeDelegate(finish);
    root->presentViewController(second, false);
    advance(1);
    // Still the single URL from the first draft.
    EXPECT_EQ(desktop->opened.size(), 1u);
    EXPECT_EQ(finish->results.back(), tk::MailComposeResult::Failed);
}

TEST(StoreReview, APromptShowsAtMostThreeTimesInAnyYear) {
    const double year = tk::StoreReviewController::kPromptPeriod;
    struct Case {
        std::vector<double> shown;
        double now;
        bool may;
    };
    // Each case lists earlier showings, the present time and whether another is allowed. With
    // showings at 0, 10 and 20, time 30 has three inside the period and refuses. At year + 5 the
    // one at 0 is too old, which leaves two and allows a third.
    const Case cases[] = {
        {{}, 0, true},
        {{0, 10}, 20, true},
        {{0, 10, 20}, 30, false},
        {{0, 10, 20}, year + 5, true},  // the first has aged out
        {{0, 10, 20}, year + 15, true},
        {{year * 2, 10, 20}, 30, true},  // a time from the future does not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::StoreReviewController::mayPrompt(c.shown, c.now), c.may) << c.now;
}

TEST_F(SystemRequestsTest, EveryRequestIsReportedAndTheCardShowsAsOftenAsAllowed) {
    // Headless the request is only recorded.
    tk::StoreReviewController::requestReview();
    frame();
    EXPECT_EQ(eventsOfType("review").size(), 1u);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // The request above was reported without a card and does not use up one of the three showings.
    desktop->prompts = true;
    int cards = 0;
    for (int i = 0; i < 5; ++i) {
        tk::StoreReviewController::requestReview();
        advance(0.5);
        // The cast gives null when nothing is presented, so a request that shows no card is simply
        // not counted.
        if (auto* card = dynamic_cast<tk::AlertController*>(root->presentedViewController())) {
            ++cards;
            ASSERT_EQ(card->actions().size(), 2u);
            EXPECT_EQ(card->actions()[0]->title(), "Not Now");
            // The card has to go before the next request, or the next pass would count it again.
            card->dismissViewControllerAnimated(false);
            frame();
        }
    }
    EXPECT_EQ(cards, 3);
    // One headless request and five in the loop: the two that showed no card are reported too.
    EXPECT_EQ(eventsOfType("review").size(), 6u);

    // The count survives the app, and a year later it may ask again.
    tk::UserDefaults::standard().synchronize();
    // Drops the defaults held in memory after they were written, so the next request has to read
    // the earlier showings from storage, as after a restart.
    tk::UserDefaults::resetStandard();
    tk::StoreReviewController::requestReview();
    advance(0.5);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Moves the clock beyond a whole period. One showing that has aged out is enough to allow
    // another card.
    tk::RunLoop::main().useVirtualClock(tk::StoreReviewController::kPromptPeriod + 1);
    tk::StoreReviewController::requestReview();
    advance(0.5);
    EXPECT_NE(root->presentedViewController(), nullptr);
}
