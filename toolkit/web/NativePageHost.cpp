/*
 * Keeps one process-wide factory for page hosts: make() calls whatever setFactory() last installed
 * and gives null while there is none, as after a reset for testing.
 */
#include "toolkit/web/NativePageHost.h"

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {

NativePageHost::Factory& factory() {
    static NativePageHost::Factory installed;
    [[maybe_unused]] static bool resets = addResetForTesting([] { installed = nullptr; });
    return installed;
}

}  // namespace

std::unique_ptr<NativePageHost> NativePageHost::make(Events events) {
    return factory() ? factory()(std::move(events)) : nullptr;
}

void NativePageHost::setFactory(Factory installed) {
    factory() = std::move(installed);
}

}  // namespace tk
