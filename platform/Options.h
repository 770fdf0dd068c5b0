#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

// The device a run pretends to be.
struct Device {
    std::string name;  // "phone" or "tablet"
    Size points;
    double scale;
    UserInterfaceIdiom idiom;

    static std::optional<Device> named(const std::string& name);
};

// The command line of the zimble program, shared by both platforms.
struct Options {
    bool help = false;
    bool version = false;
    bool fullscreen = false;  // the window starts full screen, keys locked
    bool kiosk = false;       // keys locked in the window too
    bool headless = false;
    bool deliverDueReminders = false;  // the short run of the reminder timers
    std::string script;                // "" or "-": standard input
    std::string dataDir;
    std::string shots = ".";
    std::string assets;
    Device device = *Device::named("phone");
    std::optional<uint64_t> seed;
    std::string language;  // --language: "" takes the system's (English headless)
    bool frameStats = false;
    // --config FILE and --config-value KEY=VALUE, in the order given.
    std::string configFile;
    std::vector<std::pair<std::string, std::string>> configValues;

    // Parses argv; on a bad option returns nothing and sets `error`.
    static std::optional<Options> parse(int argc, char** argv, std::string& error);
    static std::string helpText(const std::string& program);
    // Sets the run's configuration: headless runs start offline (no
    // analytics endpoint, no promotion host), then --config and
    // --config-value replace values. False, with `error`, on a bad file.
    bool applyConfiguration(std::string& error) const;
    // The languages to show the texts in: --language, else (in the window)
    // the system's from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Headless
    // runs stay English unless asked, so they repeat on any machine.
    std::vector<std::string> preferredLanguages() const;
    // False, with `error`, for a --language the resources do not translate to.
    bool checkLanguage(std::string& error) const;
};

}  // namespace tk::platform
