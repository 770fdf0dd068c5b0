#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/AudioFixtures.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

// A phone screen (390 x 844 points) on the virtual clock, a key window, the
// first-run settings in a fresh store, the pop and swish sounds on the
// recording back end, and a record of the events emitted.
class ClassicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& loop = tk::RunLoop::main();
        loop.reset();
        loop.useVirtualClock(0);
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);

        tk::UserDefaults::setDataDirectory(data.path());
        tk::UserDefaults::resetStandard();
        auto& d = defaults();
        d.setFloat(120, "dotSize");
        d.setFloat(10, "DOT_BORDER_SIZE");
        d.setBool(true, "dotPopVibrate");
        d.setBool(true, "DOT_BACKGROUND_GRADIENT");
        d.setFloat(3, "dotSpeed");
        d.setInteger(0, "maxLevel");
        d.setBool(true, "dotPopSound");

        tk::AudioSystem::useRecordingBackend();
        for (const char* name : {"pop2.caf", "pop3.caf", "pop4.caf", "pop5.caf"})
            fixtures::write(std::filesystem::path(sounds.path()) / name, fixtures::caf(0.1));
        fixtures::write(std::filesystem::path(sounds.path()) / "swish.wav", fixtures::wav(0.1));
        tk::Bundle::main().setResourcePath(sounds.path());

        sink = tk::addEventSink([this](const std::string& type, const nlohmann::json& fields) {
            nlohmann::json e = fields;
            e["type"] = type;
            e["t"] = tk::RunLoop::main().now();
            events.push_back(e);
        });
        window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        tk::removeEventSink(sink);
        tk::TouchDispatcher::shared().reset();
        tk::Application::shared().setKeyWindow(nullptr);
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
        window.reset();
        tk::RunLoop::main().reset();
        tk::setRandomSource(nullptr);
        tk::UserDefaults::resetStandard();
    }

    static tk::UserDefaults& defaults() { return tk::UserDefaults::standard(); }
    static void advance(double s) { tk::RunLoop::main().advance(s); }
    static void script(std::vector<uint32_t> values) {
        tk::setRandomSource(tk::makeScriptedRandom(std::move(values)));
    }

    void touch(int id, tk::TouchInput::Phase phase, tk::Point p) {
        tk::Application::shared().handleTouches({{id, phase, p}});
    }
    void down(tk::Point p) { touch(1, tk::TouchInput::Phase::Began, p); }
    void move(tk::Point p) { touch(1, tk::TouchInput::Phase::Moved, p); }
    void up(tk::Point p) { touch(1, tk::TouchInput::Phase::Ended, p); }
    void tap(tk::Point p) {
        down(p);
        advance(0.05);
        up(p);
    }

    std::vector<nlohmann::json> eventsOfType(const std::string& type) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["type"] == type)
                out.push_back(e);
        return out;
    }
    // The files of the sounds that started playing.
    std::vector<std::string> soundsPlayed() const {
        std::vector<std::string> out;
        for (auto& e : eventsOfType("sound"))
            if (e["action"] == "play")
                out.push_back(e["file"]);
        return out;
    }

    TempDirectory data;
    TempDirectory sounds;
    std::shared_ptr<tk::Window> window;
    std::vector<nlohmann::json> events;
    int sink = 0;
};
