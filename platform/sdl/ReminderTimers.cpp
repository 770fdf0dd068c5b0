/*
 * Keeps a systemd user timer, and the one-shot service it starts, in step with a data folder's
 * reminder times. sync() first checks that the user manager is on the session bus, then has
 * reminderUnits() build both unit texts. With no times it stops and deletes the units; with files
 * that already hold the same texts it does nothing; otherwise it writes them and has the manager
 * reload, enable and restart the timer. The bus calls block the calling thread, and failures go to
 * the log, not to the caller.
 */
#include "platform/sdl/ReminderTimers.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/sdl/SessionWorker.h"
#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace tk::platform {

namespace {

constexpr const char* kManager = "org.freedesktop.systemd1";
constexpr int kCallTimeoutMs = 10000;

// Keeps the upper 32 bits of the hash as eight hex digits. Unit file names are built from it, so a
// change here would leave units written earlier under names that sync() no longer looks for.
std::string hexHash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return std::string(out, 8);
}

// One call to the user manager; the reply, or nothing with `error` set.
GVariant* callManager(GDBusConnection* bus, const char* method, GVariant* parameters,
                      std::string& error) {
    GError* e = nullptr;
    // The call takes over a floating `parameters`, so callers do not free it; the reply is theirs
    // to unref.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kManager, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &e);
    if (!reply) {
        error = std::string(method) + ": " + (e ? e->message : "no answer");
        if (e)
            g_error_free(e);
    }
    return reply;
}

// Sends the calls in order and stops at the first failure, which `error` then describes. A null
// argument stands for a method without parameters.
bool callAll(GDBusConnection* bus, std::initializer_list<std::pair<const char*, GVariant*>> calls,
             std::string& error) {
    bool ok = true;
    for (auto [method, parameters] : calls) {
        if (!ok) {  // the rest are not sent; their arguments are still owned here
            if (parameters)
                g_variant_unref(g_variant_ref_sink(parameters));
            continue;
        }
        if (GVariant* reply = callManager(bus, method, parameters, error))
            g_variant_unref(reply);
        else
            ok = false;
    }
    return ok;
}

// The strings are copied into the variant, so the local array may go; the length 1 leaves out the
// closing null.
GVariant* oneUnit(const std::string& name) {
    const char* names[] = {name.c_str(), nullptr};
    return g_variant_new_strv(names, 1);
}

// Asks the bus itself who owns the name, which neither calls nor starts the manager. A failed call
// counts as no.
bool managerAnswers(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kManager), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

}  // namespace

std::optional<std::string> systemdQuoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
        // negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        // A folder named my "50%" dir comes out as "my \"50%%\" dir".
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%' || c == '$')
            out += c;
        out += c;
    }
    return out + "\"";
}

std::string systemdCalendarTime(double wallTime) {
    // Rounded up so that the timer is not set before the reminder is due: 1000.2 becomes 1001.
    auto seconds = static_cast<time_t>(std::ceil(wallTime + RunLoop::kReferenceDateOffset));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

std::optional<ReminderUnits> reminderUnits(const std::vector<double>& wallTimes,
                                           const std::string& program,
                                           const std::string& dataDirectory) {
    auto quotedProgram = systemdQuoted(program);
    auto quotedData = systemdQuoted(dataDirectory);
    // ConditionFileIsExecutable= needs an absolute path, so a relative program is refused.
    if (!quotedProgram || !quotedData || program.empty() || program[0] != '/')
        return std::nullopt;
    std::string condition;  // a path, with only the specifiers' "%" doubled
    for (char c : program)
        condition += c == '%' ? "%%" : std::string(1, c);

    ReminderUnits units;
    std::string base = "zimble-reminders-" + hexHash(dataDirectory);
    units.timerName = base + ".timer";
    units.serviceName = base + ".service";
    std::vector<std::string> times;
    for (double t : wallTimes)
        times.push_back(systemdCalendarTime(t));
    // The fields run from year to second at fixed widths, so sorting the text sorts the times.
    // Requests within one second share a line, and the order of `wallTimes` does not alter the
    // unit's text, which sync() compares.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // The folder's path stands unquoted in a comment line; systemdQuoted() has already refused one
    // with a line break, which would end the comment early.
    units.timer = "# Written by Zimble: the play reminders of " + dataDirectory +
                  ", shown while the game is closed.\n"
                  "[Unit]\nDescription=Zimble play reminders\n\n[Timer]\n";
    for (const auto& t : times)
        units.timer += "OnCalendar=" + t + "\n";
    units.timer +=
        "Persistent=true\nUnit=" + units.serviceName + "\n\n[Install]\nWantedBy=timers.target\n";
    // If the program has been removed, the condition makes systemd skip the service instead of
    // failing it.
    units.service =
        "# Written by Zimble: shows the play reminders that are due, without a window.\n"
        "[Unit]\nDescription=Zimble play reminders\nConditionFileIsExecutable=" +
        condition + "\n\n[Service]\nType=oneshot\nExecStart=" + *quotedProgram +
        " --deliver-due-reminders --data-dir " + *quotedData + "\n";
    return units;
}

ReminderTimers::ReminderTimers(std::string program) : program_(std::move(program)) {}

std::string ReminderTimers::unitDirectory() {
    // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "systemd" / "user").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : "/") / ".config" / "systemd" / "user").string();
}

void ReminderTimers::sync(const std::string& dataDirectory, const std::vector<double>& wallTimes) {
    GDBusConnection* bus = SessionWorker::bus(G_BUS_TYPE_SESSION);
    if (!bus || !managerAnswers(bus)) {
        if (!saidAbsent_)
            log("Reminders: no systemd user manager answers; they are shown only while "
                "Zimble runs");
        saidAbsent_ = true;
        return;
    }
    auto units = reminderUnits(wallTimes, program_, dataDirectory);
    if (!units) {
        log("Reminders: the program's or the data folder's path cannot be written in a unit");
        return;
    }
    fs::path dir = unitDirectory();
    fs::path timerPath = dir / units->timerName, servicePath = dir / units->serviceName;
    std::string error;
    std::error_code ec;

    if (wallTimes.empty()) {
        // The error code keeps exists() from throwing. One leftover file is enough to go on and
        // clean up.
        if (!fs::exists(timerPath, ec) && !fs::exists(servicePath, ec))
            return;
        // Stopped and disabled first, then gone from the folder and from
        // the manager's view.
        GVariant* stop = g_variant_new("(ss)", units->timerName.c_str(), "replace");
        GVariant* disable = g_variant_new("(@asb)", oneUnit(units->timerName), FALSE);
        bool ok = callAll(bus, {{"StopUnit", stop}, {"DisableUnitFiles", disable}}, error);
        fs::remove(timerPath, ec);
        fs::remove(servicePath, ec);
        // The reload stands before `&& ok` so that it is sent even when stopping failed: the files
        // are gone by now, and the manager has to notice.
        ok = callAll(bus, {{"Reload", nullptr}}, error) && ok;
        if (!ok)
            log("Reminders: the user's systemd did not stop the timer (" + error + ")");
        return;
    }

    if (readTextFile(timerPath.string()) == units->timer &&
        readTextFile(servicePath.string()) == units->service)
        return;
    std::string failure;
    // The service goes first, so if it cannot be written the timer file is left as it was.
    if (!writeFileAtomically(servicePath.string(), units->service, failure) ||
        !writeFileAtomically(timerPath.string(), units->timer, failure)) {
        log("Reminders: the timer cannot be written (" + failure + ")");
        return;
    }
    // Loaded, enabled for the next logins, and restarted so that it counts
    // from its new times.
    GVariant* enable = g_variant_new("(@asbb)", oneUnit(units->timerName), FALSE, TRUE);
    GVariant* restart = g_variant_new("(ss)", units->timerName.c_str(), "replace");
    // Reload leads because the manager must read the new files before it acts on them. If it
    // fails, callAll() drops the other two calls and frees their arguments.
    if (!callAll(bus, {{"Reload", nullptr}, {"EnableUnitFiles", enable}, {"RestartUnit", restart}},
                 error))
        log("Reminders: the user's systemd did not take the timer (" + error + ")");
}

}  // namespace tk::platform
