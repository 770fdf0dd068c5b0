#pragma once

namespace tk::platform {

// The app's data folder in the browser: a folder of emscripten's file
// system whose files are kept in the page's IndexedDB. The page loads it
// before the app starts (pre.js); every write of the settings store is
// copied back, so a reload or a closed tab finds what was set.
class BrowserStorage {
  public:
    static constexpr const char* kDataDirectory = "/data";

    // Copies the folder to IndexedDB now; a copy asked for while one is
    // under way follows it, so the last write always lands.
    static void persist();
};

}  // namespace tk::platform
