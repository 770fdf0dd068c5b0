#include <gtest/gtest.h>

#include "TempDirectory.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/MessageCatalogue.h"

using tk::Bundle;
using tk::MessageCatalogue;

namespace {

const char* const kPolish = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && "
"(n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "%@ Dots"
msgid_plural "%@ Dots"
msgstr[0] "%@ kropka"
msgstr[1] "%@ kropki"
msgstr[2] "%@ kropek"
)";

MessageCatalogue parsed(const std::string& text, std::string& error) {
    error.clear();
    return MessageCatalogue::parse(text, error);
}

}  // namespace

TEST(MessageCatalogue, ReadsEntriesAsMsgfmtDoes) {
    const std::string text =
        "# a comment\r\n"
        "msgid \"Menu\"\r\n"
        "msgstr \"Men\\u\"\n"  // a bad escape damages the whole file
        "\n";
    std::string error;
    EXPECT_TRUE(parsed(text, error).empty());
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;

    auto catalogue = parsed(R"(msgid "Menu"
msgstr "Menü"

#, fuzzy
msgid "Size"
msgstr "Größe?"

msgctxt "verb"
msgid "Review"
msgstr "Bewerten"

#~ msgid "Old"
#~ msgstr "Alt"

msgid "Speed"
msgstr ""

msgid ""
"Swipe %@\n"
"with \"%d\" fingers"
msgstr ""
"Wische %@\n"
"mit \"%d\" Fingern")",
                            error);
    EXPECT_EQ(error, "");
    struct Case {
        const char* msgid;
        std::optional<std::string> expected;
    } cases[] = {
        {"Menu", "Menü"},
        {"Size", std::nullopt},    // fuzzy: not yet a translation
        {"Review", std::nullopt},  // only with its context, which the app never asks for
        {"Old", std::nullopt},
        {"Speed", std::nullopt},  // untranslated
        {"Swipe %@\nwith \"%d\" fingers", "Wische %@\nmit \"%d\" Fingern"},
        {"Missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.translation(c.msgid), c.expected) << c.msgid;
}

TEST(MessageCatalogue, DamageEmptiesTheCatalogueAndSaysWhere) {
    const char* cases[] = {
        "\"continues nothing\"\n",
        "msgid \"a\"\nmsgstr\n",
        "msgid \"a\"\nmsgstr \"unterminated\n",
        "msgid \"a\"\nmsgstr \"b\" trailing\n",
        "msgid \"a\"\nmsgtext \"b\"\n",
        "msgid \"a\"\n",
        "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[x] \"b\"\n",
        "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[0] \"c\"\n",
        "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"b\"\n",
        "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n +;\\n\"\n",
        "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=0; plural=0;\\n\"\n",
        "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n % 0;\\n\"\n",
        "msgid \"\"\nmsgstr \"Plural-Forms: plural=n;\\n\"\n",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_TRUE(parsed(text, error).empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(MessageCatalogue, PluralFormsFollowTheCataloguesRule) {
    std::string error;
    auto polish = parsed(kPolish, error);
    ASSERT_EQ(error, "");
    struct Case {
        long n;
        const char* expected;
    } cases[] = {{1, "%@ kropka"},   {2, "%@ kropki"},   {4, "%@ kropki"},  {5, "%@ kropek"},
                 {12, "%@ kropek"},  {22, "%@ kropki"},  {25, "%@ kropek"}, {0, "%@ kropek"},
                 {112, "%@ kropek"}, {104, "%@ kropki"}, {-3, "%@ kropki"}, {100, "%@ kropek"}};
    for (const auto& c : cases)
        EXPECT_EQ(polish.translation("%@ Dots", c.n), c.expected) << c.n;

    // French counts 0 as singular; without a rule the Germanic one applies.
    auto french = parsed(R"(msgid ""
msgstr "Plural-Forms: nplurals=2; plural=(n > 1);\n"

msgid "%@ Dots"
msgid_plural "%@ Dots"
msgstr[0] "%@ point"
msgstr[1] "%@ points"
)",
                         error);
    auto plain = parsed(R"(msgid "%@ Dots"
msgid_plural "%@ Dots"
msgstr[0] "%@ Punkt"
msgstr[1] "%@ Punkte"
)",
                        error);
    EXPECT_EQ(french.translation("%@ Dots", 0), "%@ point");
    EXPECT_EQ(french.translation("%@ Dots", 2), "%@ points");
    EXPECT_EQ(plain.translation("%@ Dots", 0), "%@ Punkte");
    EXPECT_EQ(plain.translation("%@ Dots", 1), "%@ Punkt");
}

namespace {

// A resources folder whose catalogues each test chooses.
class LanguageLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = bundle.resourcePath();
        dir.write("locale/de.po", "msgid \"up\"\nmsgstr \"nach oben\"\n");
        dir.write("locale/pt.po", "msgid \"up\"\nmsgstr \"para cima (pt)\"\n");
        dir.write("locale/pt_BR.po", "msgid \"up\"\nmsgstr \"para cima\"\n");
        dir.write("locale/sv.po", "msgid \"up\"\nmsgstr \"uppåt\n");  // damaged
        dir.write("strings/fr/Localizable.json", R"({"up": "vers le haut"})");
        bundle.setResourcePath(dir.path());
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        bundle.setLanguage("en");
        bundle.setResourcePath(saved);
    }

    Bundle& bundle = Bundle::main();
    TempDirectory dir;
    std::string saved;
    std::vector<std::string> logged;
};

}  // namespace

TEST_F(LanguageLookup, PreferencesFallBackRegionThenLanguageThenEnglish) {
    struct Case {
        std::vector<std::string> preferred;
        const char* chosen;
        const char* up;
    } cases[] = {
        {{"pt_BR"}, "pt_BR", "para cima"},
        {{"pt-BR"}, "pt_BR", "para cima"},
        {{"pt_PT.UTF-8"}, "pt", "para cima (pt)"},
        {{"de_AT.UTF-8@euro"}, "de", "nach oben"},
        {{"DE_de"}, "de", "nach oben"},
        {{"it", "de"}, "de", "nach oben"},  // no Italian here: the next language
        {{"en_GB", "de"}, "en", "up"},      // English asked first wins
        {{"C"}, "en", "up"},
        {{"it"}, "en", "up"},  // missing catalogue
        {{}, "en", "up"},
        {{"fr_FR"}, "fr", "vers le haut"},  // a JSON string table
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle.setPreferredLanguages(c.preferred), c.chosen)
            << ::testing::PrintToString(c.preferred);
        EXPECT_EQ(tk::localized("up"), c.up) << c.chosen;
        EXPECT_EQ(tk::localized("down"), "down") << "a missing entry shows the English";
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(LanguageLookup, ADamagedCatalogueShowsEnglishAndIsLoggedOnce) {
    bundle.setLanguage("sv");
    EXPECT_EQ(tk::localized("up"), "up");
    EXPECT_EQ(tk::localizedPlural("%@ Dots", 3), "%@ Dots");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("sv.po"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("damaged"), std::string::npos) << logged[0];

    // Not a file at all: a folder in its place.
    std::filesystem::remove(dir.file("locale/sv.po"));
    std::filesystem::create_directories(dir.file("locale/sv.po"));
    bundle.setResourcePath(dir.path());
    bundle.setLanguage("sv");
    EXPECT_EQ(tk::localized("up"), "up");
    EXPECT_EQ(logged.size(), 2u);
}

TEST(ShippedCatalogues, TranslateEveryTextAndTheirPluralsToo) {
    auto& bundle = Bundle::main();
    const auto languages = bundle.availableLanguages();
    EXPECT_EQ(languages,
              (std::vector<std::string>{"de", "es", "fr", "it", "nl", "pl", "pt_BR", "sv"}));
    std::vector<std::string> logged;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    for (const auto& language : languages) {
        bundle.setLanguage(language);
        EXPECT_NE(tk::localized("For Parents"), "For Parents") << language;
        const std::string one = tk::localizedPlural("%@ Dots", 1);
        const std::string five = tk::localizedPlural("%@ Dots", 5);
        EXPECT_NE(one, five) << language;
        EXPECT_NE(one.find("%@"), std::string::npos) << language;
    }
    bundle.setLanguage("en");
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    EXPECT_TRUE(logged.empty()) << logged.front();
}
