#include "platform/web/BrowserStorage.h"

#include <emscripten.h>

#include "toolkit/foundation/UserDefaults.h"

namespace tk::platform {

namespace {

// clang-format off
EM_JS(void, syncDataToIndexedDB, (), {
    if (Module['zimbleSyncing']) {
        Module['zimbleSyncAgain'] = true;
        return;
    }
    Module['zimbleSyncing'] = true;
    FS.syncfs(
        false, function done(error) {
            if (error)
                console.warn('zimble: settings not stored in the browser', error);
            // The copy just ended may have missed writes made since it began, so one more follows;
            // three requests during a copy set the same flag and still give one.
            if (Module['zimbleSyncAgain']) {
                Module['zimbleSyncAgain'] = false;
                FS.syncfs(false, done);
                return;
            }
            Module['zimbleSyncing'] = false;
            // Counted for whoever waits for the store to land (the browser test).
            Module['zimbleStored'] = (Module['zimbleStored'] || 0) + 1;
        });
});
// clang-format on

}  // namespace

void BrowserStorage::persist() {
    syncDataToIndexedDB();
}

}  // namespace tk::platform
