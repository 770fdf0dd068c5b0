/*
 * Drives the shared URL session against a small local HTTP server and checks what reaches the
 * completion handler. A test sets up routes, starts a request through the fixture, then either
 * waits for the transfers or moves the virtual clock, and reads the stored result and the
 * completion count. The session and the main run loop belong to the whole process while the
 * handlers write into the fixture, so the teardown stops the server and waits for transfers before
 * the fixture goes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/LocalHTTPServer.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/URLSession.h"

using tk::RunLoop;
using tk::URLErrorCode;
using tk::URLRequest;
using tk::URLSession;
using tk::URLSessionResult;
using zimble::testing::LocalHTTPServer;

namespace {

class URLSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { loop.useVirtualClock(0); }
    void TearDown() override {
        server.stop();
        session.waitForTransfers(5);
    }

    // Starts a fetch whose result lands in `result`.
    std::shared_ptr<tk::URLSessionDataTask> fetch(URLRequest request) {
        // The handler captures the fixture, so the fixture has to outlive the transfer. A later
        // completion overwrites the result, and the counter is what reveals a handler that ran
        // twice or too early.
        auto task = session.dataTask(std::move(request), [this](const URLSessionResult& r) {
            ++completions;
            result = r;
        });
        task->resume();
        return task;
    }
    // Bypasses the local cache so that a path whose route changes, as /e does for 403, 404 and
    // 500, is asked for anew.
    std::shared_ptr<tk::URLSessionDataTask> fetch(const std::string& path, double timeout = 10) {
        return fetch(URLRequest(*tk::URL::make(server.url(path)),
                                tk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, timeout));
    }
    // A fatal assertion in a helper ends the helper, not the test that called it, so the test's
    // own checks still run after a timeout here.
    void finish() { ASSERT_TRUE(session.waitForTransfers(10)); }

    RunLoop& loop = RunLoop::main();
    URLSession& session = URLSession::shared();
    LocalHTTPServer server;
    std::optional<URLSessionResult> result;
    int completions = 0;
};

}  // namespace

TEST_F(URLSessionTest, AGetDeliversBodyStatusAndHeadersOnTheMainLoopOnly) {
    server.route(
        "/page",
        {200, {{"Content-Type", "Text/HTML; charset=utf-8"}, {"X-Seen", "1"}}, "<p>hello</p>"});
    fetch("/page?x=1#part");
    ASSERT_TRUE(session.waitForTransfers(10));
    // Stops the test before the optional result is dereferenced while empty.
    ASSERT_EQ(completions, 1);
    ASSERT_FALSE(result->error);
    EXPECT_EQ(result->data, "<p>hello</p>");
    EXPECT_EQ(result->response->statusCode, 200);
    // The type comes back in lower case and without its parameter: "Text/HTML; charset=utf-8"
    // reads as "text/html".
    EXPECT_EQ(result->response->mimeType(), "text/html");
    EXPECT_EQ(result->response->header("x-seen"), "1");
    // The fragment stays on this side.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/page?x=1");
    EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(URLSessionTest, APostSendsItsBodyAndHeaders) {
    server.route("/collect", {204, {}, ""});
    URLRequest request(*tk::URL::make(server.url("/collect")));
    request.httpMethod = "POST";
    request.setValue("text/plain", "Content-Type");
    // Header names compare without regard to case, so this replaces the text/plain value set just
    // before.
    request.setValue("application/json", "content-type");
    request.httpBody = R"({"name":"ScreenViewed","params":{"screen":"Menu Screen"}})";
    fetch(request);
    finish();
    ASSERT_FALSE(result->error);
    EXPECT_EQ(result->response->statusCode, 204);
    auto received = server.requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.body, request.httpBody);
}

TEST_F(URLSessionTest, HTTPErrorStatusesAreResponsesNotErrors) {
    for (int status : {403, 404, 500}) {
        server.route("/e", {status, {}, "no"});
        // Without the reset, the result of the previous status could pass for this one.
        result.reset();
        fetch("/e");
        finish();
        ASSERT_TRUE(result) << status;
        EXPECT_FALSE(result->error) << status;
        EXPECT_EQ(result->response->statusCode, status);
    }
}

TEST_F(URLSessionTest, RedirectsAreFollowedOnlyToTheWebAndOnlyAFewTimes) {
    server.page("/final", "done");
    server.redirect("/hop", "/final");
    server.redirect("/to-file", "file:///etc/passwd");
    server.redirect("/to-custom", "zimble-test://open");
    server.redirect("/loop", "/loop");

    fetch("/hop");
    finish();
    ASSERT_FALSE(result->error);
    EXPECT_EQ(result->data, "done");
    EXPECT_EQ(result->response->url->path(), "/final");

    for (const char* path : {"/to-file", "/to-custom"}) {
        fetch(path);
        finish();
        ASSERT_TRUE(result->error) << path;
        EXPECT_EQ(result->error->code, URLErrorCode::UnsupportedURL) << path;
    }
    fetch("/loop");
    finish();
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, URLErrorCode::TooManyRedirects);
    // Two requests for the hop and its target, one for each of the two refused redirects, which
    // leaves at most seven for the loop: eleven in all.
    EXPECT_LE(server.requests().size(), 2u + 2u + 6u + 1u);
}

TEST_F(URLSessionTest, OnlyWebAddressesAreFetched) {
    fetch(URLRequest(*tk::URL::make("file:///etc/passwd")));
    EXPECT_EQ(completions, 0);  // never inside resume
    finish();
    ASSERT_EQ(completions, 1);
    EXPECT_EQ(result->error->code, URLErrorCode::UnsupportedURL);
    EXPECT_TRUE(result->data.empty());
}

TEST_F(URLSessionTest, ABodyOverTheLimitFailsAndOneAtTheLimitArrives) {
    server.route("/at", {200, {}, std::string(URLSession::kMaxResponseBytes, 'a')});
    server.route("/over", {200, {}, std::string(URLSession::kMaxResponseBytes + 1, 'a')});
    fetch("/at");
    finish();
    ASSERT_FALSE(result->error);
    EXPECT_EQ(result->data.size(), URLSession::kMaxResponseBytes);
    fetch("/over");
    finish();
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, URLErrorCode::ResponseTooLarge);
    // A body that grew too large is dropped, not handed over in part.
    EXPECT_TRUE(result->data.empty());
}

TEST_F(URLSessionTest, ASilentServerTimesOutOnTheRunLoopClock) {
    server.silent("/silent");
    fetch("/silent", 10);
    // No real waiting: with a timeout of 10 the request is still open at 9.9 and has failed at
    // 10.1. The further 20 seconds would expose a second completion.
    loop.advance(9.9);
    EXPECT_EQ(completions, 0);
    loop.advance(0.2);
    ASSERT_EQ(completions, 1);
    EXPECT_EQ(result->error->code, URLErrorCode::TimedOut);
    loop.advance(20);
    EXPECT_EQ(completions, 1);
}

TEST_F(URLSessionTest, ACancelledTaskOrOneWhoseOwnerIsGoneNeverCompletes) {
    server.slow("/slow", 0.3, "late");
    auto task = fetch("/slow");
    task->cancel();
    EXPECT_EQ(task->state(), tk::URLSessionDataTask::State::Completed);

    auto owner = std::make_shared<int>(0);
    auto owned = session.dataTask(URLRequest(*tk::URL::make(server.url("/slow"))),
                                  [this](const URLSessionResult&) { ++completions; });
    owned->setOwner(owner);
    owned->resume();
    // Drops the last reference to the owner after the task has started; the session must notice
    // this and keep quiet.
    owner.reset();
    finish();
    // Goes well past the first task's ten-second timeout, so a timer left armed by the cancel
    // would show up as a completion.
    loop.advance(70);
    EXPECT_EQ(completions, 0);
}

TEST_F(URLSessionTest, AClosedPortFailsToConnect) {
    int port;
    {
        // Started just to obtain a port number. Once the server is destroyed at the end of the
        // block, nothing should be listening there.
        LocalHTTPServer closed;
        port = closed.port();
    }
    fetch(URLRequest(*tk::URL::make("http://127.0.0.1:" + std::to_string(port) + "/")));
    finish();
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, URLErrorCode::CannotConnect);
}
