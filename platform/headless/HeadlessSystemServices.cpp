/*
 * Answers whether a URL scheme can be opened: only mailto, while canSendMail is set.
 */
#include "platform/headless/HeadlessSystemServices.h"

#include "platform/headless/ScriptedServices.h"

namespace tk::platform {

bool HeadlessSystemServices::hasHandlerForScheme(const std::string& scheme) {
    return scheme == "mailto" && ScriptedServices::shared().canSendMail;
}

}  // namespace tk::platform
