/*
 * Holds the process's one replaceable object for requests to the system, with default answers:
 * opening a URL succeeds, while scheme lookups, prompts and sharing give false.
 */
#include "toolkit/foundation/SystemServices.h"

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {

std::shared_ptr<SystemServices>& current() {
    static std::shared_ptr<SystemServices> services = std::make_shared<SystemServices>();
    [[maybe_unused]] static bool resets =
        addResetForTesting([] { services = std::make_shared<SystemServices>(); });
    return services;
}

}  // namespace

SystemServices& SystemServices::shared() {
    return *current();
}

// shared() returns a plain reference, so one kept across this call may outlive its object; fetch
// it anew each time.
void SystemServices::setShared(std::shared_ptr<SystemServices> services) {
    current() = services ? std::move(services) : std::make_shared<SystemServices>();
}

bool SystemServices::openURL(const std::string&) {
    return true;
}

bool SystemServices::hasHandlerForScheme(const std::string&) {
    return false;
}

bool SystemServices::showsSystemPrompts() const {
    return false;
}

bool SystemServices::share(const std::string&, const std::string&) {
    return false;
}

}  // namespace tk
