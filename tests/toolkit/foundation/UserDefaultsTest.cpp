/*
 * Checks the settings store against real files in temporary folders: conversion between types,
 * coalesced writes, recovery from damaged files, and the fallback to memory. Tests trigger a save
 * by advancing the virtual run-loop clock, by synchronizing or by destroying the store, then look
 * at the JSON, the folder listing and the captured log lines. Reopening a second store on the same
 * folder stands for a relaunch. The last two tests use real processes, one killed while writing
 * and one that exits normally.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "TempDirectory.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using tk::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scheduled writes fall due when a test advances this clock, so timing does not depend on
        // the speed of the machine.
        tk::RunLoop::main().useVirtualClock(0);
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    // The sink writes into this fixture, which goes before the next reset.
    void TearDown() override { tk::setLogSink(nullptr); }

    std::vector<std::string> filesIn(const std::string& path) const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order. Sorted, "settings.json" comes before
        // "settings.json.damaged-", which lets tests rely on the first and second name.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDirectory dir;
    std::vector<std::string> logged;
};

// Identifies the file behind a path, so a replaced file can be told from an untouched one; 0 means
// the file could not be examined.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(UserDefaultsTest, ReadsConvertBetweenTypes) {
    UserDefaults d(dir.path());
    d.setBool(true, "boolYes");
    d.setBool(false, "boolNo");
    d.setInteger(42, "int");
    d.setInteger(-7, "negativeInt");
    d.setInteger(0, "zeroInt");
    d.setFloat(37.8f, "float");
    d.setFloat(-37.8f, "negativeFloat");
    d.setFloat(0.6f, "smallFloat");
    d.setFloat(0, "zeroFloat");
    d.setFloat(std::numeric_limits<float>::quiet_NaN(), "nan");
    d.setObject("YES", "stringYes");
    d.setObject("  -12.5 apples", "stringNumber");
    d.setObject("no", "stringNo");

    struct Case {
        const char* key;
        bool asBool;
        int64_t asInteger;
        float asFloat;
        // Empty for a missing key, whereas the other three reads fall back to false or zero. The
        // rows also pin down the rounding: fractions are cut towards zero, so 37.8 reads as 37 and
        // -37.8 as -37, yet 0.6 is true as a bool although its integer is 0. Text is read as a
        // number from its start, after leading spaces: "  -12.5 apples" gives -12.5 and -12, while
        // "YES" is true but counts as 0.
        std::optional<std::string> asString;
    } cases[] = {
        {"missing", false, 0, 0.0f, std::nullopt},
        {"boolYes", true, 1, 1.0f, "1"},
        {"boolNo", false, 0, 0.0f, "0"},
        {"int", true, 42, 42.0f, "42"},
        {"negativeInt", true, -7, -7.0f, "-7"},
        {"zeroInt", false, 0, 0.0f, "0"},
        {"float", true, 37, 37.8f, "37.8"},
        {"negativeFloat", true, -37, -37.8f, "-37.8"},
        {"smallFloat", true, 0, 0.6f, "0.6"},
        {"zeroFloat", false, 0, 0.0f, "0"},
        {"stringYes", true, 0, 0.0f, "YES"},
        {"stringNumber", true, -12, -12.5f, "  -12.5 apples"},
        {"stringNo", false, 0, 0.0f, "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.boolForKey(c.key), c.asBool);
        EXPECT_EQ(d.integerForKey(c.key), c.asInteger);
        EXPECT_EQ(d.floatForKey(c.key), c.asFloat);
        EXPECT_EQ(d.stringForKey(c.key), c.asString);
    }
    // NaN is not zero, so true; it has no whole number.
    EXPECT_TRUE(d.boolForKey("nan"));
    EXPECT_EQ(d.integerForKey("nan"), 0);
    EXPECT_TRUE(std::isnan(d.floatForKey("nan")));
}

TEST_F(UserDefaultsTest, WritesReplaceTheTypeAndRemoveClears) {
    UserDefaults d(dir.path());
    d.setBool(true, "DOT_BACKGROUND_GRADIENT");
    // A key holds one value with one type, so the float takes the place of the bool stored before,
    // and its zero reads as false.
    d.setFloat(0, "DOT_BACKGROUND_GRADIENT");
    EXPECT_FALSE(d.boolForKey("DOT_BACKGROUND_GRADIENT"));
    d.setFloat(1, "DOT_BACKGROUND_GRADIENT");
    EXPECT_TRUE(d.boolForKey("DOT_BACKGROUND_GRADIENT"));
    d.setObject("hello", "DOT_BACKGROUND_GRADIENT");
    EXPECT_EQ(d.stringForKey("DOT_BACKGROUND_GRADIENT"), "hello");
    d.removeObjectForKey("DOT_BACKGROUND_GRADIENT");
    EXPECT_FALSE(d.hasKey("DOT_BACKGROUND_GRADIENT"));
    EXPECT_EQ(d.stringForKey("DOT_BACKGROUND_GRADIENT"), std::nullopt);
}

TEST_F(UserDefaultsTest, ValuesSurviveAReopenWithTheirTypes) {
    {
        UserDefaults d(dir.path());
        d.setBool(true, "b");
        // 1099511627776, which would not fit in 32 bits.
        d.setInteger(int64_t{1} << 40, "i");
        d.setFloat(37.8f, "f");
        // JSON has no number for infinity, so this value depends on the store writing it in a form
        // it can read back.
        d.setFloat(-std::numeric_limits<float>::infinity(), "inf");
        d.setObject("two-wooden-buttons.mp3 \"quoted\" ünïcode", "s");
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults d(dir.path());
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_EQ(d.integerForKey("i"), int64_t{1} << 40);
    EXPECT_EQ(d.floatForKey("f"), 37.8f);
    EXPECT_EQ(d.integerForKey("f"), 37);  // still a float, not rounded to an integer
    EXPECT_EQ(d.floatForKey("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(d.stringForKey("s"), "two-wooden-buttons.mp3 \"quoted\" ünïcode");
    // Opening an intact file must not log anything.
    EXPECT_TRUE(logged.empty());

    auto json = nlohmann::json::parse(dir.read("settings.json"));
    EXPECT_EQ(json["f"]["type"], "float");
    // The file holds the short decimal form. The float widened to a double would be about
    // 37.79999924 and fail this comparison.
    EXPECT_EQ(json["f"]["value"], 37.8);
}

TEST_F(UserDefaultsTest, ABurstOfWritesCostsOneFileWriteSoonAfter) {
    UserDefaults d(dir.path());
    const std::string file = d.filePath();
    // 101 changes, 4 ms apart, take 0.404 seconds of virtual time. The file must still be absent
    // then, and present 0.1 seconds later with the last value, 100.
    for (int step = 0; step <= 100; ++step) {
        d.setFloat(static_cast<float>(step), "dotSize");
        tk::RunLoop::main().advance(0.004);
    }
    EXPECT_FALSE(fs::exists(file)) << "written before the burst settled";
    tk::RunLoop::main().advance(0.1);
    ASSERT_TRUE(fs::exists(file));
    ino_t first = inodeOf(file);
    EXPECT_EQ(nlohmann::json::parse(dir.read("settings.json"))["dotSize"]["value"], 100);

    // Nothing new: no further writes. Each write replaces the file, so a new
    // write would show as a new inode.
    d.setFloat(100, "dotSize");
    // Setting the value a key already has does not count as a change, so even two seconds later no
    // write is due.
    tk::RunLoop::main().advance(2);
    EXPECT_EQ(inodeOf(file), first);

    d.setFloat(3, "dotSpeed");
    tk::RunLoop::main().advance(0.6);
    EXPECT_NE(inodeOf(file), first);
    // The temporary file used for the replacement must not stay behind.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"settings.json"}));
}

// The browser copies the file to its own storage at each write: it must
// hear of every write that landed, once a burst, and of no failed one.
TEST_F(UserDefaultsTest, TheWriteObserverHearsOfEachWriteThatLanded) {
    std::vector<std::string> seen;
    UserDefaults d(dir.path());
    // Reads the file from inside the callback, which shows that the new contents are already in
    // place when the observer is told.
    UserDefaults::setWriteObserver([&] { seen.push_back(dir.read("settings.json")); });
    // Ten changes within 0.1 seconds give one call, and the file it sees holds the last value, 9.
    for (int step = 0; step < 10; ++step) {
        d.setInteger(step, "maxLevel");
        tk::RunLoop::main().advance(0.01);
    }
    tk::RunLoop::main().advance(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(seen[0])["maxLevel"]["value"], 9);

    // The settings file is a regular file, so no folder can be made below it and the write has to
    // fail. The observer's count must then stay at one.
    UserDefaults blocked(dir.file("settings.json/zimble"));
    blocked.setBool(true, "vibrate");
    EXPECT_FALSE(blocked.synchronize());
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(UserDefaultsTest, ChangesStillReachTheFileAfterTheRunLoopWasReset) {
    UserDefaults d(dir.path());
    d.setBool(true, "a");
    tk::RunLoop::main().reset();  // drops the scheduled write
    // The store already had an unsaved change when its scheduled write vanished. This change must
    // schedule a new write instead of relying on the old one, and that write has to carry both
    // keys.
    d.setBool(true, "b");
    tk::RunLoop::main().advance(1);
    auto json = nlohmann::json::parse(dir.read("settings.json"));
    EXPECT_TRUE(json.contains("a") && json.contains("b"));
}

TEST_F(UserDefaultsTest, DestroyingTheStoreWritesWhatIsUnsaved) {
    {
        UserDefaults d(dir.path());
        // The clock is not advanced after this, so the value can reach the file through the
        // destructor alone.
        d.setInteger(3, "appLaunchCount");
    }
    EXPECT_EQ(UserDefaults(dir.path()).integerForKey("appLaunchCount"), 3);
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // None of these contents yields a usable entry, whether because the JSON is broken, the top
    // level is not an object, or the sole entry has a wrong value or an unknown type. In all five
    // cases the whole file is set aside.
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"truncated", R"({"dotSize": {"type": "float", "val)"},
        {"not an object", "[1, 2, 3]"},
        {"empty", ""},
        {"bad entry", R"({"dotSize": {"type": "float", "value": "big"}})"},
        {"unknown type", R"({"dotSize": {"type": "colour", "value": 1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the listing below shows one damaged copy and not those
        // of earlier cases.
        TempDirectory data;
        data.write("settings.json", c.content);
        logged.clear();
        {
            UserDefaults d(data.path());
            EXPECT_FALSE(d.hasKey("dotSize"));
            EXPECT_FALSE(d.isMemoryOnly());
            // Saved when the store goes out of scope. It shows that the store can still write
            // after setting the damaged file aside.
            d.setFloat(120, "dotSize");
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("settings.json"), std::string::npos) << logged[0];
        auto names = filesIn(data.path());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "settings.json");
        EXPECT_EQ(names[1].rfind("settings.json.damaged-", 0), 0u) << names[1];
        // The user's data is kept byte for byte under the new name, even though the store could
        // not use it.
        EXPECT_EQ(data.read(names[1]), c.content);
        EXPECT_EQ(UserDefaults(data.path()).floatForKey("dotSize"), 120);
    }
}

TEST_F(UserDefaultsTest, DamagedEntriesAreDroppedAndTheRestKept) {
    // Four good entries followed by seven bad ones. The value's JSON type must match the named
    // type, so 1 is no bool and "7" no int. The two large integers are 2^63, one more than a
    // signed 64-bit integer can hold, and 2^64, which the JSON library reads as a floating-point
    // number; neither may wrap round to some other value.
    const std::string content = R"({
  "speed": {"type": "float", "value": 2.5},
  "song": {"type": "string", "value": "two-wooden-buttons.mp3"},
  "maxLevel": {"type": "int", "value": 7},
  "sound": {"type": "bool", "value": true},
  "boolAsNumber": {"type": "bool", "value": 1},
  "intAsString": {"type": "int", "value": "7"},
  "floatAsBool": {"type": "float", "value": false},
  "stringAsNumber": {"type": "string", "value": 3},
  "intPast63Bits": {"type": "int", "value": 9223372036854775808},
  "intPast64Bits": {"type": "int", "value": 18446744073709551616},
  "notAnEntry": 12
})";
    dir.write("settings.json", content);
    {
        UserDefaults d(dir.path());
        EXPECT_EQ(d.floatForKey("speed"), 2.5f);
        EXPECT_EQ(d.stringForKey("song"), "two-wooden-buttons.mp3");
        EXPECT_EQ(d.integerForKey("maxLevel"), 7);
        EXPECT_TRUE(d.boolForKey("sound"));
        for (const char* bad : {"boolAsNumber", "intAsString", "floatAsBool", "stringAsNumber",
                                "intPast63Bits", "intPast64Bits", "notAnEntry"}) {
            EXPECT_FALSE(d.hasKey(bad)) << bad;
            // One message covers all seven dropped entries and quotes their keys, rather than one
            // message for each.
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(std::string("\"") + bad + "\""), std::string::npos)
                << logged[0];
        }
        EXPECT_FALSE(d.isMemoryOnly());
    }
    auto names = filesIn(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // The original, bad entries included, stays available in the copy set aside.
    EXPECT_EQ(dir.read(names[1]), content);
    // The kept entries were written back without the damaged ones.
    auto written = nlohmann::json::parse(dir.read("settings.json"));
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(UserDefaults(dir.path()).integerForKey("maxLevel"), 7);
    // Still the message from the first opening: the rewritten file gives the reopened store
    // nothing to complain about.
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(UserDefaultsTest, OnlyARegularFileOfBoundedSizeIsRead) {
    // Opening a FIFO for reading can block until a writer appears, and /dev/zero has no end, so
    // the kind of file must be checked before its contents are read. The oversized file is an
    // empty JSON object padded with 5 MB of spaces: it would parse, so its size alone makes it
    // unusable.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"oversized",
         [](const std::string& p) { std::ofstream(p) << "{" << std::string(5 << 20, ' ') << "}"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory data;
        c.make(data.file("settings.json"));
        logged.clear();
        {
            UserDefaults d(data.path());
            EXPECT_FALSE(d.isMemoryOnly());
            d.setFloat(120, "dotSize");
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("unusable"), std::string::npos) << logged[0];
        auto names = filesIn(data.path());
        // The odd file under its new name, and a regular settings file in its place.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1].rfind("settings.json.damaged-", 0), 0u) << names[1];
        EXPECT_EQ(UserDefaults(data.path()).floatForKey("dotSize"), 120);
    }
}

TEST_F(UserDefaultsTest, UnwritableFolderKeepsValuesInMemoryWithOneMessage) {
    // A regular file in the middle of the path makes creating the folder fail even for a
    // privileged user, whom permission bits would not stop.
    dir.write("blocker", "a file where the data folder should be");
    UserDefaults d(dir.file("blocker/zimble"));
    d.setFloat(120, "dotSize");
    EXPECT_FALSE(d.synchronize());
    d.setFloat(130, "dotSize");
    // Gives a scheduled write the chance to run as well. Between the two failed synchronize calls
    // it must not add a second message, and the later value, 130, must stay readable.
    tk::RunLoop::main().advance(1);
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(d.isMemoryOnly());
    EXPECT_EQ(d.floatForKey("dotSize"), 130);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("cannot be written"), std::string::npos) << logged[0];
}

TEST_F(UserDefaultsTest, StaleTemporaryFileIsClearedOnOpen) {
    dir.write("settings.json", R"({"dotSpeed": {"type": "float", "value": 3}})");
    // What a writer leaves when it dies partway through the temporary file. The store must take
    // its values from the settings file, delete this one and log nothing.
    dir.write("settings.json.tmp", R"({"dotSpe)");
    UserDefaults d(dir.path());
    EXPECT_EQ(d.floatForKey("dotSpeed"), 3);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"settings.json"}));
    EXPECT_TRUE(logged.empty());
}

TEST_F(UserDefaultsTest, StandardStoreFollowsTheDataDirectoryAndRelaunches) {
    TempDirectory other;
    UserDefaults::setDataDirectory(dir.path());
    EXPECT_EQ(UserDefaults::dataDirectory(), dir.path());
    UserDefaults::standard().setInteger(5, "appLaunchCount");
    UserDefaults::resetStandard();  // as a relaunch: flushed, then read again
    EXPECT_EQ(UserDefaults::standard().integerForKey("appLaunchCount"), 5);

    // The standard store has to follow the new folder: the count reads 0 there, while the 5 stays
    // in the first folder's file.
    UserDefaults::setDataDirectory(other.path());
    EXPECT_EQ(UserDefaults::standard().integerForKey("appLaunchCount"), 0);
    EXPECT_EQ(UserDefaults(dir.path()).integerForKey("appLaunchCount"), 5);
    // Lets go of the standard store while both temporary folders still exist; their destructors
    // remove them when the test ends.
    UserDefaults::resetStandard();
}

TEST_F(UserDefaultsTest, ProtocolReadsAndWritesUseTheSameRules) {
    UserDefaults d(dir.path());
    using T = UserDefaults::Type;
    EXPECT_EQ(UserDefaults::typeNamed("int"), T::Integer);
    // An unknown type name gives no type rather than a default one.
    EXPECT_EQ(UserDefaults::typeNamed("double"), std::nullopt);

    // The stored type is what the text was set as; the type passed on reading just picks the
    // conversion. So 0.6 reads as 0, 0.6 or true, by the same rules as the typed getters.
    EXPECT_TRUE(d.setValueFromText("maxLevel", T::Float, "0.6"));
    EXPECT_EQ(d.jsonValueForKey("maxLevel", T::Integer), 0);
    EXPECT_EQ(d.jsonValueForKey("maxLevel", T::Float), 0.6);
    EXPECT_EQ(d.jsonValueForKey("maxLevel", T::Bool), true);
    EXPECT_TRUE(d.setValueFromText("playMusic", T::Bool, "YES"));
    EXPECT_EQ(d.jsonValueForKey("playMusic", T::Integer), 1);
    EXPECT_TRUE(d.setValueFromText("name", T::String, "kNoMusic"));
    EXPECT_EQ(d.jsonValueForKey("name", T::String), "kNoMusic");
    // A missing key reads as JSON null, which sets it apart from an empty string.
    EXPECT_EQ(d.jsonValueForKey("savedSongName", T::String), nullptr);

    // Setting from text is stricter than reading a stored string: the whole text has to fit the
    // type. "1.5x" is refused here, although a stored "  -12.5 apples" reads as -12.5. The first
    // pair spells out its type so that the braced ones can convert to it.
    for (auto [type, text] : {std::pair{T::Bool, "maybe"},
                              {T::Integer, "1.5"},
                              {T::Integer, ""},
                              {T::Float, "fast"},
                              {T::Float, "1.5x"}}) {
        EXPECT_FALSE(d.setValueFromText("rejected", type, text)) << text;
    }
    // A refused text must not leave a value behind under the key.
    EXPECT_FALSE(d.hasKey("rejected"));
}

// A writer killed at any moment must leave a file that reads as one complete
// state: each round writes a consistent set of keys, then synchronizes.
TEST_F(UserDefaultsTest, FileSurvivesAWriterKilledAtRandomMoments) {
    // A fixed seed repeats the same chosen distances from run to run, though the exact moment of a
    // kill still depends on the machine.
    tk::setRandomSource(tk::makeSeededRandom(20251218));
    // Real time, not the virtual clock: it limits the test on a slow machine, and the check after
    // the loop makes sure that at least ten rounds took place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    int64_t lastSeen = -1;
    for (; rounds < 40 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        int progress[2];
        // Made before the fork so that both processes share it. The child reports finished rounds
        // through it.
        ASSERT_EQ(::pipe(progress), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test framework. It loops until it is killed, or
        // leaves through _exit, which skips the exit handlers and destructors inherited from the
        // parent.
        if (child == 0) {
            ::close(progress[0]);
            UserDefaults d(dir.path());
            // Continues from what the last child left in the file, starting at 1 when there is
            // none, so that round numbers rise across children.
            int64_t start = d.integerForKey("round") + 1;
            for (int64_t i = start;; ++i) {
                d.setInteger(i, "round");
                d.setObject("text of round " + std::to_string(i), "text");
                d.setFloat(static_cast<float>(i) / 4, "quarter");
                for (int k = 0; k < 20; ++k)
                    d.setBool((i + k) % 2 == 0, "flag" + std::to_string(k));
                // The child does not advance the run loop, so it is this call that writes. The
                // keys of a round therefore reach the file together.
                if (!d.synchronize())
                    ::_exit(3);
                // Sent after the save succeeded, so a byte received means that a complete round is
                // in the file.
                char byte = 1;
                if (::write(progress[1], &byte, 1) != 1)
                    ::_exit(4);
            }
        }
        ::close(progress[1]);
        // Let the writer get a random distance in, then kill it wherever it is.
        int wanted = 1 + static_cast<int>(tk::randomBelow(20));
        char byte;
        // The parent has closed its own writing end. If the child dies early, the read returns 0
        // and the loop ends instead of blocking.
        for (int got = 0; got < wanted && ::read(progress[0], &byte, 1) == 1;)
            ++got;
        // A short delay that moves the kill to some point inside a later round. Volatile keeps the
        // compiler from removing the empty countdown.
        for (volatile uint32_t spin = tk::randomBelow(200000); spin > 0;)
            spin = spin - 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(progress[0]);
        // An exit with 3 or 4 means that the child failed to save or to report, which is not the
        // death this test is about.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;

        // With exceptions turned off, a parse failure gives a discarded value, which is not an
        // object, so the assertion can name the round.
        auto json = nlohmann::json::parse(dir.read("settings.json"), nullptr, false);
        ASSERT_TRUE(json.is_object()) << "round " << rounds << ": the file does not parse";
        logged.clear();
        // Opening the store also clears a temporary file left by the killed writer, which the
        // folder listing below depends on.
        UserDefaults check(dir.path());
        ASSERT_TRUE(logged.empty()) << logged[0];
        int64_t round = check.integerForKey("round");
        // Each child finishes at least one round beyond the number it found, so the value must
        // grow strictly.
        EXPECT_GT(round, lastSeen);
        // All keys must come from the same round. For round 7 that means "text of round 7", 1.75,
        // flag0 false and flag1 true; a mixture would show that a half-finished state was saved.
        EXPECT_EQ(check.stringForKey("text"), "text of round " + std::to_string(round));
        EXPECT_EQ(check.floatForKey("quarter"), static_cast<float>(round) / 4);
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(check.boolForKey("flag" + std::to_string(k)), (round + k) % 2 == 0);
        lastSeen = round;
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"settings.json"}));
    }
    tk::setRandomSource(nullptr);
    EXPECT_GE(rounds, 10);
}

// In a program of its own, started afresh as every death test is (a fork
// would wait at exit for the threads of earlier tests it does not have). It
// writes into a folder named after the process that started it.
TEST(UserDefaultsAtExit, StandardStoreIsWrittenAtExit) {
    // The child passes its parent's process id and the parent its own, so both arrive at the same
    // folder. A TempDirectory would not do, since the freshly started child would make another one
    // with a different name.
    auto folder = [](pid_t parent) {
        return (fs::temp_directory_path() / ("zimble-at-exit-" + std::to_string(parent))).string();
    };
    EXPECT_EXIT(
        {
            UserDefaults::setDataDirectory(folder(::getppid()));
            UserDefaults::standard().setInteger(9, "appLaunchCount");
            // Long before the coalesced write would fall due.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Runs in the parent after the child has ended, so the 9 can have come from the file alone.
    EXPECT_EQ(UserDefaults(folder(::getpid())).integerForKey("appLaunchCount"), 9);
    // The folder has no owner that removes it, so the parent does so itself.
    fs::remove_all(folder(::getpid()));
}
