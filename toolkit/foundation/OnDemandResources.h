#pragma once

#include <functional>
#include <map>
#include <string>

namespace tk {

// Files of the resources that a platform brings onto the device only when
// first needed (the browser's songs and spoken numbers, fetched from the
// site): the bundle finds them by name before they are here, and a reader
// asks for one before it opens it. Files come in packs (a song alone, the
// numbers together); a pack is fetched once, and one that could not be had
// is tried again at the next request. Main thread only.
class OnDemandResources {
  public:
    using Done = std::function<void(bool here)>;
    // Brings a pack's files into their places under the resources; calls
    // `done` once, on the main thread, with whether they are there.
    using Fetch = std::function<void(const std::string& pack, Done done)>;

    // `packOfFile`: each such file's full path and the pack it comes in.
    // Replaces what was installed before; an empty fetch installs none.
    static void install(std::map<std::string, std::string> packOfFile, Fetch fetch);

    // Whether `path` is one of those files, here yet or not.
    static bool isOnDemand(const std::string& path);
    // Whether it is one of them that has yet to come.
    static bool isAwaited(const std::string& path);
    // Brings in the pack of `path` unless it is here. `done` runs on a later
    // pass of the main loop: true once the file is here (or was never one
    // of these), false when its pack could not be fetched, which is logged.
    static void request(const std::string& path, Done done = {});
};

}  // namespace tk
