/*
 * Checks when ViewController calls its content hook, and how WebViewController shows a page, picks
 * the URLs it will load and closes. The fixture gives each test a home screen to present from and
 * a local server, while Recorder stands in as navigation delegate and logs the loads that really
 * start.
 */
#include <gtest/gtest.h>

#include "VexaKit/Sources/VexaKit/WebViewController.h"
#include "support/LocalHTTPServer.h"
#include "toolkit/ui/UiFixture.h"

namespace {

class Screen : public ViewController {
  public:
    void setUpContent() override { ++setUps; }
    int setUps = 0;
};

// Keeps the address of each started load in order, so a test can tell that a URL was refused and
// not just slow.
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
    // The server is stopped and running transfers are waited for before the screens go, so that no
    // load is left to report into the next test.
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
    // The first call loads the view and runs the hook; the second must return the loaded view
    // without running it again.
    screen->view();
    screen->view();
    EXPECT_EQ(screen->setUps, 1);
}

TEST_F(WebViewControllerTest, ThePageFillsTheScreenAndLoadsEachValidURL) {
    server.page("/privacypolicy/index.html", "<h1>Privacy Policy</h1>");
    auto web = std::make_shared<WebViewController>();
    ASSERT_TRUE(web->webbView());  // made with the screen, before its view
    auto recorder = std::make_shared<Recorder>();
    web->webbView()->setNavigationDelegate(recorder);

    home->presentViewController(web, true);
    advance(1);
    EXPECT_EQ(web->navigationItem().largeTitleDisplayMode, tk::LargeTitleDisplayMode::Never);
    EXPECT_EQ(web->webbView()->superview(), web->view().get());
    EXPECT_EQ(web->webbView()->frame(), web->view()->bounds());

    // An empty string, text that is no URL and a path without scheme or host must each start
    // nothing, and nor must the nullopt that follows.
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
    // Exactly one start also shows that none of the refused values was held back and loaded later.
    EXPECT_EQ(recorder->starts, std::vector<std::string>{server.url("/privacypolicy/index.html")});
    EXPECT_EQ(recorder->finishes, 1);

    web->doneAction(nullptr);
    // Gives the dismissal time to finish before home is asked what it presents.
    advance(1);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}
