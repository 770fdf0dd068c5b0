#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace session {

// Runs a program (no shell) and waits for it, for up to `timeout` seconds;
// its exit status, or -1 when it had to be killed.
inline int run(std::vector<std::string> argv, double timeout = 30) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline GDBusConnection* bus() {
    static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return connection;
}

// Calls a method on the test's bus; the reply, or nothing (a failed test).
inline GVariant* call(const std::string& name, const std::string& path,
                      const std::string& interface, const std::string& method,
                      GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus(), name.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
        ADD_FAILURE() << method << ": " << (error ? error->message : "no reply");
        if (error)
            g_error_free(error);
    }
    return reply;
}

inline bool hasOwner(const std::string& name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

// Waits up to `timeout` seconds, running `step` between looks, until `done`.
template <class Done, class Step>
bool waitUntil(Done done, Step step, double timeout = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A python-dbusmock template serving `busName` on the test's bus (the
// session bus of dbus-run-session, which the test also gives out as the
// system bus), logging every call it gets to a file. Stopped when it goes.
class Mock {
  public:
    Mock(const std::string& temp, const std::string& templateName, const std::string& busName,
         const std::string& parameters = "{}")
        : name_(busName), log_(temp + "/" + templateName + ".log") {
        std::vector<std::string> argv = {
            "/usr/bin/python3", "-m", "dbusmock", "--template", templateName,
            "--session",        "-l", log_,       "-p",         parameters};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
            pid_ = 0;
        EXPECT_TRUE(pid_ && waitUntil([&] { return hasOwner(name_); }, [] {}))
            << templateName << " did not come up";
    }
    ~Mock() {
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Mock(const Mock&) = delete;
    Mock& operator=(const Mock&) = delete;

    // Adds a method the template lacks to the object at `path`.
    void addMethod(const std::string& path, const std::string& interface, const std::string& method,
                   const std::string& in, const std::string& out, const std::string& code) {
        if (GVariant* r = call(name_, path, "org.freedesktop.DBus.Mock", "AddMethod",
                               g_variant_new("(sssss)", interface.c_str(), method.c_str(),
                                             in.c_str(), out.c_str(), code.c_str())))
            g_variant_unref(r);
    }
    // The calls logged so far whose line holds `text`.
    std::vector<std::string> calls(const std::string& text) const {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }

  private:
    std::string name_, log_;
    pid_t pid_ = 0;
};

}  // namespace session
