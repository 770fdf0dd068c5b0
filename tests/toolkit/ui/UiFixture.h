#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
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
    void SetUp() override {
        auto& loop = tk::RunLoop::main();
        loop.reset();
        loop.useVirtualClock(0);
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
        sink = tk::addEventSink([this](const std::string& type, const nlohmann::json& fields) {
            nlohmann::json e = fields;
            e["type"] = type;
            events.push_back(e);
        });
        window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        tk::removeEventSink(sink);
        tk::TouchDispatcher::shared().reset();
        tk::Application::shared().setKeyWindow(nullptr);
        window.reset();
        tk::RunLoop::main().reset();
    }

    void touch(int id, tk::TouchInput::Phase phase, double x, double y) {
        tk::Application::shared().handleTouches({{id, phase, {x, y}}});
    }
    void down(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Began, x, y); }
    void move(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Moved, x, y); }
    void up(int id, double x, double y) { touch(id, tk::TouchInput::Phase::Ended, x, y); }
    void tap(double x, double y) {
        down(1, x, y);
        advance(0.05);
        up(1, x, y);
    }
    void advance(double s) { tk::RunLoop::main().advance(s); }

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
};
