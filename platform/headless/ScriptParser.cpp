/*
 * Turns script text into commands without touching the app. One function takes a line of limited
 * length from the stream; the other trims it and returns a command, an error, or neither for a
 * blank line or a comment. A line with a ';' is read as a list of raw touches, and in other lines
 * the first word picks the form. Ranges and word counts are settled here, so the runner is left
 * with what depends on the app's state.
 */
#include "platform/headless/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>

namespace tk::platform {

namespace {

// The one definition of a blank, shared by the trimming and the splitting
// into words: a line of only a form feed must be blank to both.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct Word {
    std::string text;
    size_t end;  // where it ends in the text it was taken from
};

// For "set name  a" the ends are 3, 8 and 11: each is the index just past the word, where the rest
// of the text begins.
std::vector<Word> splitWords(const std::string& text) {
    std::vector<Word> out;
    for (size_t i = 0; i < text.size();) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        out.push_back({text.substr(start, i - start), i});
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    for (auto& w : splitWords(text))
        out.push_back(std::move(w.text));
    return out;
}

// The whole word must be used up, so "1.5x" is refused. from_chars does not depend on the locale,
// but accepts "inf" and "nan", hence the last test. `out` may have changed even when the result is
// false.
bool number(const std::string& s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// "2.5" stops at the point and is refused, as is a number too large for an int.
bool whole(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// The comma sets `out` and then returns true; for other words `out` is left as it was.
bool yesNo(const std::string& s, bool& out) {
    if (s == "yes")
        return out = true, true;
    if (s == "no")
        return out = false, true;
    return false;
}

// Checked while parsing, so an unknown type ends the run as a bad line instead of failing as a
// command.
bool storeType(const std::string& s) {
    return s == "bool" || s == "int" || s == "float" || s == "string";
}

// Text of blanks alone gives "": the first loop stops at the end and the second has nothing left
// to cut.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// No command together with a message is what marks a bad line; a blank line has neither.
ParsedLine fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

std::string tooLong(const char* verb, double most) {
    return std::string(verb) + ": at most " + std::to_string(static_cast<int>(most)) + " seconds";
}

// One raw touch ("down 1 100 200", "up 1"); empty error when it parses.
std::string parseTouch(const std::vector<std::string>& w, ScriptCommand::Touch& touch) {
    using Phase = TouchInput::Phase;
    // The caller must pass at least one word.
    const std::string& verb = w[0];
    bool positioned = verb == "down" || verb == "move";
    if (!positioned && verb != "up" && verb != "cancel")
        return "'" + verb + "' cannot be joined with ';' (only down, move, up and cancel)";
    // The verb is counted too: "down 1 100 200" is 4 words, "up 1" is 2.
    size_t want = positioned ? 4 : 2;
    if (w.size() != want)
        return verb + (positioned ? " takes a finger and a point: " + verb + " ID X Y"
                                  : " takes a finger: " + verb + " ID");
    // Ids start at 0 and have no upper limit but that of int; the runner's own fingers step around
    // those in use.
    if (!whole(w[1], touch.finger) || touch.finger < 0)
        return "finger '" + w[1] + "' is not a small whole number";
    if (positioned && (!number(w[2], touch.location.x) || !number(w[3], touch.location.y)))
        return "'" + w[2] + " " + w[3] + "' is not a point";
    // The last case can only be cancel, since other verbs were turned away above.
    touch.phase = verb == "down"   ? Phase::Began
                  : verb == "move" ? Phase::Moved
                  : verb == "up"   ? Phase::Ended
                                   : Phase::Cancelled;
    return "";
}

}  // namespace

ParsedLine parseScriptLine(const std::string& raw) {
    using Kind = ScriptCommand::Kind;
    std::string line = trim(raw);
    // '#' starts a comment only as the first character after trimming; later in a line it is
    // ordinary text.
    if (line.empty() || line[0] == '#')
        return {};
    ScriptCommand c;

    // Tested before the verb, so a ';' anywhere makes the line a touch list: "set note string a;b"
    // is refused because set cannot be joined.
    if (line.find(';') != std::string::npos) {
        c.kind = Kind::Touches;
        // The loop would refuse this as well; testing first gives a message that names the place.
        if (line.back() == ';')
            return fail("empty touch after the last ';'");
        // Without a further ';' the part runs to the end of the line. In "up 1;up 2", of 9
        // characters, the parts stop at 4 and 9; start then becomes 10 and the loop ends.
        for (size_t start = 0; start <= line.size();) {
            size_t stop = std::min(line.find(';', start), line.size());
            std::string part = line.substr(start, stop - start);
            start = stop + 1;
            auto w = words(part);
            if (w.empty())
                return fail("empty touch between ';'");
            ScriptCommand::Touch t;
            if (auto error = parseTouch(w, t); !error.empty())
                return fail(error);
            // The changes of one line reach the app together, so a finger can have only one. The
            // runner relies on this when it checks which fingers are down.
            for (const auto& other : c.touches)
                if (other.finger == t.finger)
                    return fail("finger " + w[1] + " changes twice in one line");
            c.touches.push_back(t);
        }
        return {c, ""};
    }

    // The trimmed line is not empty, so there is at least one word: w[0] exists and the count of
    // arguments cannot wrap below zero.
    auto split = splitWords(line);
    std::vector<std::string> w;
    for (const auto& word : split)
        w.push_back(word.text);
    const std::string& verb = w[0];
    auto args = w.size() - 1;
    auto usage = [&](const char* form) { return fail(verb + ": expected '" + form + "'"); };

    if (verb == "wait") {
        c.kind = Kind::Wait;
        // The count is tested first, here and in the branches below, so that the words read after
        // it exist.
        if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0)
            return usage("wait SECONDS");
        if (c.seconds > kMaxWaitSeconds)
            return fail(tooLong("wait", kMaxWaitSeconds));
    } else if (verb == "advance-wall-clock") {
        c.kind = Kind::AdvanceWallClock;
        if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0)
            return usage("advance-wall-clock SECONDS");
    } else if (verb == "tap") {
        c.kind = Kind::Tap;
        if (args != 2 || !number(w[1], c.from.x) || !number(w[2], c.from.y))
            return usage("tap X Y");
    } else if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
        // A single touch becomes a list of one, so the runner handles both forms alike.
        c.kind = Kind::Touches;
        ScriptCommand::Touch t;
        if (auto error = parseTouch(w, t); !error.empty())
            return fail(error);
        c.touches.push_back(t);
    } else if (verb == "drag") {
        c.kind = Kind::Drag;
        // FINGERS may be left out, and the command's default then stands; when given it must be
        // from 1 to 10.
        if ((args != 5 && args != 6) || !number(w[1], c.from.x) || !number(w[2], c.from.y) ||
            !number(w[3], c.to.x) || !number(w[4], c.to.y) || !number(w[5], c.seconds) ||
            c.seconds < 0 ||
            (args == 6 && (!whole(w[6], c.fingers) || c.fingers < 1 || c.fingers > 10)))
            return usage("drag X1 Y1 X2 Y2 SECONDS [FINGERS]");
        if (c.seconds > kMaxDragSeconds)
            return fail(tooLong("drag", kMaxDragSeconds));
    } else if (verb == "swipe") {
        c.kind = Kind::Swipe;
        if (args < 1 || args > 2 ||
            (args == 2 && (!whole(w[2], c.fingers) || c.fingers < 1 || c.fingers > 10)))
            return usage("swipe right|left|up|down [FINGERS]");
        // y grows downwards, so up is -1.
        const std::string& d = w[1];
        if (d == "right")
            c.direction = {1, 0};
        else if (d == "left")
            c.direction = {-1, 0};
        else if (d == "up")
            c.direction = {0, -1};
        else if (d == "down")
            c.direction = {0, 1};
        else
            return usage("swipe right|left|up|down [FINGERS]");
    } else if (verb == "shake") {
        c.kind = Kind::Shake;
        // Stands when no strength is given.
        c.x = 3;
        if (args > 1 || (args == 1 && !number(w[1], c.x)))
            return usage("shake [G]");
    } else if (verb == "tilt") {
        c.kind = Kind::Tilt;
        if (args != 3 || !number(w[1], c.x) || !number(w[2], c.y) || !number(w[3], c.z))
            return usage("tilt X Y Z");
    } else if (verb == "set") {
        c.kind = Kind::Set;
        // At least one word of value is needed, so an empty string cannot be set. For "set name
        // string  Ann  Lee" the type ends at 15, and the rest, trimmed, is "Ann  Lee".
        if (args < 3 || !storeType(w[2]))
            return usage("set KEY bool|int|float|string VALUE");
        c.key = w[1];
        c.type = w[2];
        // A string value is the rest of the line, inner spaces included.
        c.value = trim(line.substr(split[2].end));
        // The other types take a single word.
        if (c.type != "string" && args != 3)
            return usage("set KEY bool|int|float|string VALUE");
    } else if (verb == "unset") {
        c.kind = Kind::Unset;
        if (args != 1)
            return usage("unset KEY");
        c.key = w[1];
    } else if (verb == "get") {
        c.kind = Kind::Get;
        if (args != 2 || !storeType(w[2]))
            return usage("get KEY bool|int|float|string");
        c.key = w[1];
        c.type = w[2];
    } else if (verb == "grant-notifications" || verb == "can-send-mail") {
        c.kind = verb == "can-send-mail" ? Kind::CanSendMail : Kind::GrantNotifications;
        if (args != 1 || !yesNo(w[1], c.yes))
            return fail(verb + ": expected '" + verb + " yes|no'");
    } else if (verb == "screenshot") {
        c.kind = Kind::Screenshot;
        // The runner joins the name to its shots folder, so names that would lead elsewhere are
        // refused; it adds ".png" itself.
        if (args != 1 || w[1].find("..") != std::string::npos || w[1].front() == '/')
            return usage("screenshot NAME");
        c.name = w[1];
    } else if (verb == "tree" && args > 0) {
        c.kind = Kind::Tree;
        if (args != 1 || w[1] != "presentation")
            return usage("tree [presentation]");
        c.presentation = true;
    } else if (verb == "tree" || verb == "relaunch" || verb == "quit") {
        // A plain tree comes here because the branch above needs an argument; for tree, the test
        // below therefore has nothing left to refuse.
        c.kind = verb == "tree" ? Kind::Tree : verb == "relaunch" ? Kind::Relaunch : Kind::Quit;
        if (args != 0)
            return fail(verb + " takes no arguments");
    } else {
        return fail("unknown command '" + verb + "'");
    }
    return {c, ""};
}

// Reads from the stream's buffer directly, so the end-of-file flag has to be set by hand. A last
// line without a line end is still returned as a line, and the next call gives End.
LineRead readScriptLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) {
        in.setstate(std::ios::eofbit);
        return LineRead::End;
    }
    for (;;) {
        // Kept as an int: a byte of 0xFF comes as 255 and is not mistaken for the end, as it could
        // be in a char.
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        // Tested before the length, so a line of exactly the cap is accepted when its line end
        // follows.
        if (c == '\n')
            return LineRead::Line;
        // Stops before holding more than the cap: a stream without line ends
        // (a device, a huge file) is refused, not buffered.
        if (line.size() == kMaxScriptLineBytes)
            return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace tk::platform
