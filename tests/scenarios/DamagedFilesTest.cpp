// Files the app keeps beside its settings, damaged by bad luck or on
// purpose, and command lines naming nothing usable: the app starts anyway,
// or refuses at once, and says so.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/Scenario.h"

using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;
namespace fs = std::filesystem;

namespace {

// Plants unusable files in a scenario's data folder, or hands the app unusable arguments, and
// judges the exit code, the events and standard error. The first test runs the app twice on the
// same folder: the first run has to report the file in one log line, which logLines picks out by
// file name, and the second has to stay silent about it. The second test expects the app to stop
// before it emits any event.
std::vector<std::string> logLines(const ScenarioResult& r, const std::string& containing) {
    std::vector<std::string> out;
    for (const auto& e : r.eventsOfType("log")) {
        std::string text = e.value("text", "");
        if (text.find(containing) != std::string::npos)
            out.push_back(text);
    }
    return out;
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the app starts.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(DamagedFiles, AServiceFileOfTheWrongShapeOrKindIsSetAsideAndTheAppStarts) {
    struct Case {
        const char* what;
        const char* file;
        // Takes the full path and creates whatever belongs there, which may be a text, a FIFO, a
        // link or a folder.
        std::function<void(const fs::path&)> place;
    };
    // A well-formed entry, placed behind a broken one, so that the file is bad in one part only.
    const std::string reminder =
        R"({"identifier":"ZimbleReminder","title":"Take a break?","body":"B","sound":true,)"
        R"("attachments":[],"interval":1209600,"repeats":true,"next":1e12})";
    // The returned function holds its own copy of the text, because it is called long after this
    // one has returned.
    auto text = [](std::string t) { return [t](const fs::path& p) { write(p, t); }; };
    const Case cases[] = {
        {"a reminder titled by a number", "notifications.json",
         text(R"({"pending":[{"identifier":"X","title":5}, )" + reminder + "]}")},
        {"repeats as a text", "notifications.json",
         text(R"({"pending":[{"identifier":"X","repeats":"yes"}]})")},
        {"a signal timed by a text", "signals.json", text(R"([{"name":"A","time":"x"}])")},
        {"a signal timed by null", "signals.json", text(R"([{"name":"A","time":null}])")},
        {"a parameter that is a number", "signals.json",
         text(R"([{"name":"A","parameters":{"screen":5},"time":1}])")},
        {"a FIFO for the notifications", "notifications.json",
         [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"a FIFO for the signals", "signals.json",
         [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"a link to /dev/zero for the signals", "signals.json",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder for the notifications", "notifications.json",
         [](const fs::path& p) { fs::create_directories(p / "x"); }},
    };
    for (const auto& c : cases) {
        // One scenario per case, so no damage carries over; both runs below share its data folder.
        Scenario s;
        // A closed port: the signal client starts, reads its queue, and fails
        // to send at once.
        s.argument("--config-value").argument("analyticsEndpoint=http://127.0.0.1:9/v1/signals");
        // The app has not run yet, so the folder has to be made here before anything can be placed
        // in it.
        fs::create_directories(s.dataDir());
        c.place(s.dataDir() / c.file);
        // Opening a FIFO that has no writer normally blocks the reader, and /dev/zero has no end,
        // so it also matters that this run finishes at all.
        auto r = s.run("wait 1\n");
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.errorOutput;
        EXPECT_TRUE(r.lastOfType("ok").has_value()) << c.what;
        auto lines = logLines(r, c.file);
        // Exactly one line may name the file: none would hide the damage, and two would report it
        // twice.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("damaged"), std::string::npos) << lines[0];
        // Every line is an event; nothing reaches standard error.
        EXPECT_EQ(r.errorOutput, "") << c.what;
        // The next start finds nothing to complain about.
        auto again = s.run("wait 1\n");
        EXPECT_TRUE(logLines(again, c.file).empty()) << c.what;
    }
}

TEST(DamagedFiles, ACommandLineNamingNothingUsableIsRefusedAtOnce) {
    // This scenario is not run; it only lends a place for the folder and the FIFO.
    Scenario s;
    fs::create_directories(s.dataDir());
    fs::path folder = s.dataDir() / "folder";
    fs::path fifo = s.dataDir() / "fifo";
    fs::create_directories(folder);
    ::mkfifo(fifo.c_str(), 0644);
    // Each entry is an option and its value; the checks below read both by index, so an entry
    // needs exactly two.
    const std::vector<std::vector<std::string>> lines = {
        {"--data-dir", ""},
        {"--shots", ""},
        {"--assets", ""},
        {"--config", ""},
        {"--config-value", "promotionHots=http://127.0.0.1:9"},
        {"--config", folder.string()},
        {"--config", fifo.string()},
    };
    for (const auto& line : lines) {
        Scenario bad;
        for (const auto& arg : line)
            bad.argument(arg);
        auto r = bad.run("wait 1\n");
        EXPECT_EQ(r.exitCode, 2) << line[0] << " " << line[1];
        EXPECT_TRUE(r.events.empty()) << line[0] << " " << line[1];
        // The message names the option, or what it named.
        std::string named = line[1].empty() ? line[0] : line[1].substr(0, line[1].find('='));
        EXPECT_NE(r.errorOutput.find(named), std::string::npos) << r.errorOutput;
    }
}
