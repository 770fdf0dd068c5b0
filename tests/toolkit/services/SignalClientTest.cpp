#include "toolkit/services/SignalClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHTTPServer.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/foundation/UserDefaults.h"

using nlohmann::json;
using zimble::testing::LocalHTTPServer;

namespace {

constexpr double kWait = 10;  // real seconds, an upper bound only

// Gives each signal a distinct, ordered name, such as S7 for 7, so that a test can tell exactly
// which ones were dropped.
std::string name(size_t i) {
    std::string text = std::to_string(i);
    text.insert(text.begin(), 'S');
    return text;
}

class SignalClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(757382400);
        tk::UserDefaults::setDataDirectory(dir.path());
    }
    static tk::SignalClient& client() { return tk::SignalClient::shared(); }
    void start(const std::string& endpoint) {
        tk::SignalClientConfiguration configuration("7C3E9A41-2B6D-4F80-9E15-A4D2C8B06F37");
        configuration.endpoint = endpoint;
        client().initialize(configuration);
    }
    void answer(int status) { server.route("/v1/signals", {status, {}, "", 0, false}); }
    // The signals the server took, in order, as "name:screen".
    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (const auto& r : accepted()) {
            json body = json::parse(r.body);
            for (const auto& s : body["signals"])
                out.push_back(s.value("name", "") + ":" + s["parameters"].value("screen", ""));
        }
        return out;
    }
    std::vector<LocalHTTPServer::Request> accepted() const {
        // The server answers every request with the route's status at the
        // time; the test knows which requests came while it answered 200. A
        // request of a client shut down mid-transfer can reach the server
        // after that: only what it answered with 200 counts.
        std::vector<LocalHTTPServer::Request> out;
        auto all = server.requests();
        for (size_t i = failures_; i < all.size(); ++i)
            if (all[i].status == 200)
                out.push_back(all[i]);
        return out;
    }
    void screen(const std::string& name) { client().send("ScreenViewed", {{"screen", name}}); }

    TempDirectory dir;
    LocalHTTPServer server;
    size_t failures_ = 0;
};

TEST_F(SignalClientTest, SendsBatchesInOrderWithNothingThatIdentifiesTheDevice) {
    answer(200);
    start(server.url("/v1/signals"));
    screen("Menu Screen");
    screen("Settings Screen");
    client().send("Custom", {});
    ASSERT_TRUE(client().waitUntilDelivered(kWait));
    EXPECT_EQ(received(), (std::vector<std::string>{"ScreenViewed:Menu Screen",
                                                    "ScreenViewed:Settings Screen", "Custom:"}));
    auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    auto body = json::parse(request.body);
    EXPECT_EQ(body["appID"], "7C3E9A41-2B6D-4F80-9E15-A4D2C8B06F37");
    auto first = body["signals"][0];
    EXPECT_EQ(first, (json{{"name", "ScreenViewed"},
                           {"parameters", {{"screen", "Menu Screen"}}},
                           {"appVersion", "7.1.4"},
                           {"time", "2025-01-01T00:00:00Z"}}));
    // Exactly two keys, appID and signals: an extra field, such as a device identifier, would fail
    // here.
    EXPECT_EQ(body.size(), 2u);
}

TEST_F(SignalClientTest, AnEmptyEndpointSendsAndKeepsNothing) {
    start("");
    screen("Menu Screen");
    // Stopping the client first gives it the chance to write its file, so the empty read below
    // shows that nothing was kept.
    client().shutdown();
    EXPECT_EQ(client().queuedCount(), 0u);
    EXPECT_TRUE(dir.read("signals.json").empty());
}

TEST_F(SignalClientTest, WhatTheServiceCouldNotTakeArrivesWhenItIsBack) {
    answer(503);
    start(server.url("/v1/signals"));
    screen("Game Picker Screen");
    // Idle is not delivered: the wait ends after the refused attempt with the signal still in the
    // queue, which the count of 1 below confirms.
    ASSERT_TRUE(client().waitUntilIdle(kWait));
    failures_ = server.requests().size();
    ASSERT_GE(failures_, 1u);
    EXPECT_EQ(client().queuedCount(), 1u);
    answer(200);
    screen("Classic Game Screen");  // queued behind, waits for the retry
    ASSERT_TRUE(client().waitUntilDelivered(kWait));
    // Treats everything before the last request as refused. The last one alone must then carry
    // both signals, the older one first.
    failures_ = server.requests().size() - 1;
    EXPECT_EQ(received(), (std::vector<std::string>{"ScreenViewed:Game Picker Screen",
                                                    "ScreenViewed:Classic Game Screen"}));
}

TEST_F(SignalClientTest, TheQueueSurvivesARestartAndStaysBounded) {
    answer(503);
    start(server.url("/v1/signals"));
    const size_t extra = 7;
    // Seven more than the queue can hold, so the oldest seven, S0 to S6, are pushed out and S7 is
    // the first one kept.
    for (size_t i = 0; i < tk::SignalClient::kMaxQueuedSignals + extra; ++i)
        screen(name(i));
    EXPECT_EQ(client().queuedCount(), tk::SignalClient::kMaxQueuedSignals);
    client().shutdown();
    auto kept = json::parse(dir.read("signals.json"));
    ASSERT_EQ(kept.size(), tk::SignalClient::kMaxQueuedSignals);
    EXPECT_EQ(kept[0]["parameters"]["screen"], name(extra));

    // The next start sends what was kept, oldest first, before anything new;
    // the queue still holds no more than its bound.
    failures_ = server.requests().size();
    answer(200);
    start(server.url("/v1/signals"));
    screen("New");
    ASSERT_TRUE(client().waitUntilDelivered(kWait));
    auto got = received();
    ASSERT_EQ(got.size(), tk::SignalClient::kMaxQueuedSignals);
    // The restored queue was already full, so adding "New" pushed out S7 and delivery starts at
    // S8, which is extra + 1.
    EXPECT_EQ(got.front(), "ScreenViewed:" + name(extra + 1));
    EXPECT_EQ(got.back(), "ScreenViewed:New");
    client().shutdown();
    // Once everything is delivered the file holds an empty list, so another start would not send
    // the same signals again.
    EXPECT_EQ(json::parse(dir.read("signals.json")).size(), 0u);
}

// A moved endpoint: every redirect status brings the batch to the new address
// as the same POST, and nothing else counts as its delivery.
TEST_F(SignalClientTest, AMovedEndpointGetsTheBatchAsAPost) {
    answer(200);
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        std::string moved = "/moved/" + std::to_string(status);
        server.redirect(moved, server.url("/v1/signals"), status);
        size_t before = server.requests().size();
        start(server.url(moved));
        screen("Menu Screen");
        ASSERT_TRUE(client().waitUntilDelivered(kWait));
        client().shutdown();
        auto all = server.requests();
        ASSERT_EQ(all.size(), before + 2);
        EXPECT_EQ(all[before].path, moved);
        EXPECT_EQ(all[before + 1].path, "/v1/signals");
        EXPECT_EQ(all[before + 1].method, "POST");
        auto body = json::parse(all[before + 1].body, nullptr, false);
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body["signals"][0]["parameters"]["screen"], "Menu Screen");
    }
}

// The status says the batch was taken; an answer's body, however large, is
// not read and never makes it fail.
TEST_F(SignalClientTest, ATakenBatchIsSentOnceWhateverTheAnswersBody) {
    const size_t cap = tk::URLSession::kMaxResponseBytes;
    const std::pair<int, size_t> answers[] = {
        {200, cap + 1}, {200, 5 * cap / 4}, {201, cap * 2}, {202, 0}};
    for (auto [status, size] : answers) {
        SCOPED_TRACE(std::to_string(status) + " with " + std::to_string(size) + " bytes");
        server.route(
            "/v1/signals",
            {status, {{"Content-Type", "application/json"}}, std::string(size, 'x'), 0, false});
        size_t before = server.requests().size();
        start(server.url("/v1/signals"));
        screen("Settings Screen");
        EXPECT_TRUE(client().waitUntilDelivered(kWait));
        client().shutdown();
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(client().queuedCount(), 0u);
    }
}

TEST(SignalQueue, KeepsTheSoundSignalsOfADamagedQueue) {
    const json sound = {
        {"name", "ScreenViewed"}, {"parameters", {{"screen", "Menu"}}}, {"time", 5}};
    auto with = [&](const char* field, json value) {
        json s = sound;
        s[field] = std::move(value);
        return s;
    };
    auto without = [&](const char* field) {
        json s = sound;
        s.erase(field);
        return s;
    };
    const json damaged[] = {
        with("time", "x"),
        with("time", nullptr),
        with("time", true),
        with("parameters", {{"screen", 5}}),
        with("parameters", json::array()),
        with("name", 3),
        without("name"),
        without("time"),
        without("parameters"),
        json(7),
        json::array(),
    };
    for (const auto& entry : damaged) {
        std::deque<tk::SignalClient::Signal> queue;
        size_t count = 0;
        ASSERT_TRUE(tk::SignalClient::readQueue(json::array({sound, entry}).dump(), queue, count))
            << entry;
        EXPECT_EQ(count, 1u) << entry;
        ASSERT_EQ(queue.size(), 1u) << entry;
        EXPECT_EQ(queue[0].parameters.at("screen"), "Menu");
    }
    for (const char* text : {"{}", "\"signals\"", "[1,", ""}) {
        std::deque<tk::SignalClient::Signal> queue;
        size_t count = 0;
        EXPECT_FALSE(tk::SignalClient::readQueue(text, queue, count)) << text;
    }
}

// The worker reads the kept queue at start: a damaged one is set aside, and
// the sound signals in it go out.
TEST_F(SignalClientTest, ADamagedKeptQueueIsSetAsideAndTheRestSent) {
    std::vector<std::string> lines;
    tk::setLogSink([&](const std::string& line) { lines.push_back(line); });
    tk::setLogToStandardError(false);
    dir.write("signals.json",
              R"([{"name":"A","time":"x"},)"
              R"({"name":"ScreenViewed","parameters":{"screen":"Kept"},"time":1}])");
    answer(200);
    start(server.url("/v1/signals"));
    ASSERT_TRUE(client().waitUntilDelivered(kWait));
    EXPECT_EQ(received(), (std::vector<std::string>{"ScreenViewed:Kept"}));
    tk::RunLoop::main().runDue();  // the worker's line reaches the log here
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("has 1 damaged entry, which was ignored"), std::string::npos)
        << lines[0];
    size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        aside += entry.path().filename().string().rfind("signals.json.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1u);

    // Whatever stands in the file's place is set aside at once.
    for (const auto& odd : oddFiles()) {
        TempDirectory data;
        odd.place(data.file("signals.json"));
        tk::UserDefaults::setDataDirectory(data.path());
        lines.clear();
        tk::setLogSink([&](const std::string& line) { lines.push_back(line); });
        tk::setLogToStandardError(false);
        start(server.url("/v1/signals"));
        ASSERT_TRUE(client().waitUntilIdle(kWait)) << odd.name;
        client().shutdown();
        tk::RunLoop::main().runDue();
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        ASSERT_EQ(lines.size(), 1u) << odd.name;
        EXPECT_NE(lines[0].find("is damaged (it is "), std::string::npos) << lines[0];
        EXPECT_EQ(json::parse(data.read("signals.json"), nullptr, false), json::array())
            << odd.name;
    }
}

// Delivered from the main loop (the browser's way): the same batches, order,
// back-off and kept queue, all of it happening only as the loop runs.
class SignalClientOnTheMainLoopTest : public SignalClientTest {
  protected:
    void SetUp() override {
        SignalClientTest::SetUp();
        tk::SignalClient::setDelivery(tk::SignalClient::Delivery::MainLoop);
        tk::UserDefaults::setWriteObserver([this] { ++persisted; });
    }
    void TearDown() override {
        client().shutdown();
        tk::SignalClient::setDelivery(tk::SignalClient::Delivery::WorkerThread);
        tk::UserDefaults::setWriteObserver(nullptr);
    }
    // Runs the main loop until `done`, for at most kWait real seconds.
    static bool loopUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            tk::RunLoop::main().runDue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Lets an answer that should not come have its chance to.
    static void loopAWhile() {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end) {
            tk::RunLoop::main().runDue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<size_t> batchSizes() const {
        std::vector<size_t> sizes;
        for (const auto& r : server.requests())
            sizes.push_back(json::parse(r.body)["signals"].size());
        return sizes;
    }
    int persisted = 0;
};

TEST_F(SignalClientOnTheMainLoopTest, SendsInBoundedBatchesInOrderAsTheLoopRuns) {
    answer(200);
    start(server.url("/v1/signals"));
    const size_t count = tk::SignalClient::kMaxBatch + 50;
    for (size_t i = 0; i < count; ++i)
        screen(name(i));
    // The first went out at once; the rest wait for its answer, which only
    // the loop takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.requests().size(), 1u);
    ASSERT_TRUE(loopUntil([] { return client().queuedCount() == 0; }));
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{1, tk::SignalClient::kMaxBatch, count - 101}));
    auto got = received();
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(got[i], "ScreenViewed:" + name(i));
    EXPECT_EQ(json::parse(dir.read("signals.json")), json::array());
}

TEST_F(SignalClientOnTheMainLoopTest, BacksOffOnTheLoopsClockAndKeepsTheQueueInStorage) {
    answer(503);
    start(server.url("/v1/signals"));
    screen("Menu Screen");
    auto requests = [this] { return server.requests().size(); };
    ASSERT_TRUE(loopUntil([&] { return requests() == 1 && client().waitUntilIdle(0); }));
    // Each pause twice the last: 1 s, then 2 s. A try's answer may be taken
    // on any pass of the loop up to the end of the step that let the try go,
    // 0.05 s after it, so each pause is checked from 0.15 s short of it to
    // 0.05 s past it.
    for (double pause : {1.0, 2.0}) {
        size_t before = requests();
        tk::RunLoop::main().advance(pause - 0.15);
        loopAWhile();
        EXPECT_EQ(requests(), before) << pause;
        tk::RunLoop::main().advance(0.2);
        ASSERT_TRUE(loopUntil([&] { return requests() == before + 1; })) << pause;
        ASSERT_TRUE(loopUntil([] { return client().waitUntilIdle(0); }));
    }
    EXPECT_EQ(client().queuedCount(), 1u);
    EXPECT_GE(persisted, 1);
    client().shutdown();
    auto kept = json::parse(dir.read("signals.json"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["parameters"]["screen"], "Menu Screen");

    // The next start sends it.
    failures_ = requests();
    answer(200);
    start(server.url("/v1/signals"));
    ASSERT_TRUE(loopUntil([] { return client().queuedCount() == 0; }));
    EXPECT_EQ(received(), (std::vector<std::string>{"ScreenViewed:Menu Screen"}));
}

}  // namespace
