/*
 * Picks GPU or CPU drawing from environment variables and the nodes under /dev/dri.
 * presentationPathHere() gathers the inputs, and choosePresentationPath() decides from its
 * arguments alone, so the rule can be exercised with any values.
 */
#include "platform/sdl/PresentationPath.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolkit/foundation/Log.h"

namespace tk::platform {

namespace {

// GL drivers read a boolean variable as set unless it says otherwise.
bool saysYes(std::string_view value) {
    return !value.empty() && value != "0" && value != "false" && value != "no" && value != "n";
}

// Unset and empty look the same to callers. The view points into the environment itself, so it
// must not outlive a change to that variable.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool hasAccessibleRenderNode() {
    std::error_code error;
    // With the error code, a missing directory gives an empty range instead of an exception, and
    // so no node.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string path = entry.path().string();
        if (entry.path().filename().string().starts_with("renderD") &&
            access(path.c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

}  // namespace

PresentationPath choosePresentationPath(std::string_view override, std::string_view alwaysSoftware,
                                        std::string_view galliumDriver, bool hasRenderNode) {
    if (override == "gpu")
        return PresentationPath::GPU;
    if (override == "cpu")
        return PresentationPath::CPU;
    const bool softwareDriver =
        galliumDriver == "llvmpipe" || galliumDriver == "softpipe" || galliumDriver == "swrast";
    // One objection is enough for the CPU: a usable node with LIBGL_ALWAYS_SOFTWARE=1 still gives
    // CPU.
    return hasRenderNode && !saysYes(alwaysSoftware) && !softwareDriver ? PresentationPath::GPU
                                                                        : PresentationPath::CPU;
}

PresentationPath presentationPathHere() {
    std::string_view override = environment("ZIMBLE_RENDERER");
    // Only logs; the unknown value is passed on and matches neither override.
    if (!override.empty() && override != "gpu" && override != "cpu")
        log("Window: ZIMBLE_RENDERER=" + std::string(override) +
            " is neither gpu nor cpu; choosing by the machine");
    return choosePresentationPath(override, environment("LIBGL_ALWAYS_SOFTWARE"),
                                  environment("GALLIUM_DRIVER"), hasAccessibleRenderNode());
}

}  // namespace tk::platform
