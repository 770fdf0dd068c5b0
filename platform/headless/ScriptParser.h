#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

// One command line of the headless protocol, parsed.
struct ScriptCommand {
    enum class Kind {
        Wait,
        Tap,
        Touches,  // raw down / move / up / cancel, several joined by ';'
        Drag,
        Swipe,
        Shake,
        Tilt,
        Set,
        Unset,
        Get,
        GrantNotifications,
        AdvanceWallClock,
        CanSendMail,
        Screenshot,
        Tree,
        Relaunch,
        Quit,
    };
    struct Touch {
        int finger = 0;
        TouchInput::Phase phase = TouchInput::Phase::Began;
        Point location;  // unused for up and cancel
    };

    Kind kind = Kind::Quit;
    double seconds = 0;  // wait, drag, advance-wall-clock
    Point from, to;      // tap (from), drag
    int fingers = 1;     // drag, swipe
    std::vector<Touch> touches;
    Point direction;               // swipe: a unit vector on the screen
    double x = 0, y = 0, z = 0;    // tilt; shake in x
    std::string key, type, value;  // set, unset, get
    bool yes = false;              // grant-notifications, can-send-mail
    std::string name;              // screenshot
    bool presentation = false;     // tree: values shown mid-animation
};

// The longest `wait` and `drag`: a wait on a moving screen and a drag both
// step frame by frame, so longer ones would hold the runner for minutes.
constexpr double kMaxWaitSeconds = 3600;
constexpr double kMaxDragSeconds = 60;

// A line is a command, nothing (blank or a # comment), or an error.
struct ParsedLine {
    std::optional<ScriptCommand> command;
    std::string error;  // empty when the line is fine

    bool isBlank() const { return !command && error.empty(); }
};

ParsedLine parseScriptLine(const std::string& line);

// Far longer than any command; a longer line is refused unread.
constexpr size_t kMaxScriptLineBytes = 1 << 20;
enum class LineRead { Line, End, TooLong };
// The next line of `in` without its newline, holding at most
// kMaxScriptLineBytes.
LineRead readScriptLine(std::istream& in, std::string& line);

}  // namespace tk::platform
