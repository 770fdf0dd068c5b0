/*
 * Keeps the process's single set of scripted answers, registering on first use to be emptied at
 * each test reset.
 */
#include "platform/headless/ScriptedServices.h"

#include "toolkit/foundation/ResetForTesting.h"

namespace tk::platform {

ScriptedServices& ScriptedServices::shared() {
    static ScriptedServices services;
    [[maybe_unused]] static bool resets = tk::addResetForTesting([] { services.reset(); });
    return services;
}

}  // namespace tk::platform
