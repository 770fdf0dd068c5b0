/*
 * Turns the command line into one run of the program and its exit status. Parsing and
 * configuration come first, and a mistake in either ends with status 2. Then one mode is taken:
 * delivering reminders, a window, or a headless run fed from standard input or a script file. Help
 * and version return before the configuration is touched, so they work even beside a --language
 * without translations.
 */
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/Options.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/sdl/DesktopSession.h"
#include "platform/sdl/DesktopWindow.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/ui/Application.h"

namespace tk {

// The principal class is always the toolkit's own Application.
int ApplicationMain(int argc, char** argv, const char* /*principalClassName*/,
                    const char* delegateClassName) {
    std::string program = argc > 0 && argv[0] ? argv[0] : "zimble";
    std::string error;
    auto options = platform::Options::parse(argc, argv, error);
    if (!options) {
        std::cerr << program << ": " << error << "\n"
                  << "Try " << program << " --help\n";
        return 2;
    }
    if (options->help) {
        std::cout << platform::Options::helpText(program);
        return 0;
    }
    if (options->version) {
        std::cout << "zimble " << ZIMBLE_VERSION << "\n";
        return 0;
    }
    // The languages on offer are those of the resources the run uses.
    if (!options->assets.empty())
        Bundle::main().setResourcePath(options->assets);
    // The language is checked only once the configuration has been applied, and error holds the
    // message of whichever step failed.
    if (!options->applyConfiguration(error) || !options->checkLanguage(error)) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }
    // This comes before the choice of window or headless, so it wins over --headless and --script.
    if (options->deliverDueReminders)
        return platform::deliverDueReminders(*options);
    std::string delegate = delegateClassName ? delegateClassName : "";
    if (!options->headless) {
        platform::DesktopWindow window(*options);
        return window.run(delegate);
    }

    platform::HeadlessRunner runner(*options, delegate, std::cout, std::cerr);
    if (options->script.empty() || options->script == "-")
        return runner.run(std::cin);
    std::error_code ec;
    // A folder gets its own message because on some systems it can be opened as a stream and fails
    // only when read. With ec the test does not throw: a missing path counts as no folder and is
    // reported below.
    if (std::filesystem::is_directory(options->script, ec)) {
        std::cerr << program << ": the script " << options->script << " is a folder\n";
        return 2;
    }
    std::ifstream script(options->script);
    if (!script) {
        std::cerr << program << ": cannot read the script " << options->script << "\n";
        return 2;
    }
    return runner.run(script);
}

}  // namespace tk
