/*
 * Checks how the desktop services find out whether a URL scheme has a handler, using a fake
 * xdg-mime script put ahead of the real one on PATH. The script appends its arguments to a file,
 * so a test can compare the exact queries as well as the answers. PATH belongs to the whole
 * process, so the fixture puts the old value back after each test.
 */
#include "platform/sdl/DesktopSystemServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/foundation/TempDirectory.h"

namespace {

// Puts a stand-in for the desktop's MIME query first on the path: it names
// a mail program for mailto only, and leaves a mark when it runs.
class FakeDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path tool = fs::path(bin.path()) / "xdg-mime";
        // In "query default x-scheme-handler/mailto" the third argument is the scheme. The closing
        // exit 0 makes an unknown scheme a successful run with empty output.
        std::ofstream(tool) << "#!/bin/sh\n"
                               "echo \"$@\" >> \""
                            << (fs::path(bin.path()) / "asked").string()
                            << "\"\n"
                               "[ \"$3\" = x-scheme-handler/mailto ] && echo mail.desktop\n"
                               "exit 0\n";
        ::chmod(tool.c_str(), 0755);
        const char* old = std::getenv("PATH");
        // Copied, because the pointer from getenv may no longer hold after setenv.
        oldPath = old ? old : "";
        ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath.c_str(), 1); }

    std::string asked() const {
        // If the script never ran there is no file, and the result is an empty string.
        std::ifstream in(std::filesystem::path(bin.path()) / "asked");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDirectory bin;
    std::string oldPath;
};

}  // namespace

TEST_F(FakeDesktop, MailCanBeSentWhenTheDesktopNamesAProgramForMailto) {
    tk::platform::DesktopSystemServices desktop;
    EXPECT_TRUE(desktop.hasHandlerForScheme("mailto"));
    EXPECT_FALSE(desktop.hasHandlerForScheme("gopher"));
    EXPECT_TRUE(desktop.showsSystemPrompts());
    EXPECT_EQ(asked(),
              "query default x-scheme-handler/mailto\n"
              "query default x-scheme-handler/gopher\n");
}

TEST_F(FakeDesktop, ASchemeThatIsNotANameIsNeverAskedAbout) {
    tk::platform::DesktopSystemServices desktop;
    for (const char* scheme : {"", "mail to", "mailto;touch x", "$(id)", "-x", "ma\nilto"})
        EXPECT_FALSE(desktop.hasHandlerForScheme(scheme)) << scheme;
    // A false answer alone could also come from the script, so the empty record is what shows that
    // it was not run.
    EXPECT_EQ(asked(), "");
}
