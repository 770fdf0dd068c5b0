/*
 * Reads the command line into an Options value and then brings the shared resource bundle into
 * line with it. The order matters: parse checks just the form of the arguments, applyConfiguration
 * writes the chosen resources and values to the bundle, and checkLanguage asks that bundle whether
 * the language exists. Failures are reported through the error text and an empty or false result,
 * without exceptions of their own, leaving the caller to print the text and stop. The language
 * choice falls back from the option to the environment, which headless runs ignore.
 */
#include "platform/Options.h"

#include <charconv>
#include <cstdlib>

#include "toolkit/foundation/Bundle.h"

namespace tk::platform {

// Names are matched exactly, so "Phone" gives no device; parse turns that into its error message.
std::optional<Device> Device::named(const std::string& name) {
    if (name == "phone")
        return Device{"phone", {390, 844}, 3, UserInterfaceIdiom::Phone};
    if (name == "tablet")
        return Device{"tablet", {820, 1180}, 2, UserInterfaceIdiom::Pad};
    return std::nullopt;
}

// Works from left to right and stops at the first mistake, so "--help --bogus" is an error and not
// a request for help. When an option is repeated the last value wins, except for --config-value,
// whose pairs pile up in the order given.
std::optional<Options> Options::parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as it stands, even one that starts with dashes: "--script
        // --headless" names a script called "--headless". It moves i on, so the main loop does not
        // read the value again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A path given as "" would silently mean somewhere else (a temporary
        // folder, the current one).
        auto path = [&](std::string& out) {
            if (!value(out))
                return false;
            if (out.empty()) {
                error = "option " + arg + " needs a path, not an empty text";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--deliver-due-reminders") {
            o.deliverDueReminders = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--kiosk") {
            o.kiosk = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frame-stats") {
            o.frameStats = true;
        } else if (arg == "--script") {
            if (!path(o.script))
                return std::nullopt;
        } else if (arg == "--config") {
            if (!path(o.configFile))
                return std::nullopt;
        } else if (arg == "--config-value") {
            if (!value(v))
                return std::nullopt;
            // The split is at the first equals sign, so the value may contain more of them:
            // "a=b=c" sets a to "b=c". "a=" sets an empty value, while "=b" and "a" are refused.
            auto equals = v.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--config-value needs KEY=VALUE, not " + v;
                return std::nullopt;
            }
            o.configValues.emplace_back(v.substr(0, equals), v.substr(equals + 1));
        } else if (arg == "--data-dir") {
            if (!path(o.dataDir))
                return std::nullopt;
        } else if (arg == "--shots") {
            if (!path(o.shots))
                return std::nullopt;
        } else if (arg == "--assets") {
            if (!path(o.assets))
                return std::nullopt;
        } else if (arg == "--device") {
            if (!value(v))
                return std::nullopt;
            auto device = Device::named(v);
            if (!device) {
                error = "unknown device " + v + " (phone or tablet)";
                return std::nullopt;
            }
            o.device = *device;
        } else if (arg == "--language") {
            if (!value(o.language))
                return std::nullopt;
            // Only an empty code is refused here. Whether translations exist depends on the
            // resources in use, which --assets may still change, so checkLanguage decides that
            // later.
            if (o.language.empty()) {
                error = "--language needs a language code, such as de or pt_BR";
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v))
                return std::nullopt;
            uint64_t seed = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            // The whole text must be a number that fits 64 unsigned bits. from_chars stops at the
            // x of "12x", so end falls short; "-1", " 12" and an empty text match no digits, and a
            // number too large gives a range error.
            if (ec != std::errc() || end != v.data() + v.size()) {
                error = "--seed needs a whole number, not " + v;
                return std::nullopt;
            }
            o.seed = seed;
        } else {
            // There are no positional arguments: a bare file name ends up here too.
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return o;
}

// Later writes win: the headless blanks come first, then the file, then the pairs from the command
// line, so a headless run goes online just for what it is given. The method is const but changes
// the shared bundle. Values written before a failure stay there, so the caller should not carry on
// after false.
bool Options::applyConfiguration(std::string& error) const {
    auto& bundle = Bundle::main();
    // The values that can be replaced are those of the resources in use.
    if (!assets.empty())
        bundle.setResourcePath(assets);
    if (headless) {
        // Tests and scripts reach only the servers they name.
        bundle.setConfigurationValue("analyticsEndpoint", "");
        bundle.setConfigurationValue("promotionHost", "");
    }
    if (!configFile.empty() && !bundle.loadConfigurationOverrides(configFile, error))
        return false;
    for (const auto& [key, value] : configValues) {
        // An unknown key is an error, so a misspelt name is reported instead of leaving the old
        // value quietly in force.
        if (!bundle.isConfigurationKey(key)) {
            error = "--config-value names " + key + ", which is not a configuration value";
            return false;
        }
        bundle.setConfigurationValue(key, value);
    }
    return true;
}

namespace {

// The user's languages as gettext reads them: LANGUAGE (a list) takes
// precedence over the locale, which is LC_ALL, else LC_MESSAGES, else LANG.
// LANGUAGE is ignored under the "C" locale, as gettext does.
std::vector<std::string> systemLanguages() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset: with LC_ALL="" and LANG="de_DE", the
        // locale is de_DE.
        if (const char* value = std::getenv(name); value && *value) {
            locale = value;
            break;
        }
    }
    std::vector<std::string> languages;
    const char* list = std::getenv("LANGUAGE");
    // With no locale set at all the text is empty, which is neither "C" nor "POSIX", so LANGUAGE
    // still counts.
    if (list && *list && locale != "C" && locale != "POSIX") {
        std::string all = list;
        // Empty items are skipped: "de::fr" gives de and fr. Reaching the end makes colon the
        // length, so the next start is one past it and the loop stops; a closing colon costs one
        // more round that adds nothing.
        for (size_t at = 0; at <= all.size();) {
            size_t colon = all.find(':', at);
            if (colon == std::string::npos)
                colon = all.size();
            if (colon > at)
                languages.push_back(all.substr(at, colon - at));
            at = colon + 1;
        }
    }
    // The locale goes last, as the fallback after the LANGUAGE list, and is passed on unchanged,
    // with a suffix such as ".UTF-8" if it has one. The list is empty when none of the variables
    // is set.
    if (!locale.empty())
        languages.push_back(locale);
    return languages;
}

}  // namespace

// A language given as an option stands alone, with no system language behind it. Headless runs get
// an empty list, so their texts do not depend on the environment of the machine.
std::vector<std::string> Options::preferredLanguages() const {
    if (!language.empty())
        return {language};
    return headless ? std::vector<std::string>{} : systemLanguages();
}

// Checks only a language asked for by option; system languages without translations are no error.
// It must run after the resource path is set, since the answer comes from the bundle.
bool Options::checkLanguage(std::string& error) const {
    if (language.empty() || Bundle::main().languageFor({language}))
        return true;
    // English is written into the message itself, and the codes the bundle reports follow it.
    error = "no translations for " + language + " (there are: en";
    for (const auto& code : Bundle::main().availableLanguages())
        error += " " + code;
    error += ")";
    return false;
}

// The text is a raw string, printed with its line breaks and spaces as they stand here. Nothing
// ties it to parse, so an option, default or device size changed there has to be changed here by
// hand.
std::string Options::helpText(const std::string& program) {
    return "Usage: " + program + R"( [options]

Starts Zimble in a window, or headless for tests and automation.

Options:
  --device phone|tablet  the screen: a 390 x 844-point phone (default) or an
                         820 x 1180-point tablet
  --data-dir DIR         where the settings are kept (a new folder is a
                         fresh install)
  --assets DIR           the resources folder to load images and sounds from
  --seed N               seeds the random source, for repeatable runs
  --language CODE        the language of the texts (de, es, fr, it, nl, pl,
                         pt_BR, sv, en); by default the system's (LANGUAGE,
                         LC_ALL, LC_MESSAGES, LANG), and English headless
  --fullscreen           starts full screen, with the keys locked
  --kiosk                locks the keys in a window too
  --config FILE          a JSON object of configuration values that replace
                         those of resources/Configuration.json for this run
                         (e.g. {"promotionHost": "http://127.0.0.1:8080",
                         "analyticsEndpoint": "http://127.0.0.1:8080/v1"})
  --config-value KEY=VALUE
                         replaces one configuration value (after --config;
                         may be given more than once). The promotion host is
                         a host name (https) or an address with its scheme;
                         an empty analyticsEndpoint sends no signals.
                         Headless runs start offline: both are empty unless
                         given here.
  --frame-stats          logs the measured frame time every few seconds
  --headless             no window: a virtual clock, commands in, events out
  --script FILE          headless commands from FILE (default: standard input)
  --shots DIR            headless screenshots go here (default: .)
  --deliver-due-reminders
                         shows the play reminders that are due and exits,
                         without a window: what the reminder timers in the
                         user's session run while the game is closed
  --version              prints the version
  --help                 this text

In the window:
  mouse, touch screen    the mouse is one finger; a touch screen's fingers
                         are fingers, several at once
  Shift + mouse          two fingers side by side, 40 points apart
  S                      shakes the device
  F11                    full screen on and off; full screen locks the keys
  Escape                 quits

While the keys are locked (full screen, or --kiosk) every key is ignored, so
a child cannot leave the game. An adult holds Escape for 3 seconds and
passes the parental check that appears: the window then leaves full screen,
the keys work again and Escape quits. Closing the window always quits and
keeps the settings.

Environment:
  ZIMBLE_RENDERER=gpu|cpu
                         how the window draws: through the GPU, or on the
                         CPU straight into the window. By default the GPU
                         where there is one, the CPU where GL would only be
                         emulated in software (no /dev/dri render node,
                         LIBGL_ALWAYS_SOFTWARE set)
)";
}

}  // namespace tk::platform
