#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "toolkit/lists/ScrollView.h"
#include "toolkit/ui/TapGestureRecognizer.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/web/NativePageHost.h"
#include "toolkit/web/WebFixture.h"

using tk::NativePageHost;
using tk::Rect;
using Calls = std::vector<std::string>;
using Placement = NativePageHost::Placement;

namespace {

// What the web views asked of the platform's page host.
struct HostRecord {
    std::vector<std::pair<std::string, std::string>> loads;  // html, base
    std::vector<Placement> placements;
    NativePageHost::Events events;
    bool gone = false;
};

class FakePageHost : public NativePageHost {
  public:
    explicit FakePageHost(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {}
    ~FakePageHost() override { record_->gone = true; }
    void load(const std::string& html, const tk::URL& base, bool) override {
        record_->loads.emplace_back(html, base.absoluteString());
    }
    void place(const Placement& placement) override { record_->placements.push_back(placement); }

  private:
    std::shared_ptr<HostRecord> record_;
};

std::string describe(const Rect& r) {
    std::ostringstream s;
    s << '(' << int(r.x()) << ',' << int(r.y()) << ' ' << int(r.width()) << 'x' << int(r.height())
      << ')';
    return s.str();
}

std::string describe(const Placement& p) {
    std::string s = "frame " + describe(p.frame) + " clip " + describe(p.clip) + " radii";
    for (double r : p.cornerRadii)
        s += " " + std::to_string(int(r));
    s += " covered";
    for (const auto& [r, radius] : p.covered)
        s += " " + describe(r) + " radius " + std::to_string(int(radius));
    return s;
}

}  // namespace

// The web views of a platform that shows pages itself, in its own engine.
class NativePageTest : public WebViewTest {
  protected:
    void SetUp() override {
        WebViewTest::SetUp();
        NativePageHost::setFactory([this](NativePageHost::Events events) {
            auto record = std::make_shared<HostRecord>();
            record->events = std::move(events);
            hosts.push_back(record);
            return std::make_unique<FakePageHost>(record);
        });
    }
    void TearDown() override {
        NativePageHost::setFactory(nullptr);
        WebViewTest::TearDown();
    }
    // Lets the page arrive at the host (within 10 s of real time).
    void untilLoaded(size_t loads = 1) {
        for (int i = 0; i < 200 && (hosts.empty() || hosts.back()->loads.size() < loads); ++i) {
            frame();
            tk::URLSession::shared().waitForTransfers(0.05);
        }
        ASSERT_FALSE(hosts.empty());
        ASSERT_EQ(hosts.back()->loads.size(), loads);
    }

    std::vector<std::shared_ptr<HostRecord>> hosts;
};

TEST_F(NativePageTest, ThePageFetchedGoesToTheHostAndItsLinksToThePolicyDecision) {
    server.page("/", R"(<p><a href="next.html">Next</a></p>)");
    server.page("/next.html", "<p>Next page</p>");
    webView->load(tk::URLRequest(*tk::URL::make(server.url("/"))));
    untilLoaded();
    HostRecord& host = *hosts.back();
    EXPECT_EQ(host.loads[0], (std::pair<std::string, std::string>{
                                 R"(<p><a href="next.html">Next</a></p>)", server.url("/")}));
    // Loading until the host says the page and what it needs are in.
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start"}));
    EXPECT_TRUE(webView->isLoading());
    host.events.finished();
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "finish"}));
    EXPECT_FALSE(webView->isLoading());

    // A tapped link is the delegate's to decide; refused, nothing is fetched.
    delegate->policy = tk::NavigationActionPolicy::Cancel;
    host.events.linkActivated(server.url("/next.html"));
    frame();
    ASSERT_EQ(delegate->actions.size(), 2u);
    EXPECT_EQ(delegate->actions[1].navigationType, tk::NavigationType::LinkActivated);
    EXPECT_EQ(delegate->actions[1].request.url.absoluteString(), server.url("/next.html"));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/"}));

    delegate->policy = tk::NavigationActionPolicy::Allow;
    host.events.linkActivated("next.html");
    untilLoaded(2);
    EXPECT_EQ(hosts.size(), 1u) << "one host for the view's life";
    EXPECT_EQ(host.loads[1].second, server.url("/next.html"));

    webView->removeFromSuperview();
    webView.reset();
    EXPECT_TRUE(host.gone) << "the page goes with its view";
}

// Where the page is placed, frame after frame: with the view as it is shown
// (scrolled, cut by what clips it, mid-animation) and under what the app
// draws over it.
TEST_F(NativePageTest, ThePageIsPlacedWhereItsViewShowsAndHiddenWhereItIsCovered) {
    struct Case {
        const char* what;
        // Given the holder (a 390 x 400 view at y 100) and the page (300 x 50
        // at 20, 30 in it, corner radius 20).
        std::function<void(tk::View& holder, tk::WebView& page)> arrange;
        Rect frame, clip;
        std::vector<Placement::Cover> covered;
        // Of the clip's corners, clockwise from the top left; none where
        // nothing shows.
        std::array<double, 4> radii = {20, 20, 20, 20};
    };
    const Rect shown(20, 130, 300, 50);
    auto opaque = [](Rect r, tk::Color c = tk::Color::white()) {
        auto v = std::make_shared<tk::View>(r);
        v->setBackgroundColor(c);
        return v;
    };
    const std::vector<Case> cases = {
        {"at rest", [](tk::View&, tk::WebView&) {}, shown, shown, {}},
        {"scrolled with its scroll view",
         [](tk::View& holder, tk::WebView& page) {
             auto scroll = std::make_shared<tk::ScrollView>(Rect(0, 0, 390, 400));
             scroll->setContentSize({390, 2000});
             holder.addSubview(scroll);
             scroll->addSubview(page.shared_from_this());
             scroll->setContentOffset({0, 20});
         },
         Rect(20, 110, 300, 50),
         Rect(20, 110, 300, 50),
         {}},
        {"cut by a view that clips",
         [](tk::View& holder, tk::WebView& page) {
             holder.setClipsToBounds(true);
             page.setFrame(Rect(20, 380, 300, 50));
         },
         Rect(20, 480, 300, 50),
         Rect(20, 480, 300, 20),
         {},
         {20, 20, 0, 0}},
        // A phone's sheet: its top corners rounded, its foot at the
        // screen's; the page fills it.
        {"filling a sheet with rounded top corners",
         [](tk::View& holder, tk::WebView& page) {
             holder.setClipsToBounds(true);
             holder.layer().setCornerRadius(30);
             holder.layer().setMaskedCorners(tk::render::kTopLeft | tk::render::kTopRight);
             page.layer().setCornerRadius(0);
             page.setFrame(holder.bounds());
         },
         Rect(0, 100, 390, 400),
         Rect(0, 100, 390, 400),
         {},
         {30, 30, 0, 0}},
        {"half way through a move",
         [](tk::View&, tk::WebView& page) {
             tk::View::animate(1, 0, tk::kAnimationOptionCurveLinear,
                               [&] { page.setFrame(Rect(20, 230, 300, 50)); });
             // The frame that follows makes it half way.
             advance(0.5 - tk::RunLoop::kFrameInterval);
         },
         Rect(20, 230, 300, 50),
         Rect(20, 230, 300, 50),
         {}},
        {"partly under a view drawn over it",
         [&](tk::View& holder, tk::WebView&) { holder.addSubview(opaque(Rect(0, 40, 390, 100))); },
         shown,
         shown,
         {{Rect(20, 140, 300, 40)}}},
        {"its own round close button over it",
         [&](tk::View&, tk::WebView& page) {
             auto close = opaque(Rect(260, 10, 30, 30));
             close->layer().setCornerRadius(15);
             page.addSubview(close);
         },
         shown,
         shown,
         {{Rect(280, 140, 30, 30), 15}}},
        {"under a clear view, uncovered",
         [](tk::View& holder, tk::WebView&) {
             holder.addSubview(std::make_shared<tk::View>(Rect(0, 0, 390, 400)));
         },
         shown,
         shown,
         {}},
        {"wholly under a dimming layer",
         [&](tk::View& holder, tk::WebView&) {
             auto dim = opaque(Rect(0, 0, 390, 844), tk::Color::black());
             dim->setAlpha(0.4);
             holder.window()->addSubview(dim);
         },
         shown,
         Rect(),
         {}},
        {"in a hidden holder",
         [](tk::View& holder, tk::WebView&) { holder.setHidden(true); },
         Rect(),
         Rect(),
         {}},
        {"out of the window",
         [](tk::View&, tk::WebView& page) { page.removeFromSuperview(); },
         Rect(),
         Rect(),
         {}},
    };
    webView->removeFromSuperview();
    for (const Case& c : cases) {
        hosts.clear();
        auto holder = std::make_shared<tk::View>(Rect(0, 100, 390, 400));
        window->addSubview(holder);
        auto page = std::make_shared<tk::WebView>(Rect(20, 30, 300, 50));
        page->layer().setCornerRadius(20);
        holder->addSubview(page);
        page->loadHTMLString("<p>Teaser</p>", tk::URL::make("http://127.0.0.1/"));
        frame();
        ASSERT_EQ(hosts.size(), 1u) << c.what;
        c.arrange(*holder, *page);
        frame();
        Placement want{c.frame, c.clip, c.clip.isEmpty() ? std::array<double, 4>{} : c.radii,
                       c.covered};
        ASSERT_FALSE(hosts[0]->placements.empty()) << c.what;
        EXPECT_EQ(describe(hosts[0]->placements.back()), describe(want)) << c.what;
        // A frame that changes nothing places nothing again.
        size_t placed = hosts[0]->placements.size();
        frame();
        if (!page->layer().hasAnimations()) {
            EXPECT_EQ(hosts[0]->placements.size(), placed) << c.what;
        }
        for (auto& v : std::vector<std::shared_ptr<tk::View>>(window->subviews()))
            v->removeFromSuperview();
        advance(2);
    }
}

// The tap recogniser beside the page (the teaser's) sees the taps the page
// hands back, but only where the page shows.
TEST_F(NativePageTest, TapsOnThePageReachTheViewsRecognisersWhereThePageShows) {
    struct Beside : tk::GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneously(tk::GestureRecognizer&,
                                                            tk::GestureRecognizer&) override {
            return true;
        }
    };
    auto beside = std::make_shared<Beside>();
    int taps = 0;
    webView->setFrame(Rect(20, 100, 300, 50));
    auto tap = tk::TapGestureRecognizer::create([&](auto&) { ++taps; });
    tap->setDelegate(beside);
    webView->addGestureRecognizer(tap);
    auto cover = std::make_shared<tk::View>(Rect(0, 0, 100, 50));
    cover->setBackgroundColor(tk::Color::white());
    webView->addSubview(cover);
    webView->loadHTMLString("<p>Teaser</p>", tk::URL::make("http://127.0.0.1/"));
    frame();
    ASSERT_EQ(hosts.size(), 1u);
    hosts[0]->events.tapped({200, 20});
    frame();
    EXPECT_EQ(taps, 1);
    // Under the view over the page, and outside its box: a page's own
    // script could say anything.
    hosts[0]->events.tapped({50, 20});
    hosts[0]->events.tapped({200, 80});
    frame();
    EXPECT_EQ(taps, 1);
    // A round view over it covers its disc: in the corners of its box the
    // page shows, and a tap there counts.
    cover->setFrame(Rect(100, 0, 50, 50));
    cover->layer().setCornerRadius(25);
    frame();
    hosts[0]->events.tapped({104, 4});
    frame();
    EXPECT_EQ(taps, 2);
    hosts[0]->events.tapped({125, 25});
    hosts[0]->events.tapped({125, 1});
    frame();
    EXPECT_EQ(taps, 2);
}

TEST_F(NativePageTest, AFingerPullingThePageDownFromItsTopPullsTheSheetThatHoldsIt) {
    using Phase = tk::TouchInput::Phase;
    auto root = std::make_shared<tk::ViewController>();
    window->setRootViewController(root);
    auto sheet = std::make_shared<tk::ViewController>();
    sheet->modalPresentationStyle = tk::ModalPresentationStyle::PageSheet;
    auto page = std::make_shared<tk::WebView>(Rect(0, 0, 390, 700));
    sheet->view()->addSubview(page);
    // A bar over the page's top, as the web screen's navigation bar is.
    auto bar = std::make_shared<tk::View>(Rect(0, 0, 390, 50));
    bar->setBackgroundColor(tk::Color::white());
    sheet->view()->addSubview(bar);
    root->presentViewController(sheet, false);
    page->loadHTMLString("<p>Policy</p>", tk::URL::make("http://127.0.0.1/"));
    frame();
    auto& record = *hosts.back();
    const double sheetTop = record.placements.back().frame.y();
    // The page says where the finger is in its own box, which moves with
    // the sheet: a finger going down by `by` from window point (200, y).
    auto stroke = [&](double y, double by, Phase last) {
        auto inPage = [&](double windowY) {
            return tk::Point{200, windowY - record.placements.back().frame.y()};
        };
        record.events.pulled(Phase::Began, inPage(y));
        frame();
        for (int step = 1; step <= 10; ++step) {
            record.events.pulled(Phase::Moved, inPage(y + by * step / 10));
            frame();
        }
        record.events.pulled(last, inPage(y + by));
        advance(1);
    };

    stroke(sheetTop + 20, 400, Phase::Ended);
    EXPECT_EQ(root->presentedViewController(), sheet.get())
        << "begun under the bar over the page: the page cannot pull what lies over it";
    stroke(sheetTop + 80, 400, Phase::Cancelled);
    EXPECT_EQ(root->presentedViewController(), sheet.get()) << "a cancelled pull springs back";
    EXPECT_EQ(record.placements.back().frame.y(), sheetTop);
    stroke(sheetTop + 80, 60, Phase::Ended);
    EXPECT_EQ(root->presentedViewController(), sheet.get()) << "too short a pull springs back";

    // Followed to the end, the sheet goes down with the finger, then away.
    stroke(sheetTop + 80, 400, Phase::Moved);
    EXPECT_NEAR(record.placements.back().frame.y(), sheetTop + 400, 1);
    record.events.pulled(Phase::Ended, {200, 80});
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
