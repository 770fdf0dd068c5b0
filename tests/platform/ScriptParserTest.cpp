/*
 * Feeds literal script lines to parseScriptLine and literal argument lists to Options::parse, and
 * checks what comes back. A good script line gives a command holding its kind and arguments, a
 * blank or comment line reports itself as blank, and a malformed one gives no command but a text
 * saying why. The option tests follow the same shape, with an optional result and an error string
 * that is filled on refusal. The tests share no state, so each can run alone or in any order.
 */
#include <gtest/gtest.h>

#include "platform/Options.h"
#include "platform/headless/ScriptParser.h"

using namespace tk;
using namespace tk::platform;
using Kind = ScriptCommand::Kind;
using Phase = TouchInput::Phase;

TEST(ScriptParser, ReadsEveryCommandOfTheProtocol) {
    struct Case {
        const char* line;
        Kind kind;
    };
    // Commands with an optional last argument appear both with and without it. The last two rows
    // show that vertical tabs and form feeds separate words just as spaces do, and that a trailing
    // carriage return, as in a file with Windows line ends, is ignored.
    const Case cases[] = {
        {"wait 1.5", Kind::Wait},
        {"tap 10 20", Kind::Tap},
        {"down 1 10 20", Kind::Touches},
        {"move 1 11 21", Kind::Touches},
        {"up 1", Kind::Touches},
        {"cancel 2", Kind::Touches},
        {"drag 1 2 3 4 0.5", Kind::Drag},
        {"drag 1 2 3 4 0.5 2", Kind::Drag},
        {"swipe left", Kind::Swipe},
        {"swipe up 2", Kind::Swipe},
        {"shake", Kind::Shake},
        {"shake 2.5", Kind::Shake},
        {"tilt 0 0.5 -1", Kind::Tilt},
        {"set dotSpeed int 3", Kind::Set},
        {"unset dotSpeed", Kind::Unset},
        {"get dotSpeed float", Kind::Get},
        {"grant-notifications yes", Kind::GrantNotifications},
        {"can-send-mail no", Kind::CanSendMail},
        {"screenshot home", Kind::Screenshot},
        {"tree", Kind::Tree},
        {"relaunch", Kind::Relaunch},
        {"quit", Kind::Quit},
        {"  tap 1 2  \r", Kind::Tap},
        {"\vtap\f1\v2\f", Kind::Tap},
    };
    for (const auto& c : cases) {
        ParsedLine p = parseScriptLine(c.line);
        // Stops at the first line that gives no command, because the next check dereferences it.
        ASSERT_TRUE(p.command) << c.line << ": " << p.error;
        EXPECT_EQ(p.command->kind, c.kind) << c.line;
    }
}

TEST(ScriptParser, KeepsTheArguments) {
    auto drag = *parseScriptLine("drag 10 20 30 40 0.25 3").command;
    EXPECT_EQ(drag.from, (Point{10, 20}));
    EXPECT_EQ(drag.to, (Point{30, 40}));
    // Exact comparison is fine here, since 0.25 has an exact binary form.
    EXPECT_EQ(drag.seconds, 0.25);
    EXPECT_EQ(drag.fingers, 3);
    // Without the sixth argument a drag uses one finger.
    EXPECT_EQ(parseScriptLine("drag 1 2 3 4 1").command->fingers, 1);

    // The direction is a unit step with y growing downwards; the trailing 2 does not scale it.
    EXPECT_EQ(parseScriptLine("swipe down 2").command->direction, (Point{0, 1}));
    EXPECT_EQ(parseScriptLine("swipe left").command->direction, (Point{-1, 0}));
    // A shake without a strength gets 3, stored in x.
    EXPECT_EQ(parseScriptLine("shake").command->x, 3);
    EXPECT_EQ(parseScriptLine("grant-notifications yes").command->yes, true);

    // A string value is the rest of the line as written, so the two spaces between the words
    // survive. Other types take a single word: "set key int 1 2" is rejected further down.
    auto set = *parseScriptLine("set greeting string hello  there world").command;
    EXPECT_EQ(set.key, "greeting");
    EXPECT_EQ(set.type, "string");
    EXPECT_EQ(set.value, "hello  there world");
    // The value stays text even for a float.
    EXPECT_EQ(parseScriptLine("set dotSpeed float 2.5").command->value, "2.5");
}

TEST(ScriptParser, FingersChangingTogetherAreOneCommand) {
    // Semicolons join the changes whatever the spacing around them, and touches keeps the order of
    // the line.
    auto c = *parseScriptLine("down 1 10 20; down 2 50 20 ;move 3 1 1").command;
    ASSERT_EQ(c.touches.size(), 3u);
    EXPECT_EQ(c.touches[1].finger, 2);
    EXPECT_EQ(c.touches[1].location, (Point{50, 20}));
    EXPECT_EQ(c.touches[2].phase, Phase::Moved);
    auto ups = *parseScriptLine("up 1; cancel 2").command;
    EXPECT_EQ(ups.touches[0].phase, Phase::Ended);
    EXPECT_EQ(ups.touches[1].phase, Phase::Cancelled);
}

TEST(ScriptParser, BlankLinesAndCommentsAreSkipped) {
    for (const char* line :
         {"", "   ", "# a comment", "  # indented comment", "\t\r", "\v", "\f", " \f\v\t\r "}) {
        ParsedLine p = parseScriptLine(line);
        EXPECT_TRUE(p.isBlank()) << "'" << line << "'";
    }
}

TEST(ScriptParser, RejectsMalformedLinesWithAReason) {
    // Among the bad lines are durations that are negative, not finite or above the limit, and
    // touch lists that mix in a tap, name one finger twice or end in a semicolon.
    for (const char* line : {
             "jump 1 2",
             "wait",
             "wait -1",
             "wait soon",
             "wait 1 2",
             "wait nan",
             "wait inf",
             "wait 1e300",
             "wait 3600.5",
             "drag 1 2 3 4 1e300",
             "drag 1 2 3 4 60.5",
             "tap 10",
             "tap 10 20 30",
             "tap x 20",
             "down 1 10",
             "up",
             "up one",
             "move -1 0 0",
             "down 1 1 1; tap 2 2",
             "down 1 1 1; down 1 2 2",
             "down 1 1 1;",
             "drag 1 2 3 4",
             "drag 1 2 3 4 -1",
             "drag 1 2 3 4 1 0",
             "swipe sideways",
             "swipe",
             "swipe up two",
             "shake hard",
             "tilt 1 2",
             "set key",
             "set key colour red",
             "set key int 1 2",
             "get key",
             "get key double",
             "unset",
             "grant-notifications maybe",
             "can-send-mail",
             "screenshot",
             "screenshot ../escape",
             "tree now",
             "quit 0",
         }) {
        ParsedLine p = parseScriptLine(line);
        EXPECT_FALSE(p.command) << line;
        // The reason is what tells a malformed line from a blank one, which has no command either.
        EXPECT_FALSE(p.error.empty()) << line;
    }
    EXPECT_NE(parseScriptLine("jump 1 2").error.find("jump"), std::string::npos);
    // 1e6 is a well-formed number, so the message has to name the limit and not complain of the
    // syntax.
    EXPECT_NE(parseScriptLine("wait 1e6").error.find("at most 3600"), std::string::npos);
    // The limit is inclusive: 3600 passes while 3600.5 above is refused. The same holds for a
    // drag, with 60 and 60.5.
    EXPECT_TRUE(parseScriptLine("wait 3600").command);
    auto shown = parseScriptLine("tree presentation");
    ASSERT_TRUE(shown.command);
    EXPECT_TRUE(shown.command->presentation);
    EXPECT_FALSE(parseScriptLine("tree").command->presentation);
    EXPECT_TRUE(parseScriptLine("drag 1 2 3 4 60").command);
}

TEST(Options, ParsesTheCommandLine) {
    const char* argv[] = {"zimble",   "--headless", "--script",   "run.txt", "--device",
                          "tablet",   "--seed",     "42",         "--shots", "out",
                          "--assets", "res",        "--data-dir", "data"};
    std::string error;
    auto o = Options::parse(int(std::size(argv)), const_cast<char**>(argv), error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "run.txt");
    EXPECT_EQ(o->device.points, (Size{820, 1180}));
    EXPECT_EQ(o->device.scale, 2);
    EXPECT_EQ(o->device.idiom, UserInterfaceIdiom::Pad);
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->shots, "out");
    EXPECT_EQ(o->assets, "res");
    EXPECT_EQ(o->dataDir, "data");

    // The program name alone gives the defaults: a window, not headless, with a screen of 390 by
    // 844 points at scale 3.
    const char* plain[] = {"zimble"};
    auto d = Options::parse(1, const_cast<char**>(plain), error);
    EXPECT_FALSE(d->headless);
    EXPECT_EQ(d->device.points, (Size{390, 844}));
    EXPECT_EQ(d->device.scale, 3);
}

TEST(Options, RejectsBadOptions) {
    for (std::vector<const char*> argv : {
             // Only the first row spells out its type, because the list's element type is deduced
             // from it and bare braces have none.
             std::vector<const char*>{"zimble", "--device", "watch"},
             {"zimble", "--seed", "-3"},
             {"zimble", "--seed", "12abc"},
             {"zimble", "--script"},
             {"zimble", "--full-screen"},
         }) {
        std::string error;
        EXPECT_FALSE(Options::parse(int(argv.size()), const_cast<char**>(argv.data()), error));
        EXPECT_FALSE(error.empty());
    }
    // The help has to mention keys as well as options.
    std::string help = Options::helpText("zimble");
    for (const char* word :
         {"--headless", "--device", "Shift", "S ", "--seed", "F11", "--kiosk", "--version"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}
