#include <gtest/gtest.h>

#include "VexaKit/Sources/VexaKit/WebViewController.h"
#include "support/LocalHTTPServer.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/UiFixture.h"

namespace {

class Screen : public ViewController {
  public:
    void setUpContent() override { ++setUps; }
    int setUps = 0;
};

struct Recorder : tk::WebViewNavigationDelegate {
    void didStartProvisionalNavigation(tk::WebView& webView) override {
        starts.push_back(webView.url()->absoluteString());
    }
    void didFinishNavigation(tk::WebView&) override { ++finishes; }
    std::vector<std::string> starts;
    int finishes = 0;
};

class WebViewControllerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        home = std::make_shared<tk::ViewController>();
        window->setRootViewController(home);
        advance(0.1);
    }
    void TearDown() override {
        server.stop();
        tk::URLSession::shared().waitForTransfers(5);
        home.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<tk::ViewController> home;
    zimble::testing::LocalHTTPServer server;
};

}  // namespace

TEST_F(WebViewControllerTest, SetUpContentRunsOnceWhenTheViewLoads) {
    auto screen = std::make_shared<Screen>();
    EXPECT_EQ(screen->setUps, 0);
    screen->view();
    screen->view();
    EXPECT_EQ(screen->setUps, 1);
}

TEST_F(WebViewControllerTest, ThePageFillsTheScreenAndLoadsEachValidURL) {
    server.page("/privacypolicy/index.html", "<title>Privacy Policy</title>");
    auto web = std::make_shared<WebViewController>();
    ASSERT_TRUE(web->webbView());  // made with the screen, before its view
    auto recorder = std::make_shared<Recorder>();
    web->webbView()->setNavigationDelegate(recorder);

    home->presentViewController(web, true);
    advance(1);
    EXPECT_EQ(web->navigationItem().largeTitleDisplayMode, tk::LargeTitleDisplayMode::Never);
    EXPECT_EQ(web->webbView()->superview(), web->view().get());
    EXPECT_EQ(web->webbView()->frame(), web->view()->bounds());

    for (const char* bad : {"", "not a url", "/privacypolicy/index.html"}) {
        web->setUrl(std::string(bad));
        advance(0.1);
    }
    web->setUrl(std::nullopt);
    EXPECT_TRUE(recorder->starts.empty());

    web->setUrl(server.url("/privacypolicy/index.html"));
    EXPECT_EQ(*web->url(), server.url("/privacypolicy/index.html"));
    advance(0.1);
    tk::URLSession::shared().waitForTransfers(10);
    advance(0.1);
    EXPECT_EQ(recorder->starts, std::vector<std::string>{server.url("/privacypolicy/index.html")});
    EXPECT_EQ(recorder->finishes, 1);

    web->doneAction(nullptr);
    advance(1);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}

namespace {
tk::Point centreInWindow(tk::View& view) {
    return view.convertPointToView(view.bounds().center(), nullptr);
}
}  // namespace

TEST_F(WebViewControllerTest, APageThatFailsSaysSoAndTryAgainLoadsItOnceItIsBack) {
    // A site answering with something that is not a page fails the load.
    server.route("/privacypolicy/index.html",
                 {200, {{"Content-Type", "application/octet-stream"}}, "\x01\x02"});
    auto web = std::make_shared<WebViewController>();
    web->setUrl(server.url("/privacypolicy/index.html"));
    home->presentViewController(web, true);
    advance(0.5);
    tk::URLSession::shared().waitForTransfers(10);
    advance(0.1);

    auto failure = web->failureView();
    ASSERT_TRUE(failure);
    ASSERT_FALSE(failure->isHidden()) << "a failed page shows a message, not a blank sheet";
    EXPECT_EQ(failure->frame(), web->view()->bounds());
    std::vector<std::string> texts;
    for (auto& v : failure->subviews())
        if (auto text = v->displayedText())
            texts.push_back(*text);
    texts.push_back(web->tryAgainButton()->titleLabel()->text().value_or(""));
    EXPECT_EQ(texts, (std::vector<std::string>{WebViewController::kFailureTitle,
                                               WebViewController::kFailureMessage,
                                               WebViewController::kTryAgainTitle}));

    server.page("/privacypolicy/index.html", "<title>Privacy Policy</title>");
    tap(centreInWindow(*web->tryAgainButton()));
    EXPECT_TRUE(failure->isHidden());
    advance(0.1);
    tk::URLSession::shared().waitForTransfers(10);
    advance(0.1);
    EXPECT_TRUE(failure->isHidden());
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(web->webbView()->title(), "Privacy Policy");

    // The close control in the corner closes the screen, page or not.
    auto done = web->doneButton();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->superview(), web->view().get());
    EXPECT_GE(done->frame().width(), 44);
    EXPECT_GT(done->frame().x(), web->view()->bounds().width() / 2);
    tap(centreInWindow(*done));
    advance(1);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}
