/*
 * Loads pages from a local HTTP server into a web view and checks the result from three sides: the
 * order of the delegate's calls, the paths the server was asked for, and the colours of the drawn
 * window. Routes are registered before the load that needs them, and load() returns once the view
 * has stopped loading or the time is up. Tests that look at a load still under way call
 * webView->load and frame() themselves. Pixels must be read after render(), which takes a new
 * snapshot of the window.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/lists/ScrollView.h"
#include "toolkit/web/WebFixture.h"

using tk::URLErrorCode;
using Calls = std::vector<std::string>;

namespace {

// An image file of one colour: PNG, or JPEG when `jpeg`.
std::string imageFile(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool jpeg = false) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    // A folder of its own: test programs run side by side, and one shared
    // file let one test read another's image half written.
    TempDirectory dir;
    // The name needs no extension: the format comes from the save function called below, not from
    // the path.
    std::string path = dir.file("image");
    if (jpeg)
        IMG_SaveJPG(s, path.c_str(), 95);
    else
        IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    // The bytes come back as a string of their own, so the result does not depend on dir, which is
    // destroyed on return.
    return dir.read("image");
}

// Compares channel by channel, with the limit included: at a tolerance of 16 a green of 184 passes
// for 200, and 183 does not.
bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 16) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST_F(WebViewTest, APageRendersItsBackgroundsTextAndImagesThenFinishes) {
    server.route("/green.png", {200, {{"Content-Type", "image/png"}}, imageFile(4, 4, 0, 200, 0)});
    server.route("/pink.jpg",
                 {200, {{"Content-Type", "image/jpeg"}}, imageFile(8, 8, 255, 0, 255, true)});
    server.route("/yellow.svg",
                 {200,
                  {{"Content-Type", "image/svg+xml"}},
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                  R"(<rect width="10" height="10" fill="#ffff00"/></svg>)"});
    server.route("/style.css",
                 {200, {{"Content-Type", "text/css"}}, ".box { background: #0000ff; }"});
    // The page names its files both from the root and relative to itself; against /page both forms
    // lead to the routes above. No white space stands between the image tags, as it would open
    // gaps and shift the points sampled below.
    server.page("/page", R"(<!DOCTYPE html><html><head><title>Privacy Policy</title>
        <link rel="stylesheet" href="style.css"></head>
        <body style="margin:0; background:#ff0000">
        <div class="box" style="width:100px; height:50px"></div>
        <img src="/green.png" width="40" height="40"><img src="yellow.svg" width="40" height="40"
        ><img src="pink.jpg" width="40" height="40">
        <p style="color:#000; font-size:32px; margin:0">Privacy</p>
        </body></html>)");
    load("/page");

    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "finish"}));
    EXPECT_EQ(webView->title(), "Privacy Policy");
    EXPECT_FALSE(webView->isLoading());
    render();
    // The box covers y 0 to 50 and the images the 40 points below it, starting at x 0, 40 and 80,
    // so the samples at y 70 fall in the middle of each image.
    EXPECT_TRUE(near(at(50, 25), {0, 0, 255})) << "the style sheet's box";
    EXPECT_TRUE(near(at(300, 25), {255, 0, 0})) << "the body";
    EXPECT_TRUE(near(at(20, 70), {0, 200, 0})) << "the PNG, stretched";
    EXPECT_TRUE(near(at(60, 70), {255, 255, 0})) << "the SVG";
    // JPEG is lossy, so even a flat colour can come back slightly changed; hence the wider
    // tolerance.
    EXPECT_TRUE(near(at(100, 70), {255, 0, 255}, 24)) << "the JPEG";
    EXPECT_GT(darkPixels(0, 92, 150, 40), 100) << "the text";
}

// A box with overflow: hidden shows only what lies inside it (images and text were
// drawn whole).
TEST_F(WebViewTest, ABoxThatHidesItsOverflowCutsImagesAndTextAtItsEdge) {
    server.route("/green.png", {200, {{"Content-Type", "image/png"}}, imageFile(4, 4, 0, 200, 0)});
    server.page("/", R"(<body style="margin:0; background:#ffffff">
        <div style="width:50px; height:20px; overflow:hidden"><img src="green.png" width="100"
        height="100"></div>
        <div style="width:60px; height:10px; overflow:hidden; font-size:40px; line-height:40px;
        color:#000">WWWWWWWW</div></body>)");
    load("/");
    render();
    EXPECT_TRUE(near(at(25, 10), {0, 200, 0}));
    // The image is 100 by 100 in a box of 50 by 20, so both this point and the one at (25, 40)
    // would be green if it were drawn whole.
    EXPECT_TRUE(near(at(75, 10), {255, 255, 255})) << "right of the box";
    EXPECT_TRUE(near(at(25, 40), {255, 255, 255})) << "below the box";
    // The second box spans y 20 to 30 while its line is 40 high. Some dark pixels must remain
    // inside it, or the two zero counts below would also pass with no text drawn.
    EXPECT_GT(darkPixels(0, 20, 60, 10), 0);
    EXPECT_EQ(darkPixels(60, 20, 200, 40), 0) << "text past the box";
    EXPECT_EQ(darkPixels(0, 30, 60, 40), 0) << "text below the box";
}

TEST_F(WebViewTest, AFollowedLinkGoesToThePolicyDecisionAndNowhereElse) {
    server.page("/", R"(<body style="margin:0"><a href="next.html" style="display:block;
        height:100px; font-size:40px">Next</a></body>)");
    server.page("/next.html", "<p>Next page</p>");
    load("/");
    // An ASSERT, since the next line indexes actions[0], which exists only if a decision was asked
    // for.
    ASSERT_EQ(delegate->calls, (Calls{"decide", "start", "finish"}));
    EXPECT_EQ(delegate->actions[0].navigationType, tk::NavigationType::Other);

    // The delegate reads its policy at the moment it is asked, so changing the field between taps
    // is enough to change the next answer.
    delegate->policy = tk::NavigationActionPolicy::Cancel;
    tap(30, 30);
    settle();
    ASSERT_EQ(delegate->actions.size(), 2u);
    EXPECT_EQ(delegate->actions[1].navigationType, tk::NavigationType::LinkActivated);
    EXPECT_EQ(delegate->actions[1].request.url.absoluteString(), server.url("/next.html"));
    // A refused link must leave no trace: the server has seen only the first page, and the view
    // still reports that page's address.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/"}));
    EXPECT_EQ(webView->url()->path(), "/");

    // A tap beside the link is no navigation at all.
    tap(30, 400);
    settle();
    EXPECT_EQ(delegate->actions.size(), 2u);

    delegate->policy = tk::NavigationActionPolicy::Allow;
    tap(30, 30);
    settle();
    EXPECT_EQ(delegate->calls.back(), "finish");
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/", "/next.html"}));
    EXPECT_EQ(webView->url()->path(), "/next.html");
}

TEST_F(WebViewTest, FailuresBeforeThePageArrivesReportAProvisionalFailure) {
    server.redirect("/to-custom", "zimble-test://elsewhere");
    // Ten bytes past the session's own constant, so the case stays over the limit if that constant
    // changes.
    server.route("/huge", {200,
                           {{"Content-Type", "text/html"}},
                           std::string(tk::URLSession::kMaxResponseBytes + 10, 'x')});
    server.route("/pdf", {200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4"});
    struct Case {
        const char* path;
        URLErrorCode code;
    };
    for (const Case& c : {Case{"/to-custom", URLErrorCode::UnsupportedURL},
                          Case{"/huge", URLErrorCode::ResponseTooLarge},
                          Case{"/pdf", URLErrorCode::CannotDecodeContent}}) {
        // The delegate keeps recording across loads, so its lists are emptied to compare each case
        // on its own.
        delegate->calls.clear();
        delegate->errors.clear();
        load(c.path);
        EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "fail"})) << c.path;
        EXPECT_EQ(delegate->errors, std::vector<URLErrorCode>{c.code}) << c.path;
        EXPECT_FALSE(webView->isLoading());
    }
}

// An HTTP error status is still an answer with a body: the 404 ends in "finish", not "fail".
TEST_F(WebViewTest, AServerErrorPageIsShownAsAPage) {
    server.route("/gone", {404, {{"Content-Type", "text/html"}}, "<h1>Not here</h1>"});
    load("/gone");
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "finish"}));
}

TEST_F(WebViewTest, ASilentServerTimesOutAtTheRequestsTimeout) {
    server.silent("/silent");
    // The fixture's load() would go on to settle(), which waits in real time while the view is
    // loading. Loading directly and drawing one frame leaves the request pending, so the state
    // before the timeout can be checked; 10.1 then passes the request's limit of 10.
    webView->load(tk::URLRequest(*tk::URL::make(server.url("/silent")),
                                 tk::URLRequestCachePolicy::UseProtocolCachePolicy, 10));
    frame();
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start"}));
    EXPECT_TRUE(webView->isLoading());
    advance(10.1);
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "fail"}));
    EXPECT_EQ(delegate->errors, std::vector<URLErrorCode>{URLErrorCode::TimedOut});
}

// The delegate allows by default and is still asked, but the load ends there: neither "start" nor
// "fail" follows the decision.
TEST_F(WebViewTest, OnlyWebAddressesAreLoadedWhateverThePolicy) {
    webView->load(tk::URLRequest(*tk::URL::make("file:///etc/passwd")));
    settle();
    EXPECT_EQ(delegate->calls, (Calls{"decide"}));
    EXPECT_FALSE(webView->isLoading());
}

TEST_F(WebViewTest, AMetaRefreshNeverNavigatesByItself) {
    server.page("/refresh", R"(<html><head><meta http-equiv="refresh" content="0; url=/elsewhere">
        </head><body>Wait</body></html>)");
    load("/refresh");
    // The refresh asks for a delay of 0, so it would be long due by now; settle() then gives a
    // fetch it had started the chance to show up in the server's list.
    advance(10);
    settle();
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "finish"}));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/refresh"}));
}

TEST_F(WebViewTest, ALoadStopsWhenTheViewGoes) {
    server.slow("/slow", 0.2, "<p>late</p>");
    webView->load(tk::URLRequest(*tk::URL::make(server.url("/slow"))));
    frame();
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start"}));
    // Both owners have to let go: the window through removeFromSuperview, the fixture through
    // reset. The delegate is held by the fixture as well, so it can still record a late call.
    webView->removeFromSuperview();
    webView.reset();
    // Waits on the session directly because settle() uses webView, which is now null.
    tk::URLSession::shared().waitForTransfers(5);
    advance(70);
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start"}));
}

TEST_F(WebViewTest, TheScrollViewScrollsLongPagesUnlessThePageForbidsIt) {
    std::string longBody;
    for (int i = 0; i < 80; ++i)
        longBody += "<p>Line " + std::to_string(i) + " of the policy.</p>";
    server.page("/long", "<body>" + longBody + "</body>");
    server.page("/fixed", "<body style=\"overflow:hidden\">" + longBody + "</body>");
    load("/long");
    EXPECT_GT(webView->scrollView()->contentSize().height, 2000);
    EXPECT_TRUE(webView->scrollView()->isScrollEnabled());
    load("/fixed");
    EXPECT_FALSE(webView->scrollView()->isScrollEnabled());
    // Going back to the first page shows that the ban on scrolling belongs to the page and does
    // not stick to the view.
    load("/long");
    EXPECT_TRUE(webView->scrollView()->isScrollEnabled());
}

// Only the screens around the one shown are drawn: what a scroll brings into view
// is drawn when it comes.
TEST_F(WebViewTest, WhatAScrollBringsIntoViewIsDrawn) {
    // 400 paragraphs of 100 points make a page about 40000 high, many times the 844 of the window,
    // so the offsets below lie many screens apart.
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += "<p style=\"margin:0;height:100px;font-size:60px;color:#000\">MMMM</p>";
    server.page("/long", "<body style=\"margin:0\">" + body + "</body>");
    load("/long");
    auto& scroll = *webView->scrollView();
    for (double y : {0.0, 5000.0, 20000.0, scroll.maximumContentOffset().y}) {
        SCOPED_TRACE(y);
        scroll.setContentOffset({0, y});
        frame();
        render();
        // Each 100-point band holds a row of letters at its top.
        EXPECT_GT(darkPixels(0, 0, 390, 844), 2000);
    }
}

TEST_F(WebViewTest, ALinkToAPlaceOnThePageScrollsThereWithoutFetching) {
    std::string filler;
    for (int i = 0; i < 60; ++i)
        filler += "<p>Paragraph " + std::to_string(i) + "</p>";
    // The heading has 60 paragraphs above it, to make the jump a long one, and 60 below, so that
    // the page can scroll far enough to reach it.
    server.page("/policy", R"(<body style="margin:0"><a href="#terms" style="display:block;
        height:80px">Terms</a>)" +
                               filler + R"(<h2 id="terms">Terms</h2>)" + filler + "</body>");
    load("/policy");
    tap(20, 20);
    // Leaves time to pass before the offset is read, so the check does not rely on an instant
    // jump.
    advance(0.5);
    settle();
    EXPECT_EQ(delegate->calls, (Calls{"decide", "start", "finish", "decide link"}));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/policy"}));
    EXPECT_GT(webView->scrollView()->contentOffset().y, 1000);
}

// A link the delegate refuses leaves the load in progress alone (it used to stop it).
TEST_F(WebViewTest, ARefusedLinkDoesNotStopTheLoadInProgress) {
    server.page("/", R"(<body style="margin:0"><a href="/ad" style="display:block;
        height:100px">Ad</a></body>)");
    server.slow("/slow", 0.3, "<title>Slow</title><p>late</p>");
    load("/");
    webView->load(tk::URLRequest(*tk::URL::make(server.url("/slow"))));
    // The slow load has to get its "decide" and "start" while the policy is still Allow; only then
    // is the policy switched, so that the refusal meets the link alone.
    frame();
    delegate->policy = tk::NavigationActionPolicy::Cancel;
    tap(30, 30);
    settle();
    // The last "finish" comes after the refused "decide link" and has no "start" of its own: it
    // belongs to the slow load, as the title confirms.
    EXPECT_EQ(delegate->calls,
              (Calls{"decide", "start", "finish", "decide", "start", "decide link", "finish"}));
    EXPECT_EQ(webView->title(), "Slow");
}
