#pragma once

#include <string>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/ui/UiFixture.h"

namespace lists_test {

// The phone screen of the ui tests and the log lines written meanwhile.
class ListsTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    // The sink writes into this fixture, which goes before the next reset.
    void TearDown() override {
        tk::setLogSink(nullptr);
        UiTest::TearDown();
    }

    size_t logsContaining(const std::string& text) const {
        size_t n = 0;
        for (auto& line : logs)
            n += line.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> logs;
};

}  // namespace lists_test
