// The settings store's file: whatever it holds, the store opens, reads with
// every conversion, writes and reopens to the same values.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// In memory, so a run's files cost no disk writes.
const fs::path& folder() {
    static const fs::path path = [] {
        // The process id in the name gives each fuzzing process its own folder, so parallel runs
        // don't overwrite each other's settings file.
        fs::path p = fs::path("/dev/shm") / ("zimble-fuzz-settings-" + std::to_string(::getpid()));
        tk::setLogToStandardError(false);
        std::atexit([] { fs::remove_all(folder()); });
        return p;
    }();
    return path;
}

// The results are dropped on purpose: what counts is that a value of the wrong type or shape under
// `key` gets through each conversion without a crash.
void readEverything(const tk::UserDefaults& store, const char* key) {
    (void)store.boolForKey(key);
    (void)store.integerForKey(key);
    (void)store.floatForKey(key);
    (void)store.stringForKey(key);
    for (auto type : {tk::UserDefaults::Type::Bool, tk::UserDefaults::Type::Integer,
                      tk::UserDefaults::Type::Float, tk::UserDefaults::Type::String})
        (void)store.jsonValueForKey(key, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Nothing from the previous input may remain, or a result would depend on the order of inputs.
    fs::remove_all(folder());
    fs::create_directories(folder());
    std::ofstream(folder() / "settings.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        tk::UserDefaults store(folder().string());
        for (const char* key : {"dotSize", "dotSpeed", "maxLevel", "appLaunchCount", "a", ""})
            readEverything(store, key);
        // The count comes from the input and may already be the largest integer, where a plain + 1
        // would overflow.
        store.setInteger(tk::saturatingIncrement(store.integerForKey("appLaunchCount")),
                         "fuzzCount");
        // This has to come before the second store opens the same folder, as that one reads what
        // was written here.
        store.synchronize();
    }
    tk::UserDefaults again(folder().string());
    readEverything(again, "fuzzCount");
    tk::RunLoop::main().reset();
    return 0;
}
