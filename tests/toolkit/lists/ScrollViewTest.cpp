#include "toolkit/lists/ListsFixture.h"
#include "toolkit/lists/ScrollView.h"

#include <cmath>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/ViewController.h"

using namespace tk;
using lists_test::ListsTest;

namespace {

// Counts what a content view hears of its touches.
class TouchRecorder : public View {
  public:
    using View::View;
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const TouchSet&, const Event&) override { ++began; }
    void touchesEnded(const TouchSet&, const Event&) override { ++ended; }
    void touchesCancelled(const TouchSet&, const Event&) override { ++cancelled; }
};

class Recorder : public ScrollViewDelegate {
  public:
    int began = 0, endedDecelerating = 0, scrolled = 0;
    bool lastWillDecelerate = false;
    void scrollViewDidScroll(ScrollView&) override { ++scrolled; }
    void scrollViewWillBeginDragging(ScrollView&) override { ++began; }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        lastWillDecelerate = decelerate;
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++endedDecelerating; }
};

class ScrollViewTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        scroll = std::make_shared<ScrollView>(Rect{0, 0, 390, 844});
        scroll->setContentSize({390, 3000});
        scroll->setDelegate(recorder);
        content = std::make_shared<TouchRecorder>(Rect{0, 0, 390, 3000});
        scroll->addSubview(content);
        window->addSubview(scroll);
        frame();
    }
    double offsetY() const { return scroll->contentOffset().y; }

    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<TouchRecorder> content;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, ContentFollowsTheFingerAndCancelsTheTouchUnderIt) {
    // A finger resting past the delay presses the content; the drag that
    // follows takes the touch back.
    down({200, 600});
    advance(tk::ScrollView::kContentTouchDelay);
    EXPECT_EQ(content->began, 1);
    for (int i = 1; i <= 30; ++i)
        frame(), move({200, 600 - i * 200.0 / 30});
    EXPECT_EQ(content->cancelled, 1);
    up({200, 400});
    advance(1);
    scroll->setContentOffset({0, 0});

    // One that drags at once never reaches the content.
    content->began = content->cancelled = 0;
    drag({200, 600}, {200, 400}, 0.5, false);
    EXPECT_NEAR(offsetY(), 200, 0.01);  // what was under the finger still is
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(recorder->began, 2);
    EXPECT_EQ(content->began, 0);
    EXPECT_EQ(content->cancelled, 0);
    // The finger stops before it lifts: no flick.
    for (int i = 0; i < 10; ++i)
        frame(), move({200, 400});
    up({200, 400});
    EXPECT_FALSE(recorder->lastWillDecelerate);
    EXPECT_EQ(content->ended, 0);
    advance(1);
    EXPECT_NEAR(offsetY(), 200, 0.01);
}

TEST_F(ScrollViewTest, TapReachesTheContentUntouched) {
    tap({100, 100});
    EXPECT_EQ(content->began, 1);
    EXPECT_EQ(content->ended, 1);
    EXPECT_EQ(content->cancelled, 0);
    EXPECT_EQ(offsetY(), 0);
}

TEST_F(ScrollViewTest, FlickCoastsSlowingDownAndStops) {
    drag({200, 700}, {200, 400}, 0.1);
    EXPECT_TRUE(recorder->lastWillDecelerate);
    double released = offsetY();
    advance(0.2);
    double early = offsetY() - released;
    advance(0.2);
    double later = offsetY() - released - early;
    EXPECT_GT(early, 100);
    EXPECT_LT(later, early);  // slowing down
    advance(5);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder->endedDecelerating, 1);
    EXPECT_GT(offsetY(), released + 300);
    EXPECT_LE(offsetY(), scroll->maximumContentOffset().y);
}

TEST_F(ScrollViewTest, EdgesStretchThenSpringBack) {
    struct Case {
        const char* name;
        Point from, to;
        double seconds;
        double restsAt;
    };
    const double bottom = 3000 - 844;
    const Case cases[] = {
        {"pulled down past the top", {200, 200}, {200, 500}, 0.5, 0},
        {"flicked hard past the bottom", {200, 800}, {200, 100}, 0.1, bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restsAt > 0)
            scroll->setContentOffset({0, bottom - 300});
        double start = offsetY();
        drag(c.from, c.to, c.seconds);
        double pulled = (c.to - c.from).y;
        if (c.restsAt == 0) {
            // The rubber band gives less than the finger did.
            EXPECT_LT(offsetY(), 0);
            EXPECT_GT(offsetY(), start - pulled);
        }
        double furthest = offsetY();
        for (int i = 0; i < 120; ++i) {
            frame();
            furthest =
                c.restsAt > 0 ? std::max(furthest, offsetY()) : std::min(furthest, offsetY());
        }
        if (c.restsAt > 0) {
            EXPECT_GT(furthest, bottom);  // it overshoots before it settles
        }
        advance(3);
        EXPECT_DOUBLE_EQ(offsetY(), c.restsAt);
        EXPECT_FALSE(scroll->isDecelerating());
    }
}

// A quick flick up near the end of the list (350 points in 66 ms, as a busy
// page may deliver its events) once carried the content thousands of
// points past its end, a blank screen for most of a second.
TEST_F(ScrollViewTest, AQuickFlickPastTheEndBouncesALittleAndComesBackAtOnce) {
    struct Case {
        const char* name;
        std::vector<double> gaps;  // between the finger's events
    };
    std::vector<double> paired, heldUp = {0.11};
    for (int i = 0; i < 5; ++i)
        paired.insert(paired.end(), {0.011, 0.001});
    paired.push_back(0.006);
    heldUp.resize(11, 0.0001);
    const Case cases[] = {
        {"evenly, 6 ms apart", std::vector<double>(11, 0.006)},
        {"in pairs 1 ms apart", paired},
        {"held up 110 ms, then all within 1 ms", heldUp},
        {"all within 1 ms", std::vector<double>(11, 0.0001)},
    };
    const double bottom = 3000 - 844;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({0, bottom - 200});
        flick({195, 700}, {195, 350}, c.gaps);
        double furthest = offsetY();
        const double released = RunLoop::main().now();
        while (scroll->isDecelerating() && RunLoop::main().now() - released < 2) {
            frame();
            furthest = std::max(furthest, offsetY());
        }
        EXPECT_GT(furthest, bottom + 20);   // carried past the end
        EXPECT_LT(furthest, bottom + 150);  // rows fill most of the screen
        EXPECT_LT(RunLoop::main().now() - released, 0.8);
        EXPECT_DOUBLE_EQ(offsetY(), bottom);
        EXPECT_EQ(content->began, 0);
    }
}

TEST_F(ScrollViewTest, WithoutBounceTheEdgesAreHard) {
    scroll->setBounces(false);
    drag({200, 200}, {200, 500}, 0.5, false);
    EXPECT_EQ(offsetY(), 0);
    up({200, 500});
    scroll->setContentOffset({0, 2000});
    drag({200, 800}, {200, 100}, 0.1);
    advance(3);
    EXPECT_DOUBLE_EQ(offsetY(), 3000 - 844);
}

TEST_F(ScrollViewTest, DisabledOrCrossAxisDragsLeaveTheContentToItsViews) {
    scroll->setScrollEnabled(false);
    drag({200, 600}, {200, 300}, 0.3);
    EXPECT_EQ(offsetY(), 0);
    EXPECT_EQ(content->cancelled, 0);
    EXPECT_EQ(content->ended, 1);

    scroll->setScrollEnabled(true);
    drag({300, 400}, {50, 410}, 0.3);  // sideways: nothing to scroll that way
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    EXPECT_EQ(content->cancelled, 0);
    EXPECT_EQ(content->ended, 2);
}

TEST_F(ScrollViewTest, FingerOnCoastingContentStopsItWithoutTouchingIt) {
    drag({200, 700}, {200, 300}, 0.1);
    advance(0.2);
    ASSERT_TRUE(scroll->isDecelerating());
    int beganBefore = content->began;
    down({200, 400});
    double caught = offsetY();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(content->began, beganBefore);
    advance(0.5);
    up({200, 400});
    EXPECT_EQ(offsetY(), caught);
    EXPECT_EQ(content->ended, 0);
}

TEST_F(ScrollViewTest, IndicatorShowsWhileScrollingUnlessHidden) {
    drag({200, 600}, {200, 400}, 0.3, false);
    View* bar = scroll->verticalScrollIndicator();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->superview(), scroll.get());
    EXPECT_EQ(scroll->subviews().back().get(), bar);
    // Its length shows how much of the content is in view, its place where.
    EXPECT_NEAR(bar->frame().height(), (844 - 6) * 844.0 / 3000, 0.5);
    EXPECT_GT(bar->frame().y(), offsetY());
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    up({200, 400});
    advance(4);
    EXPECT_EQ(bar->superview(), nullptr);

    scroll->setShowsVerticalScrollIndicator(false);
    drag({200, 600}, {200, 400}, 0.3, false);
    EXPECT_EQ(bar->superview(), nullptr);
    up({200, 400});
}

TEST_F(ScrollViewTest, InsetsWidenTheRange) {
    scroll->setContentInset({100, 30, 30, 30});
    EXPECT_EQ(scroll->minimumContentOffset(), Point(-30, -100));
    EXPECT_EQ(scroll->maximumContentOffset(), Point(30, 3000 + 30 - 844));
    EXPECT_EQ(offsetY(), -100);  // the content stays put below the new inset
    scroll->setContentOffset({0, 500}, true);
    advance(0.1);
    EXPECT_GT(offsetY(), -100);
    EXPECT_LT(offsetY(), 500);
    advance(0.5);
    EXPECT_EQ(offsetY(), 500);
}

}  // namespace

namespace {

// A list filling its screen in a navigation stack, under the bar, or one
// placed below the bar.
class BarBackdropTest : public ListsTest {
  protected:
    void show(double listTop) {
        screen = std::make_shared<ViewController>();
        list = std::make_shared<ScrollView>(Rect(0, listTop, 390, 844 - listTop));
        list->setContentSize({390, 3000});
        screen->view()->addSubview(list);
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        advance(0.1);
    }
    void scrollTo(double y) {
        list->setContentOffset({0, y});
        advance(0.3);
    }

    std::shared_ptr<ViewController> screen;
    std::shared_ptr<ScrollView> list;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(BarBackdropTest, ABarShowsABackdropOnlyWhileContentPassesUnderIt) {
    show(0);
    NavigationBar& bar = nav->navigationBar();
    EXPECT_FALSE(bar.showsBackdrop());
    scrollTo(60);
    EXPECT_TRUE(bar.showsBackdrop());
    scrollTo(0);
    EXPECT_FALSE(bar.showsBackdrop());

    // A bar with a colour of its own needs none.
    bar.setBackgroundColor(Color::white());
    scrollTo(60);
    EXPECT_FALSE(bar.showsBackdrop());
}

// Scrolled under, the bar looks like part of its screen: the screen's own
// colour, moved only as far as its items need to stand out, never a band of
// another colour (a near-black one over a pastel sheet looked glued on).
TEST_F(BarBackdropTest, TheBackdropIsTheScreensColourWithItsItemsReadable) {
    struct Case {
        const char* name;
        Color screen;
        std::optional<Color> items;
        double mostChange;  // of any component, from the screen's colour
        // Shown by a gradient to black from the top, over a red background.
        bool gradient = false;
    };
    for (const Case& c :
         {Case{"pastel sheet, white items", {0.78, 0.81, 0.52}, Color::white(), 0.25},
          Case{"light grey, system tint", {0.95, 0.95, 0.96}, std::nullopt, 0.01},
          Case{"dark sheet, white items", {0.12, 0.22, 0.45}, Color::white(), 0.01},
          Case{"white, black items", Color::white(), Color::black(), 0.01},
          Case{"dark gradient, white items", {0.12, 0.22, 0.45}, Color::white(), 0.01, true}}) {
        SCOPED_TRACE(c.name);
        show(0);
        NavigationBar& bar = nav->navigationBar();
        Color expected = c.screen;
        if (c.gradient) {
            screen->view()->setBackgroundColor(Color(0.9, 0.1, 0.1));
            auto gradient = std::make_shared<GradientLayer>();
            gradient->setFrame(screen->view()->bounds());
            gradient->setColors({c.screen, Color::black()});
            screen->view()->layer().insertSublayer(gradient, 0);
            const double middle = bar.statusBarInset() + 22;
            expected = Color::lerp(c.screen, Color::black(), middle / 844);
        } else {
            screen->view()->setBackgroundColor(c.screen);
        }
        bar.setTintColor(c.items);
        scrollTo(60);
        ASSERT_TRUE(bar.showsBackdrop());

        render::DrawList list;
        Application::shared().compose(list);
        auto renderer = render::Renderer::makeSoftware(390, 844);
        renderer->draw(list);
        auto pixels = renderer->readPixels();
        const int x = 300, y = int(bar.statusBarInset()) + 22;  // clear of items and hairline
        const uint8_t* p = &pixels->rgba[(size_t(y) * pixels->width + x) * 4];
        const Color shown(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
        for (auto [got, want] :
             {std::pair{shown.red(), expected.red()}, std::pair{shown.green(), expected.green()},
              std::pair{shown.blue(), expected.blue()}})
            EXPECT_NEAR(got, want, c.mostChange + 1 / 255.0);
        const Color items = c.items.value_or(Color(0.0, 0.478, 1.0));
        auto lum = [](const Color& k) {
            return 0.2126 * k.red() + 0.7152 * k.green() + 0.0722 * k.blue();
        };
        // The items read at least as well on it as on the screen at rest.
        EXPECT_GE(std::fabs(lum(shown) - lum(items)), std::fabs(lum(expected) - lum(items)) - 0.01);
    }
}

TEST_F(BarBackdropTest, AListBelowTheBarLeavesItClear) {
    show(400);
    scrollTo(200);
    EXPECT_FALSE(nav->navigationBar().showsBackdrop());
}

// Only the list under the bar moves it: a second scroll view lower on the
// screen (a carousel, a page's own scroller) scrolling on its own leaves a
// collapsed large title, the backdrop and the bar's height as they are.
TEST_F(BarBackdropTest, AnotherScrollViewBelowTheBarLeavesTheCollapseAlone) {
    show(0);
    screen->setTitle("Menu");
    NavigationBar& bar = nav->navigationBar();
    bar.setPrefersLargeTitles(true);
    auto other = std::make_shared<ScrollView>(Rect(0, 600, 390, 200));
    other->setContentSize({390, 1000});
    screen->view()->addSubview(other);
    scrollTo(120);
    ASSERT_EQ(bar.largeTitleCollapse(), 1);
    ASSERT_TRUE(bar.showsBackdrop());
    const double collapsedHeight = bar.currentHeight();
    ASSERT_LT(collapsedHeight, bar.barHeight());

    other->setContentOffset({0, 50});
    advance(0.3);
    EXPECT_EQ(bar.largeTitleCollapse(), 1);
    EXPECT_TRUE(bar.showsBackdrop());
    EXPECT_EQ(bar.currentHeight(), collapsedHeight);
}

}  // namespace

namespace {

// Flicks of the parents' menu: under a large title, each one carried far
// past the end once stayed there, the list blank below its last row.
TEST_F(BarBackdropTest, AFlickPastTheEndUnderALargeTitleComesBackToTheEnd) {
    show(0);
    screen->setTitle("Menu");
    nav->navigationBar().setPrefersLargeTitles(true);
    list->setContentSize({390, 1400});
    list->setContentInset({96, 0, 34, 0});
    advance(0.1);
    // Flicks of several speeds, so the flick's predicted rest takes values
    // that do not survive adding the bar's inset and taking it away again.
    for (double seconds = 0.1; seconds < 0.31; seconds += 0.02) {
        SCOPED_TRACE(seconds);
        scrollTo(-96);
        drag({195, 744}, {195, 344}, seconds);
        advance(5);
        EXPECT_DOUBLE_EQ(list->contentOffset().y, list->maximumContentOffset().y);
    }
}

}  // namespace
