/*
 * Serves a small HTML page and its SVG logo from a local HTTP server, opens the page in a
 * WebViewController presented over a dark home screen, and saves what the screen shows as a PNG.
 * Each Device parameter sets the screen, the renderer's size and the file name, so one test body
 * covers both shapes. The load has to settle before the screen is composed, as the picture is a
 * single snapshot. One pixel of that snapshot is then checked against the header's colour in the
 * page's own style sheet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "VexaKit/Sources/VexaKit/WebViewController.h"
#include "support/LocalHTTPServer.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/UiFixture.h"

namespace {

// The test relies on three details here: the title text, the header background #5b3cc4, and the
// relative logo.svg, which resolves beside the page and so needs its own route under
// /privacypolicy/. Change any of them together with the test.
const char* const kPrivacyPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Privacy Policy</title>
<style>
  body { font-family: -apple-system, Helvetica, sans-serif; color: #222; margin: 0;
         background: #f7f7f9; line-height: 1.5; }
  header { background: #5b3cc4; color: white; padding: 24px 20px 20px 20px; }
  header img { float: right; }
  header h1 { margin: 0; font-size: 28px; }
  header p { margin: 4px 0 0 0; color: #ddd6f7; font-size: 14px; }
  main { padding: 4px 20px 24px 20px; }
  h2 { font-size: 19px; margin: 22px 0 6px 0; color: #3a2a86; }
  p, li { font-size: 16px; }
  .card { background: white; border: 1px solid #e3e0ee; border-radius: 10px; padding: 4px 14px; }
  a { color: #5b3cc4; }
  footer { color: #888; font-size: 13px; padding: 0 20px 30px 20px; }
</style></head>
<body>
<header><img src="logo.svg" width="44" height="44" alt="">
  <h1>Privacy Policy</h1><p>Last updated 1 December 2026</p></header>
<main>
  <h2>Our promise</h2>
  <div class="card"><p>Our games are made for children. We do not collect names, addresses,
  photos or any other personal information, and there are no adverts.</p></div>
  <h2>What the app keeps</h2>
  <ul>
    <li>Your settings (dot size, speed, sounds), stored only on this device.</li>
    <li>Anonymous counts of which screens are opened, to help us improve the games.</li>
  </ul>
  <h2>Links and purchases</h2>
  <p>Links that leave the app are behind a parental gate. Questions? Write to
  <a href="mailto:feedback@quibbo.example">feedback@quibbo.example</a>.</p>
</main>
<footer>&copy; 2026 Quibbo. All rights reserved.</footer>
</body></html>)";

const char* const kLogo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">
  <circle cx="22" cy="22" r="21" fill="#ffcc33"/><circle cx="15" cy="18" r="4" fill="#5b3cc4"/>
  <circle cx="29" cy="18" r="4" fill="#5b3cc4"/>
  <path d="M12 27 Q22 36 32 27" stroke="#5b3cc4" stroke-width="3" fill="none"/></svg>)";

// The size is in points and the scale is pixels per point, so the phone's 390 by 844 at scale 3
// makes a picture of 1170 by 2532 pixels.
struct Device {
    const char* name;
    tk::Size size;
    double scale;
    tk::UserInterfaceIdiom idiom;
};

class PrivacyPageScreenshot : public UiTest, public ::testing::WithParamInterface<Device> {};

}  // namespace

// The privacy page as the parents' menu shows it, rendered as the headless runner
// does, for a person to look at.
TEST_P(PrivacyPageScreenshot, ReadsAsARealPage) {
    const Device& device = GetParam();
    // The screen is set before the window is made, and the fixture's window is replaced by one of
    // the device's size.
    tk::Application::shared().setScreen(device.size, device.scale, device.idiom);
    window = std::make_shared<tk::Window>(tk::Rect(tk::Point(), device.size));
    window->makeKeyAndVisible();
    zimble::testing::LocalHTTPServer server;
    server.page("/privacypolicy/index.html", kPrivacyPage);
    server.route("/privacypolicy/logo.svg", {200, {{"Content-Type", "image/svg+xml"}}, kLogo});

    auto home = std::make_shared<tk::ViewController>();
    home->loadViewIfNeeded();
    home->view()->setBackgroundColor(tk::Color(0.1, 0.1, 0.15));
    window->setRootViewController(home);
    auto web = std::make_shared<WebViewController>();
    home->presentViewController(web, true);
    web->setUrl(server.url("/privacypolicy/index.html"));
    // One wait is not enough: the logo can be requested only after the HTML has arrived and been
    // read. Each pass lets the interface take up what has come in, then waits for the transfers
    // that this started.
    for (int i = 0; i < 6; ++i) {
        advance(0.2);
        tk::URLSession::shared().waitForTransfers(10);
    }
    advance(1);
    EXPECT_EQ(web->webbView()->title(), "Privacy Policy");
    EXPECT_FALSE(web->webbView()->isLoading());

    tk::render::DrawList list;
    tk::Application::shared().compose(list);
    auto renderer = tk::render::Renderer::makeSoftware(int(device.size.width * device.scale),
                                                       int(device.size.height * device.scale));
    renderer->clear(tk::Color::black());
    renderer->draw(list);
    auto folder = std::filesystem::path(::testing::TempDir()) / "zimble-web";
    std::filesystem::create_directories(folder);
    auto path = folder / (std::string("privacy-") + device.name + ".png");
    ASSERT_TRUE(renderer->writePNG(path.string()));
    std::cout << "screenshot: " << path.string() << "\n";

    // The header's purple band spans the sheet's width under its top edge.
    auto pixels = renderer->readPixels();
    // A null target converts to window coordinates, so the sample below follows the sheet wherever
    // the device places it.
    tk::Rect sheet = web->view()->convertRectToView(web->view()->bounds(), nullptr);
    // Takes a point in window points and returns red, green and blue. Pixels lie row by row, four
    // bytes each, so on the phone (8, 60) reads column 24 of row 180. The point must lie on the
    // screen, as nothing here checks it.
    auto at = [&](double x, double y) {
        int px = int(x * device.scale), py = int(y * device.scale);
        const uint8_t* p = pixels->rgba.data() + (size_t(py) * pixels->width + px) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Eight points in from the left is inside the header's 20 pixel padding, clear of its text.
    // The tolerance of 12 accepts red from 79 to 103 and blue from 184 to 208.
    auto band = at(sheet.minX() + 8, sheet.minY() + 60);
    EXPECT_NEAR(band[0], 0x5b, 12);
    EXPECT_NEAR(band[2], 0xc4, 12);
}

// The device name becomes the test's suffix, so it must be unique and made of characters that
// GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    Devices, PrivacyPageScreenshot,
    ::testing::Values(Device{"phone", {390, 844}, 3, tk::UserInterfaceIdiom::Phone},
                      Device{"tablet", {820, 1180}, 2, tk::UserInterfaceIdiom::Pad}),
    [](const auto& info) { return std::string(info.param.name); });
