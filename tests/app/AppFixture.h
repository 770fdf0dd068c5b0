#pragma once

#include <filesystem>

#include "classic/ClassicFixture.h"

// The Classic fixture plus the button sounds of the home screen, the picker
// and the home button.
class AppTest : public ClassicTest {
  protected:
    void SetUp() override {
        ClassicTest::SetUp();
        for (const char* name : {"home1.wav", "home2.wav", "confirm.wav"})
            fixtures::write(std::filesystem::path(sounds.path()) / name, fixtures::wav(0.1));
    }
};
