/*
 * Runs the built program as a separate process and checks what comes back: events, exit code,
 * error text and screenshot files. The first two tests go through Scenario, which keeps its data
 * folder between runs, while the last one starts the program through a shell to pass a script path
 * of its own. Each test skips itself when the binary has not been built.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/Scenario.h"

using zimble::testing::Scenario;

namespace {

bool haveBinary() {
    return std::filesystem::exists(Scenario::binary());
}

}  // namespace

TEST(ScenarioDriver, RunsTheProgramAndCollectsItsEvents) {
    if (!haveBinary())
        GTEST_SKIP() << "build the zimble target first";
    Scenario scenario;
    auto first = scenario.run("set marker int 7\ntree\nscreenshot home\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
    // Four commands, four answers; even quit is acknowledged before the program ends.
    EXPECT_EQ(first.eventsOfType("ok").size(), 4u);
    auto tree = first.lastTree();
    ASSERT_TRUE(tree);
    EXPECT_NE(zimble::testing::findNode(*tree, "Window"), nullptr);
    EXPECT_EQ(zimble::testing::findNode(*tree, "NoSuchView"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(scenario.shotsDir() / "home.png"));

    // A second run on the same scenario is a relaunch on the same data.
    auto second = scenario.run("get marker int\n");
    EXPECT_EQ(second.lastValue("marker"), 7);
    // A key that was never asked for gives an empty result, not a zero.
    EXPECT_FALSE(second.lastValue("other"));
}

TEST(ScenarioDriver, ReportsABadScriptLine) {
    if (!haveBinary())
        GTEST_SKIP() << "build the zimble target first";
    Scenario scenario;
    auto result = scenario.device("tablet").run("wait 0.1\nfly away\n");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorOutput.find("line 2"), std::string::npos) << result.errorOutput;
}

TEST(ScenarioDriver, AFolderAsTheScriptIsRefused) {
    if (!haveBinary())
        GTEST_SKIP() << "build the zimble target first";
    // Sends the error text into the same pipe, since popen reads standard output alone.
    std::string command = Scenario::binary() + " --headless --script " +
                          std::filesystem::temp_directory_path().string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    // Reads until the program closes its output, so pclose below does not wait on a program stuck
    // writing to a full pipe.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code. A program killed by a signal must fail this
    // check, so a normal exit is asked for first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(output.find("is a folder"), std::string::npos) << output;
}
