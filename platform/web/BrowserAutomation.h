#pragma once

#include <cstdint>
#include <optional>

namespace tk::platform {

// What a script in the page (the browser test, a benchmark) may ask of the
// running app, as the headless protocol offers it: the window's view tree,
// and reading and writing the settings store. A page's query may seed the
// random source (?seed=N), for runs that must lay out the same dots, and
// send the usage signals to a path of the same site (?analyticsEndpoint=).
//
//   Module.zimble.tree()                      the "tree" event's root
//   Module.zimble.set(key, type, text)        true when written
//   Module.zimble.get(key, type)              the value, or null
class BrowserAutomation {
  public:
    // The seed the page's query gives (?seed=N), if any.
    static std::optional<uint64_t> seedInQuery();
    // Replaces the configuration's analyticsEndpoint with the query's, when
    // it names an address on the page's own site.
    static void applyQueryConfiguration();
};

}  // namespace tk::platform
