// Renders a level and each pop animation mid-flight on the software
// renderer, writes the frames as PNGs for a person to look at (into
// $ZIMBLE_SHOTS or the test temp folder) and probes the pixels that make a
// dot look finished: a clean disc, a white ring, a smooth background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ClassicFixture.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Compositor.h"

using tk::Point;

namespace {

constexpr double kScale = 2;
constexpr int kWidth = 390 * 2, kHeight = 844 * 2;

class LookTest : public ClassicTest {
  protected:
    void SetUp() override {
        ClassicTest::SetUp();
        tk::Application::shared().setScreen({390, 844}, kScale, tk::UserInterfaceIdiom::Phone);
        tk::setRandomSource(tk::makeSeededRandom(5));
        const char* env = std::getenv("ZIMBLE_SHOTS");
        shots = env ? std::filesystem::path(env)
                    : std::filesystem::path(::testing::TempDir()) / "zimble-classic-shots";
        std::filesystem::create_directories(shots);
        level = ZBSLevelView::create(window->bounds(), 6, false);
        window->addSubview(level);
        advance(1.5);
        const Point centers[] = {{100, 160}, {290, 160}, {100, 420},
                                 {290, 420}, {100, 680}, {290, 680}};
        for (size_t i = 0; i < 6; ++i) {
            level->dots()[i]->setCenter(centers[i]);
            level->dots()[i]->setBallMovement({0, 0});
        }
    }

    // Renders the window, writes NAME.png and keeps the pixels.
    void shoot(const std::string& name) {
        tk::render::DrawList list;
        list.setScale(kScale);
        tk::Compositor::compose(window->layer(), list);
        auto renderer = tk::render::Renderer::makeSoftware(kWidth, kHeight);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        EXPECT_TRUE(renderer->writePNG((shots / (name + ".png")).string()));
        pixels = renderer->readPixels();
    }
    // The colour at a point of the screen, 0..255 a component.
    std::array<int, 3> at(Point p) const {
        int x = static_cast<int>(p.x * kScale), y = static_cast<int>(p.y * kScale);
        const uint8_t* px = pixels->rgba.data() + (size_t(y) * pixels->width + x) * 4;
        return {px[0], px[1], px[2]};
    }
    static void expectColor(std::array<int, 3> got, tk::Color want, int tolerance) {
        EXPECT_NEAR(got[0], want.red() * 255, tolerance);
        EXPECT_NEAR(got[1], want.green() * 255, tolerance);
        EXPECT_NEAR(got[2], want.blue() * 255, tolerance);
    }
    // Pixels close to white inside a square of the screen.
    int whitePixels(tk::Rect area) const {
        int n = 0;
        for (double y = area.minY(); y < area.maxY(); y += 0.5)
            for (double x = area.minX(); x < area.maxX(); x += 0.5) {
                auto c = at({x, y});
                n += c[0] > 235 && c[1] > 235 && c[2] > 235;
            }
        return n;
    }

    std::filesystem::path shots;
    std::shared_ptr<ZBSLevelView> level;
    std::shared_ptr<tk::render::Bitmap> pixels;
};

}  // namespace

TEST_F(LookTest, DotsAreCleanDiscsWithWhiteRingsOverASmoothGradient) {
    shoot("classic-level");
    for (const auto& dot : level->dots()) {
        Point c = dot->center();
        expectColor(at(c), dot->bgColor(), 2);
        expectColor(at({c.x + 30, c.y - 20}), dot->bgColor(), 2);
        // The 10-point ring is centred on the edge: 55 to 65 from the centre.
        for (double a = 0; a < 6.28; a += 0.7) {
            auto ring = at({c.x + 60 * std::cos(a), c.y + 60 * std::sin(a)});
            EXPECT_GT(ring[0] + ring[1] + ring[2], 3 * 250) << a;
        }
        auto outside = at({c.x + 68, c.y});
        EXPECT_LT(outside[0] + outside[1] + outside[2], 3 * 200);
    }
    // Down the gap between the columns the background changes by at most a
    // step or two from pixel to pixel: no bands.
    for (double y = 5; y < 840; y += 0.5) {
        auto a = at({195, y}), b = at({195, y + 0.5});
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::abs(a[k] - b[k]), 2) << y;
    }
    auto top = at({5, 5}), bottom = at({385, 839});
    EXPECT_GT(top[0] + top[1] + top[2], bottom[0] + bottom[1] + bottom[2]);
}

TEST_F(LookTest, EachPopAnimationMidFlight) {
    struct Case {
        const char* name;
        double degrees;  // side of the dot that is hit
        double after;    // seconds into the animation when shot
        bool particles;  // white pieces fly about the dot
    } cases[] = {
        {"pop-color-explosion", 20, 0.25, true}, {"pop-split", 90, 0.2, true},
        {"pop-explosion", 150, 0.15, true},      {"pop-spiral", 200, 0.4, false},
        {"pop-pop", 270, 0.15, false},           {"pop-fall", 330, 0.3, false},
    };
    level->dots()[0]->removeFromSuperview();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dot = PopDot::create(level->bounds(), 120);
        level->addSubview(dot);
        advance(0.6);
        dot->setCenter({195, 300});
        double a = c.degrees * 3.14159265 / 180;
        dot->popWithAnimationForPoint({60 + 40 * std::cos(a), 60 + 40 * std::sin(a)});
        advance(c.after);
        shoot(c.name);
        auto during = pixels;
        if (c.particles) {
            EXPECT_GT(whitePixels({95, 170, 200, 260}), 100);
        }
        // Whatever is left of the pop shows: the frame differs from one
        // without it.
        auto saved = level->subviews();
        const auto& live = level->dots();
        for (const auto& v : saved)
            if (std::find(live.begin(), live.end(), v) == live.end())
                v->setHidden(true);
        shoot("baseline");
        int changed = 0;
        for (size_t i = 0; i < during->rgba.size(); i += 4)
            changed += std::abs(during->rgba[i] - pixels->rgba[i]) +
                           std::abs(during->rgba[i + 1] - pixels->rgba[i + 1]) >
                       24;
        EXPECT_GT(changed, 800);
        for (const auto& v : saved)
            v->setHidden(false);
        advance(2);
    }
    std::filesystem::remove(shots / "baseline.png");
    std::cout << "screenshots in " << shots << "\n";
}

// A border of a million points, from a damaged store, turned the whole home
// screen white; it draws as the slider's thickest ring around each colour.
TEST_F(LookTest, AHugeStoredBorderDrawsAsTheThickestRing) {
    level->removeFromSuperview();
    defaults().setFloat(1e6, "DOT_BORDER_SIZE");
    auto home = ZBSLevelView::create(window->bounds(), 5, false);
    window->addSubview(home);
    advance(1.5);
    shoot("classic-huge-border");
    // Five 120-point dots in 28-point rings cover well under a quarter.
    int samples = 390 * 2 * 844 * 2;
    EXPECT_LT(whitePixels(window->bounds()), samples / 4);
    ASSERT_EQ(home->dots().size(), 5u);
    auto centre = home->dots()[4]->center();
    expectColor(at(centre), home->dots()[4]->bgColor(), 2);
}
