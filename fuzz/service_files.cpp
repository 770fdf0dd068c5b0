// The files the services keep beside the settings: each input is tried as
// the notification state (loaded, then moved on as a launch does) and as
// the signal queue.
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/SignalClient.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace fs = std::filesystem;

namespace {

// In memory; two folders taken in turn, since the centre reads its state
// again only when the data folder changes.
const fs::path& root() {
    static const fs::path path = [] {
        fs::path p = fs::path("/dev/shm") / ("zimble-fuzz-services-" + std::to_string(::getpid()));
        tk::setLogToStandardError(false);
        tk::UserNotificationCenter::current().start();
        std::atexit([] { fs::remove_all(root()); });
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int turn = 0;
    fs::path folder = root() / std::to_string(turn++ % 2);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder / "notifications.json", std::ios::binary) << text;

    tk::UserDefaults::setDataDirectory(folder.string());
    auto& center = tk::UserNotificationCenter::current();
    tk::NotificationCenter::defaultCenter().post(tk::kApplicationDidFinishLaunchingNotification);
    for (const auto& request : center.pendingNotificationRequests())
        if (!(request.trigger.timeInterval > 0))
            __builtin_trap();

    std::deque<tk::SignalClient::Signal> queue;
    size_t damaged = 0;
    tk::SignalClient::readQueue(text, queue, damaged);
    tk::RunLoop::main().reset();
    return 0;
}
