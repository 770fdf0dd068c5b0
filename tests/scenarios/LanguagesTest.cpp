// The parents' area in each language the app ships, through the real
// program: the gate is read and passed in that language, and every screen
// and alert a parent opens shows translated texts, none of them cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenarios/TreeGeometry.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::at;
using zimble::testing::box;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::nodeWithText;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;
using zimble::testing::textOf;

namespace {

// Plays the parents' area once per language, each step in a new run that starts from launch. One
// run reads the gate's instruction and the positions of rows, and later runs replay the same
// script with further taps added. That works only because the runs share this seed, so the gate
// asks for the same direction each time. The fixture's run checks the exit code, the log and the
// text of every tree it gets back, while the tests check which screens and alerts appear.
constexpr uint64_t kSeed = 21;
// The home screen's menu button sits in the top right corner.
std::string openGate(const std::string& device) {
    return std::string("wait 1.5\ntap ") + (device == "tablet" ? "770" : "340") + " 53\nwait 0.4\n";
}
// The finger moves up by 400 points, which brings the lower rows into view.
constexpr const char* kScrollDown = "drag 60 820 60 420 1.2\nwait 1\n";

// The texts have to match the app's translations byte for byte, down to the curved apostrophe in
// "verso l’alto".
struct Language {
    // Passed to --language and also used as the test's name suffix, where googletest allows only
    // letters, digits and underscores; "pt_BR" fits, "pt-BR" would not.
    const char* code;
    const char* forParents;
    const char* menu;
    const char* music;               // the settings row that opens the picker
    // The order has to match kSwipes, since one index is used for both lists.
    std::vector<std::string> words;  // right, left, up, down
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Language; without it, failures would print the struct as raw bytes.
void PrintTo(const Language& l, std::ostream* os) {
    *os << l.code;
}

const Language kLanguages[] = {
    {"de", "Für Eltern", "Menü", "Musik", {"nach rechts", "nach links", "nach oben", "nach unten"}},
    {"es",
     "Para padres",
     "Menú",
     "Música",
     {"a la derecha", "a la izquierda", "hacia arriba", "hacia abajo"}},
    {"fr",
     "Pour les parents",
     "Menu",
     "Musique",
     {"vers la droite", "vers la gauche", "vers le haut", "vers le bas"}},
    {"it",
     "Per i genitori",
     "Menu",
     "Musica",
     {"verso destra", "verso sinistra", "verso l’alto", "verso il basso"}},
    {"nl", "Voor ouders", "Menu", "Muziek", {"naar rechts", "naar links", "omhoog", "omlaag"}},
    {"pl", "Dla rodziców", "Menu", "Muzyka", {"w prawo", "w lewo", "w górę", "w dół"}},
    {"pt_BR",
     "Para os pais",
     "Menu",
     "Música",
     {"para a direita", "para a esquerda", "para cima", "para baixo"}},
    {"sv", "För föräldrar", "Meny", "Musik", {"åt höger", "åt vänster", "uppåt", "nedåt"}},
};

// The script's own words for the directions; they stay English whatever language the app shows.
const char* const kSwipes[] = {"right", "left", "up", "down"};

// Every text in the tree that is cut short.
std::vector<std::string> truncatedTexts(const json& node) {
    // Walks the tree depth first, a node before its children. Every node needs a "children" entry,
    // because operator[] on a const json must not be given a missing key.
    std::vector<std::string> out;
    if (node.value("truncated", false))
        out.push_back(textOf(node));
    for (const auto& child : node["children"])
        for (auto& text : truncatedTexts(child))
            out.push_back(std::move(text));
    return out;
}

bool showsText(const json& node, const std::string& text) {
    return nodeWithText(node, text);
}

// Taps the node's centre; the wait lets the screen it opens settle before the next command.
std::string tapOn(const json& node) {
    return "tap " + at(box(node).cx(), box(node).cy()) + "\nwait 1.5\n";
}

class InEachLanguage : public ::testing::TestWithParam<Language> {
  protected:
    // Starts a new Scenario per call, so nothing a parent changed in one run reaches the next. The
    // checks are EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    ScenarioResult run(const std::string& script, const std::string& device = "phone") {
        Scenario s;
        s.seed(kSeed).device(device).argument("--language").argument(GetParam().code);
        auto r = s.run(script);
        EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
        for (const auto& line : r.eventsOfType("log"))
            EXPECT_EQ(line.value("text", "").find("will not show"), std::string::npos)
                << line.value("text", "");
        for (const auto& tree : r.eventsOfType("tree"))
            EXPECT_EQ(truncatedTexts(tree["root"]), std::vector<std::string>{})
                << "after " << script;
        return r;
    }
    // Reads the gate's direction in this language and returns the script
    // that passes it.
    std::string openMenu(const std::string& device) {
        // Stops at the open gate, only to read it; the returned script opens the gate anew and
        // then passes it.
        auto gate = run(openGate(device) + "tree\n", device);
        // The node found below points into this tree, so the tree has to stay alive while the node
        // is used.
        auto tree = gate.lastTree();
        const json* node = tree ? findNode(*tree, "QGParentGate") : nullptr;
        EXPECT_TRUE(node) << "the gate is open";
        // Callers get an empty script when no gate was found, and have to check for it.
        if (!node)
            return {};
        EXPECT_TRUE(showsText(*node, GetParam().forParents));
        std::string swipe;
        // The instruction is the label with both a direction and the digit 2, the number of
        // fingers. In German, a label with "nach links" and a 2 matches index 1, so the script
        // gets "swipe left 2".
        for (const json* label : findNodes(*node, "Label")) {
            const std::string text = textOf(*label);
            for (size_t d = 0; d < 4; ++d)
                if (text.find(GetParam().words[d]) != std::string::npos &&
                    text.find('2') != std::string::npos)
                    swipe = kSwipes[d];
        }
        EXPECT_FALSE(swipe.empty()) << "the instruction names a direction in " << GetParam().code;
        return openGate(device) + "swipe " + swipe + " 2\nwait 1.5\n";
    }
};

}  // namespace

TEST_P(InEachLanguage, TheGateMenuRowsAlertsSettingsAndMusicPickerAreTranslatedAndWhole) {
    for (const std::string device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        const std::string menu = openMenu(device);
        ASSERT_FALSE(menu.empty());
        // Two trees, before and after scrolling, so that the lower rows are checked for cut texts
        // as well.
        auto opened = run(menu + "tree\n" + kScrollDown + "tree\n", device);
        ASSERT_TRUE(opened.lastScreen());
        EXPECT_EQ((*opened.lastScreen())["presented"], json::array({"MenuViewController"}));
        // A copy: the events come back as a temporary, and the cells found below point into this
        // tree.
        auto first = opened.eventsOfType("tree").front()["root"];
        EXPECT_TRUE(showsText(first, GetParam().menu));
        for (const char* english : {"Contact Developer", "Review Zimble", "Share Zimble"})
            EXPECT_FALSE(showsText(first, english)) << english << " is not translated";

        // The rows in order: settings, contact, review, share, then the other apps.
        auto cells = findNodes(first, "SettingsTableViewCell");
        // Sorted by top edge, so that an index means a place on the screen.
        std::sort(cells.begin(), cells.end(),
                  [](const json* a, const json* b) { return box(*a).y < box(*b).y; });
        // The highest index used below is 4.
        ASSERT_GE(cells.size(), 5u);
        struct Row {
            size_t index;
            const char* event;  // what the row opens
        } rows[] = {{1, "alert"}, {2, "review"}, {3, "share"}, {4, "alert"}};
        for (const auto& row : rows) {
            // A new run for each row. The positions still hold, because the script up to the tap
            // is the same one that produced the tree.
            auto r = run(menu + tapOn(*cells[row.index]) + "tree\n", device);
            auto shown = r.lastOfType(row.event);
            ASSERT_TRUE(shown) << "row " << row.index;
            if (std::string(row.event) == "alert") {
                // The English texts of both alerts are ruled out for either row, so the row need
                // not be told apart here.
                EXPECT_NE((*shown)["title"], "I love feedback!");
                EXPECT_NE((*shown)["message"], "Open Fizzfin in the App Store?");
                for (const auto& action : (*shown)["actions"])
                    EXPECT_NE(action, "Cancel") << "row " << row.index;
            }
        }

        // The settings screen, and the music picker it pushes.
        auto settings = run(menu + tapOn(*cells[0]) + kScrollDown + "tree\n", device);
        ASSERT_TRUE(settings.lastScreen());
        EXPECT_EQ((*settings.lastScreen())["presented"].back(), "SettingsViewController");
        // With no tree this is an empty object, so the search finds nothing and the assertion
        // below fails with its message.
        auto settingsTree = settings.lastTree().value_or(json::object());
        const json* music = nodeWithText(settingsTree, GetParam().music);
        ASSERT_TRUE(music) << "the settings show " << GetParam().music;
        // The row's position was read after scrolling, so the same drag has to come before the
        // tap.
        auto picker = run(menu + tapOn(*cells[0]) + kScrollDown + tapOn(*music) + "tree\n", device);
        ASSERT_TRUE(picker.lastScreen());
        EXPECT_EQ((*picker.lastScreen())["presented"].back(), "MusicPickerTableViewController");
        const json pickerTree = picker.lastTree().value_or(json::object());
        EXPECT_FALSE(showsText(pickerTree, "No Music"));
        EXPECT_FALSE(showsText(pickerTree, "Back")) << "the way back is not translated";
    }
}

// Names the tests by language code instead of by number.
INSTANTIATE_TEST_SUITE_P(Languages, InEachLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.code); });

TEST(Languages, AnUnknownLanguageIsRefusedAndEnglishIsTheHeadlessDefault) {
    Scenario unknown;
    unknown.argument("--language").argument("tlh");
    auto refused = unknown.run("quit\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errorOutput.find("no translations for tlh"), std::string::npos)
        << refused.errorOutput;

    // The machine's own locale does not reach a headless run.
    setenv("LANGUAGE", "de", 1);
    Scenario plain;
    plain.seed(kSeed);
    // No --language is given, so the default decides.
    auto english = plain.run(openGate("phone") + "tree\n");
    // Cleared before the assertion, which may leave the test early and would otherwise pass German
    // on to later tests.
    unsetenv("LANGUAGE");
    auto tree = english.lastTree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(showsText(*tree, "For Parents"));
}
