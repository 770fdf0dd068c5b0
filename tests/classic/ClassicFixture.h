/*
 * Prepares shared state for the classic tests: SetUp points the defaults store and the main bundle
 * at two temporary directories, then tests read recorded events back through soundsPlayed. A
 * derived fixture that overrides SetUp has to call this one first, as LookTest does.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/AudioFixtures.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/UiFixture.h"

// The ui fixture with timed events, plus the first-run settings in a fresh
// store and the pop and swish sounds on the recording back end.
class ClassicTest : public UiTest {
  protected:
    ClassicTest() : UiTest(/*stampTimes=*/true) {}

    void SetUp() override {
        UiTest::SetUp();

        // Comes before the writes below, so that they land in this test's own directory.
        tk::UserDefaults::setDataDirectory(data.path());
        auto& d = defaults();
        d.setFloat(120, "dotSize");
        d.setFloat(10, "DOT_BORDER_SIZE");
        d.setBool(true, "dotPopVibrate");
        d.setBool(true, "DOT_BACKGROUND_GRADIENT");
        d.setFloat(3, "dotSpeed");
        d.setInteger(0, "maxLevel");
        d.setBool(true, "dotPopSound");

        for (const char* name : {"pop2.caf", "pop3.caf", "pop4.caf", "pop5.caf"})
            fixtures::write(std::filesystem::path(sounds.path()) / name, fixtures::caf(0.1));
        fixtures::write(std::filesystem::path(sounds.path()) / "swish.wav", fixtures::wav(0.1));
        tk::Bundle::main().setResourcePath(sounds.path());
    }

    static tk::UserDefaults& defaults() { return tk::UserDefaults::standard(); }
    // Replaces the shared random source, so call it before the code whose draws it should fix.
    static void script(std::vector<uint32_t> values) {
        tk::setRandomSource(tk::makeScriptedRandom(std::move(values)));
    }

    // The files of the sounds that started playing.
    std::vector<std::string> soundsPlayed() const {
        // Keeps repeats: a file started twice is listed twice, while sound events with another
        // action are left out.
        std::vector<std::string> out;
        for (auto& e : eventsOfType("sound"))
            if (e["action"] == "play")
                out.push_back(e["file"]);
        return out;
    }

    // Both directories are members so that they outlast the test body, which still uses their
    // paths.
    TempDirectory data;
    TempDirectory sounds;
};
