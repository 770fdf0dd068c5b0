#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/LocalHTTPServer.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/UiFixture.h"
#include "toolkit/web/WebView.h"

// Writes down what a web view tells its delegate, and answers its policy questions
// with `policy`.
struct RecordingNavigationDelegate : tk::WebViewNavigationDelegate {
    void decidePolicyForNavigationAction(
        tk::WebView&, const tk::NavigationAction& action,
        std::function<void(tk::NavigationActionPolicy)> decisionHandler) override {
        actions.push_back(action);
        calls.push_back(action.navigationType == tk::NavigationType::LinkActivated ? "decide link"
                                                                                   : "decide");
        decisionHandler(policy);
    }
    void didStartProvisionalNavigation(tk::WebView&) override { calls.push_back("start"); }
    void didFinishNavigation(tk::WebView&) override { calls.push_back("finish"); }
    void didFailProvisionalNavigation(tk::WebView&, const tk::URLError& error) override {
        calls.push_back("fail");
        errors.push_back(error.code);
    }

    tk::NavigationActionPolicy policy = tk::NavigationActionPolicy::Allow;
    std::vector<tk::NavigationAction> actions;
    std::vector<std::string> calls;
    std::vector<tk::URLErrorCode> errors;
};

// A phone window holding a full-screen web view, a local server and a delegate.
class WebViewTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        webView = std::make_shared<tk::WebView>(tk::Rect(0, 0, 390, 844));
        delegate = std::make_shared<RecordingNavigationDelegate>();
        webView->setNavigationDelegate(delegate);
        window->addSubview(webView);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        server.stop();
        tk::URLSession::shared().waitForTransfers(5);
        webView.reset();
        UiTest::TearDown();
    }

    void load(const std::string& path, double timeout = 10) {
        webView->load(tk::URLRequest(*tk::URL::make(server.url(path)),
                                     tk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                     timeout));
        settle();
    }
    // Lets the page and everything it fetches arrive, then draws a frame.
    // Each arrival can start further fetches (the page its style sheets and
    // images), so it goes round until the view has finished loading, within
    // `seconds` of real time: a fixed number of rounds fell short on a busy
    // machine.
    void settle(double seconds = 10) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        do {
            frame();
            std::chrono::duration<double> left = deadline - Clock::now();
            tk::URLSession::shared().waitForTransfers(std::max(0.0, left.count()));
        } while (webView->isLoading() && Clock::now() < deadline);
        frame();
    }
    // Renders the window as the headless runner does.
    void render() {
        tk::render::DrawList list;
        tk::Application::shared().compose(list);
        renderer = tk::render::Renderer::makeSoftware(390, 844);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        pixels = renderer->readPixels();
    }
    std::array<int, 3> at(int x, int y) const {
        const uint8_t* p = pixels->rgba.data() + (size_t(y) * pixels->width + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // How many pixels of a box are darker than mid grey.
    int darkPixels(int x0, int y0, int w, int h) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                auto c = at(x, y);
                n += c[0] + c[1] + c[2] < 3 * 128;
            }
        return n;
    }
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& r : server.requests())
            paths.push_back(r.path);
        return paths;
    }

    zimble::testing::LocalHTTPServer server;
    std::shared_ptr<tk::WebView> webView;
    std::shared_ptr<RecordingNavigationDelegate> delegate;
    std::unique_ptr<tk::render::Renderer> renderer;
    std::shared_ptr<tk::render::Bitmap> pixels;
};
