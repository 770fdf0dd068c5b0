#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

// A fresh virtual clock, a 390 x 844 phone screen at one pixel per point,
// a key window and a record of the events emitted.
class UiTest : public ::testing::Test {
  protected:
    // With `stampTimes`, each recorded event also carries the virtual time
    // it was emitted at as "t", as the headless runner prints it.
    explicit UiTest(bool stampTimes = false) : stampTimes_(stampTimes) {}

    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(0);
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
        sink = tk::addEventSink([this](const std::string& type, const nlohmann::json& fields) {
            nlohmann::json e = fields;
            e["type"] = type;
            if (stampTimes_)
                e["t"] = tk::RunLoop::main().now();
            events.push_back(e);
        });
        window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
    }
    // The sink writes into this fixture, which goes before the next reset.
    void TearDown() override { tk::removeEventSink(sink); }

    static void advance(double s) { tk::RunLoop::main().advance(s); }
    static void frame() { advance(tk::RunLoop::kFrameInterval); }

    static void touch(int id, tk::TouchInput::Phase phase, tk::Point p) {
        tk::Application::shared().handleTouches({{id, phase, p}});
    }
    static void touch(int id, tk::TouchInput::Phase phase, double x, double y) {
        touch(id, phase, {x, y});
    }
    static void down(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Began, x, y); }
    static void move(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Moved, x, y); }
    static void up(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Ended, x, y); }
    static void down(tk::Point p, int id = 1) { touch(id, tk::TouchInput::Phase::Began, p); }
    static void move(tk::Point p, int id = 1) { touch(id, tk::TouchInput::Phase::Moved, p); }
    static void up(tk::Point p, int id = 1) { touch(id, tk::TouchInput::Phase::Ended, p); }
    static void tap(tk::Point p) {
        down(p);
        advance(0.05);
        up(p);
    }
    static void tap(double x, double y) { tap({x, y}); }
    // Down at `from`, one move a frame in a straight line, optionally up, the
    // way the headless drag moves a finger.
    static void drag(tk::Point from, tk::Point to, double seconds, bool lift = true) {
        down(from);
        int steps = std::max(1, static_cast<int>(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            frame();
            move(from + (to - from) * (static_cast<double>(i) / steps));
        }
        if (lift)
            up(to);
    }

    // Down at `from`, then a move after each of `gaps` (seconds), evenly
    // along the line to `to`, and up there with the last: events as a busy
    // page may deliver them, bunched or held up.
    static void flick(tk::Point from, tk::Point to, const std::vector<double>& gaps) {
        down(from);
        for (size_t i = 1; i <= gaps.size(); ++i) {
            advance(gaps[i - 1]);
            move(from + (to - from) * (static_cast<double>(i) / gaps.size()));
        }
        up(to);
    }

    std::vector<nlohmann::json> eventsOfType(const std::string& type) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["type"] == type)
                out.push_back(e);
        return out;
    }

    std::shared_ptr<tk::Window> window;
    std::vector<nlohmann::json> events;
    int sink = 0;

  private:
    bool stampTimes_;
};
