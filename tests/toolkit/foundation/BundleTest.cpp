#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TempDirectory.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"

using tk::Bundle;

namespace {

// A resources folder of its own, so the lookups do not depend on the assets
// of the day.
class BundleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("Info.json",
                  R"({"CFBundleShortVersionString": "7.1.4", "CFBundleVersion": 714})");
        dir.write("close.svg", "<svg/>");
        dir.write("confirm.wav", "top");
        dir.write("assets/buttons/btn-large.png", "png");
        dir.write("assets/buttons/btn-small.png", "png");
        dir.write("assets/buttons/notes.txt", "txt");
        dir.write("music/two-wooden-buttons.mp3", "mp3");
        dir.write("numbers/7.wav", "7");
        dir.write("sounds/confirm.wav", "nested");
        dir.write("sounds/pop1.wav", "pop");
        dir.write("strings/en/Localizable.json", R"({"up": "up", "For Parents": "For Parents"})");
        dir.write("strings/de/Localizable.json", R"({"up": "hoch"})");
        dir.write("strings/en/Broken.json", "{ not json");
        bundle.setResourcePath(dir.path());
    }

    Bundle& bundle = Bundle::main();
    TempDirectory dir;
};

}  // namespace

TEST_F(BundleTest, PathForResourceFindsNamesWithAndWithoutExtension) {
    // An empty expected path means that the lookup must find nothing.
    struct Case {
        const char* name;
        const char* type;
        std::string expected;
    } cases[] = {
        {"close", "svg", "close.svg"},
        {"close.svg", "", "close.svg"},
        {"assets/buttons/btn-large", "png", "assets/buttons/btn-large.png"},
        {"pop1", "wav", "sounds/pop1.wav"},
        {"7", "wav", "numbers/7.wav"},
        {"two-wooden-buttons.mp3", "", "music/two-wooden-buttons.mp3"},
        // The top level wins over a folder.
        {"confirm", "wav", "confirm.wav"},
        {"close", "png", ""},
        {"missing", "wav", ""},
        {"", "wav", ""},
        // Names with folders are taken as written, never searched for.
        {"buttons/btn-large", "png", ""},
        {"../outside", "wav", ""},
        {"/etc/passwd", "", ""},
        {"assets", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " . " + c.type);
        // Found files come back as full paths, so the expected one is joined to the temporary
        // folder; an empty one must stay empty.
        std::string expected = c.expected.empty() ? "" : dir.file(c.expected);
        EXPECT_EQ(bundle.pathForResource(c.name, c.type), expected);
    }
}

TEST_F(BundleTest, PathsForResourcesOfTypeAreSorted) {
    EXPECT_EQ(bundle.pathsForResourcesOfType("png", "assets/buttons"),
              (std::vector<std::string>{dir.file("assets/buttons/btn-large.png"),
                                        dir.file("assets/buttons/btn-small.png")}));
    // An empty type matches files of every extension: the two images and notes.txt make three.
    EXPECT_EQ(bundle.pathsForResourcesOfType("", "assets/buttons").size(), 3u);
    EXPECT_TRUE(bundle.pathsForResourcesOfType("png", "nowhere").empty());
    // A folder outside the resources yields an empty list.
    EXPECT_TRUE(bundle.pathsForResourcesOfType("wav", "../").empty());
}

TEST_F(BundleTest, InfoValues) {
    EXPECT_EQ(bundle.infoValue("CFBundleShortVersionString"), "7.1.4");
    // The version is a number in the JSON but is returned as text.
    EXPECT_EQ(bundle.infoValue("CFBundleVersion"), "714");
    EXPECT_EQ(bundle.infoValue("CFBundleMissing"), std::nullopt);
}

TEST_F(BundleTest, LocalizedStringsFallBackToValueThenKey) {
    // The arguments are the key, the fallback value and the table; an empty table name reads
    // Localizable.
    EXPECT_EQ(bundle.localizedStringForKey("up", "", ""), "up");
    EXPECT_EQ(bundle.localizedStringForKey("sideways", "", ""), "sideways");
    EXPECT_EQ(bundle.localizedStringForKey("sideways", "fallback", ""), "fallback");
    bundle.setLanguage("de");
    EXPECT_EQ(bundle.localizedStringForKey("up", "", ""), "hoch");
    // The German table lacks this key, so the result is the English text, which is the same as the
    // key.
    EXPECT_EQ(bundle.localizedStringForKey("For Parents", "", ""), "For Parents");
    bundle.setLanguage("en");

    std::vector<std::string> logged;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(bundle.localizedStringForKey("up", "", "Broken"), "up");
    EXPECT_EQ(bundle.localizedStringForKey("down", "", "Broken"), "down");
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    // Two lookups in the table that cannot be parsed log one line between them, and both still
    // return a usable string.
    EXPECT_EQ(logged.size(), 1u);
}

// Each file of the resources the bundle reads, with something else in its
// place: nothing is read from it, the start goes on, one line says so.
TEST_F(BundleTest, AnythingButAFileInPlaceOfAResourceFileIsIgnoredInOneLine) {
    struct Reader {
        const char* file;
        std::function<bool()> readsSomething;
    };
    const Reader readers[] = {
        {"Info.json", [&] { return bundle.infoValue("CFBundleVersion").has_value(); }},
        {"Configuration.json",
         [&] {
             return bundle.configurationValue("appStoreId").has_value() ||
                    !bundle.configurationList("QGApps").empty();
         }},
        {"strings/en/Localizable.json",
         [&] { return bundle.localizedStringForKey("up", "", "") != "up"; }},
    };
    size_t tried = 0;
    for (const auto& reader : readers) {
        for (const auto& odd : oddFiles()) {
            ++tried;
            std::filesystem::remove_all(dir.file(reader.file));
            odd.place(dir.file(reader.file));
            bundle.setResourcePath(dir.path());
            std::vector<std::string> logged;
            tk::setLogToStandardError(false);
            tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
            EXPECT_FALSE(reader.readsSomething()) << reader.file << ", " << odd.name;
            EXPECT_FALSE(reader.readsSomething());
            tk::setLogSink(nullptr);
            tk::setLogToStandardError(true);
            ASSERT_EQ(logged.size(), 1u) << reader.file << ", " << odd.name;
            EXPECT_NE(logged[0].find("is damaged (it is "), std::string::npos) << logged[0];
            EXPECT_NE(logged[0].find("and was ignored"), std::string::npos) << logged[0];
        }
    }
    EXPECT_EQ(tried, 15u);
}

TEST_F(BundleTest, FieldsOfAnotherShapeAreLeftOutAndTheRestKept) {
    dir.write("Info.json", R"({"CFBundleName": ["Zimble"], "CFBundleVersion": {"n": 714},
                               "CFBundleIconFile": null, "CFBundleDisplayName": "Zimble"})");
    dir.write("Configuration.json", R"({"appStoreId": 1586204937, "QGApps": [{"name": "A"}, 3],
                                        "feedbackEmail": "f@example.org"})");
    bundle.setResourcePath(dir.path());
    std::vector<std::string> logged;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(bundle.infoValue("CFBundleDisplayName"), "Zimble");
    EXPECT_EQ(bundle.infoValue("CFBundleName"), std::nullopt);
    EXPECT_EQ(bundle.infoValue("CFBundleVersion"), std::nullopt);
    EXPECT_EQ(bundle.configurationValue("appStoreId"), "1586204937");
    EXPECT_EQ(bundle.configurationValue("feedbackEmail"), "f@example.org");
    EXPECT_TRUE(bundle.configurationList("QGApps").empty());
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("Info.json has 3 damaged entries"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("Configuration.json has 1 damaged entry"), std::string::npos)
        << logged[1];
}

TEST_F(BundleTest, ConfigurationOverridesAreTextsOfKnownKeysInARegularFile) {
    dir.write("Configuration.json", R"({"promotionHost": "promo.example", "appStoreId": "1"})");
    bundle.setResourcePath(dir.path());
    std::string error;
    dir.write("good.json", R"({"promotionHost": "http://127.0.0.1:1"})");
    EXPECT_TRUE(bundle.loadConfigurationOverrides(dir.file("good.json"), error)) << error;
    EXPECT_EQ(bundle.configurationValue("promotionHost"), "http://127.0.0.1:1");

    dir.write("unknown.json", R"({"promotionHots": "x"})");
    dir.write("number.json", R"({"appStoreId": 1})");
    dir.write("list.json", R"(["promotionHost"])");
    std::vector<std::string> refused = {dir.file("unknown.json"), dir.file("number.json"),
                                        dir.file("list.json"), dir.file("missing.json")};
    for (const auto& odd : oddFiles()) {
        refused.push_back(dir.file("odd-" + std::to_string(refused.size())));
        odd.place(refused.back());
    }
    for (const auto& path : refused) {
        error.clear();
        EXPECT_FALSE(bundle.loadConfigurationOverrides(path, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_EQ(refused.size(), 9u);
    EXPECT_EQ(bundle.configurationValue("promotionHost"), "http://127.0.0.1:1");
    EXPECT_TRUE(bundle.isConfigurationKey("appStoreId"));
    EXPECT_FALSE(bundle.isConfigurationKey("promotionHots"));
}

TEST(BundleRoot, FindsTheSourceResourcesFromTheBuildTree) {
    // The test program lives in the build tree, away from any installed copy.
    EXPECT_EQ(Bundle::main().infoValue("CFBundleName"), "Zimble");
    EXPECT_EQ(Bundle::main().infoValue("CFBundleShortVersionString"), "7.1.4");
}
