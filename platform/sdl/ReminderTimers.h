#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tk::platform {

// A word of a unit's command line (ExecStart=) as systemd reads it back
// unchanged: in double quotes, with backslashes and quotes escaped and the
// unit's own expansions ("%" specifiers, "$" variables) doubled. Nothing for
// a word with a control character, which a unit line cannot hold.
std::optional<std::string> systemdQuoted(const std::string& word);
// The calendar time "YYYY-MM-DD HH:MM:SS UTC" of the first whole second at
// or after `wallTime` (seconds since the run loop's reference date).
std::string systemdCalendarTime(double wallTime);

// The user units that show a data folder's reminders while the app is
// closed: a timer with one calendar time per pending request (Persistent, so
// a time missed while the computer was off or the user away fires at the
// next login), and the service it starts, the program's short run. Named
// after the data folder, so two folders' reminders do not meet.
struct ReminderUnits {
    std::string timerName, timer;
    std::string serviceName, service;
};
// Nothing when a path cannot be written in a unit.
std::optional<ReminderUnits> reminderUnits(const std::vector<double>& wallTimes,
                                           const std::string& program,
                                           const std::string& dataDirectory);

// Hands a data folder's reminder times to the user's systemd over D-Bus
// (the session bus's org.freedesktop.systemd1): the units are written to the
// user's unit folder, loaded, enabled and started, and taken away again when
// no request is pending. Talks to the bus: on the session worker only.
class ReminderTimers {
  public:
    // `program` is the path of this very program, which the timer runs.
    explicit ReminderTimers(std::string program);
    // The data folder's timer at these times (none: no timer). Where no
    // user manager answers (said once in the log) or it refuses (logged),
    // the running app delivers its reminders alone.
    void sync(const std::string& dataDirectory, const std::vector<double>& wallTimes);
    // $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user.
    static std::string unitDirectory();

  private:
    std::string program_;
    bool saidAbsent_ = false;
};

}  // namespace tk::platform
