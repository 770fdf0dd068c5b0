/*
 * Holds the one ScriptedServices object, built on first use.
 */
#include "platform/headless/ScriptedServices.h"

namespace tk::platform {

ScriptedServices& ScriptedServices::shared() {
    static ScriptedServices services;
    return services;
}

}  // namespace tk::platform
