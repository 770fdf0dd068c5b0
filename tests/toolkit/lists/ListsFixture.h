#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/Window.h"

namespace lists_test {

// A 390 × 844 window on the virtual clock, fingers that move once a frame,
// and the log lines written meanwhile.
class ListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(0);
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
        window = std::make_shared<tk::Window>(tk::Rect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        tk::TouchDispatcher::shared().reset();
        window.reset();
        tk::RunLoop::main().reset();
    }

    static void wait(double seconds) { tk::RunLoop::main().advance(seconds); }
    static void frame() { tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval); }

    static void touch(tk::TouchInput::Phase phase, tk::Point p, int id = 1) {
        tk::Application::shared().handleTouches({{id, phase, p}});
    }
    static void down(tk::Point p, int id = 1) { touch(tk::TouchInput::Phase::Began, p, id); }
    static void moveTo(tk::Point p, int id = 1) { touch(tk::TouchInput::Phase::Moved, p, id); }
    static void up(tk::Point p, int id = 1) { touch(tk::TouchInput::Phase::Ended, p, id); }

    // Down at `from`, one move a frame in a straight line, optionally up.
    static void drag(tk::Point from, tk::Point to, double seconds, bool lift = true) {
        down(from);
        int steps = std::max(1, static_cast<int>(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            frame();
            moveTo(from + (to - from) * (static_cast<double>(i) / steps));
        }
        if (lift)
            up(to);
    }
    static void tap(tk::Point p) {
        down(p);
        wait(0.05);
        up(p);
    }

    size_t logsContaining(const std::string& text) const {
        size_t n = 0;
        for (auto& line : logs)
            n += line.find(text) != std::string::npos;
        return n;
    }

    std::shared_ptr<tk::Window> window;
    std::vector<std::string> logs;
};

}  // namespace lists_test
