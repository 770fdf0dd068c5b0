// Renders the settings sheet on the software renderer at phone and tablet
// size and probes what a parent sees at its edges: the close cross above
// the drifting preview, the bar's bottom edge over the preview, and the
// sheet's rounded bottom corners over the dimming. The frames are written
// as PNGs for a person to look at (into $ZIMBLE_SHOTS or the test temp
// folder).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "settings/SettingsFixture.h"
#include "settings/SettingsViewController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/lists/TableView.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/NavigationBar.h"

namespace {

constexpr double kScale = 2;

class SettingsLookTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        const char* env = std::getenv("ZIMBLE_SHOTS");
        shots = env ? std::filesystem::path(env)
                    : std::filesystem::path(::testing::TempDir()) / "zimble-settings-shots";
        std::filesystem::create_directories(shots);
    }

    // Renders the window, writes NAME.png and keeps the pixels.
    void shoot(const std::string& name) {
        frame();
        tk::render::DrawList list;
        list.setScale(kScale);
        tk::Compositor::compose(window->layer(), list);
        tk::Size size = window->bounds().size;
        auto renderer =
            tk::render::Renderer::makeSoftware(int(size.width * kScale), int(size.height * kScale));
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        EXPECT_TRUE(renderer->writePNG((shots / (name + ".png")).string()));
        pixels = renderer->readPixels();
    }
    std::array<int, 3> at(tk::Point p) const {
        int x = static_cast<int>(p.x * kScale), y = static_cast<int>(p.y * kScale);
        const uint8_t* px = pixels->rgba.data() + (size_t(y) * pixels->width + x) * 4;
        return {px[0], px[1], px[2]};
    }
    static bool white(std::array<int, 3> c, int least = 235) {
        return c[0] > least && c[1] > least && c[2] > least;
    }
    static int difference(std::array<int, 3> a, std::array<int, 3> b) {
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    }

    std::filesystem::path shots;
    std::shared_ptr<tk::render::Bitmap> pixels;
};

tk::Rect inWindow(tk::View& view) {
    return view.convertRectToView(view.bounds(), nullptr);
}

}  // namespace

TEST_F(SettingsLookTest, TheCrossLiesAboveThePreviewAndTheSheetsEdgesDrawNoStrayLines) {
    struct Device {
        const char* name;
        tk::Size size;
        tk::UserInterfaceIdiom idiom;
    };
    for (const Device& d : {Device{"phone", {390, 844}, tk::UserInterfaceIdiom::Phone},
                            Device{"tablet", {820, 1180}, tk::UserInterfaceIdiom::Pad}}) {
        SCOPED_TRACE(d.name);
        tk::Application::shared().setScreen(d.size, kScale, d.idiom);
        auto settings = std::make_shared<SettingsViewController>();
        auto nav = present(settings);
        // Scrolled to its end, the last row's line lies along the sheet's
        // bottom edge.
        auto table = settings->tableView();
        table->setContentOffset({0, table->contentSize().height - table->bounds().height()});
        auto preview = settings->preview();
        ASSERT_TRUE(preview);
        auto dots = preview->dots();
        ASSERT_FALSE(dots.empty());
        for (auto& dot : dots) {
            dot->setBallMovement({0, 0});
            dot->setCenter(preview->bounds().center());
        }
        const std::string name = std::string("settings-") + d.name;
        shoot(name);

        tk::Rect cross = inWindow(*settings->closeButton());
        std::vector<tk::Point> crossStrokes;
        for (double y = cross.minY(); y < cross.maxY(); y += 0.5)
            for (double x = cross.minX(); x < cross.maxX(); x += 0.5)
                if (white(at({x, y}), 250))  // inside the strokes, clear of their edges
                    crossStrokes.push_back({x, y});
        EXPECT_GT(crossStrokes.size(), 40u) << "the cross shows";

        // Over content that is not scrolled under it, the clear bar draws
        // no edge: the preview runs on unbroken.
        tk::Rect bar = inWindow(nav->navigationBar());
        for (double x = bar.minX() + 20; x < bar.maxX() - 20; x += bar.width() / 7)
            EXPECT_LE(difference(at({x, bar.maxY() - 0.25}), at({x, bar.maxY() + 1.5})), 6)
                << "edge of the bar at x " << x;

        // Outside the rounded corners lies the dimming, as below the sheet.
        tk::Rect sheet = inWindow(*nav->view());
        if (d.idiom == tk::UserInterfaceIdiom::Pad) {
            for (double x : {sheet.minX() + 1, sheet.maxX() - 1.5})
                EXPECT_LE(difference(at({x, sheet.maxY() - 0.25}), at({x, sheet.maxY() + 2})), 6)
                    << "corner at x " << x;
        }

        // A dot drifting under the cross leaves it whole.
        dots.front()->setCenter(preview->convertPointFromView(cross.center(), nullptr));
        shoot(name + "-dot-under-cross");
        size_t covered = 0;
        for (tk::Point p : crossStrokes)
            covered += !white(at(p));
        EXPECT_EQ(covered, 0u);

        nav->dismissViewControllerAnimated(false);
        advance(0.1);
    }
}
