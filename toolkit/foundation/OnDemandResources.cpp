/*
 * Tracks which resource files arrive in packs and fetches each pack when one of its files is first
 * requested. A request either gets its answer queued at once or joins the pack's waiting list,
 * which is emptied when the fetch reports back. All answers travel through the main run loop, and
 * a generation number ties each fetch to the install that started it.
 */
#include "toolkit/foundation/OnDemandResources.h"

#include <utility>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"

namespace tk {

namespace {

// A pack is idle, fetching or here. A failed fetch returns it to idle, so the next request starts
// another.
struct Pack {
    bool here = false;
    bool fetching = false;
    std::vector<OnDemandResources::Done> waiting;
};

struct Installed {
    std::map<std::string, std::string> packOfFile;
    std::map<std::string, Pack> packs;
    OnDemandResources::Fetch fetch;
    // Each install's fetches answer only to it.
    unsigned generation = 0;
};

Installed& installed() {
    static Installed state;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        unsigned generation = state.generation;
        state = Installed();
        // Counting on instead of restarting at 0 keeps a fetch from before the reset from matching
        // a later install.
        state.generation = generation + 1;
    });
    return state;
}

void answer(OnDemandResources::Done done, bool here) {
    if (done)
        RunLoop::main().async([done = std::move(done), here] { done(here); });
}

void fetched(const std::string& name, unsigned generation, bool here) {
    Installed& state = installed();
    auto it = state.packs.find(name);
    // The result of a fetch begun under an earlier install is dropped, even if the new one has a
    // pack of the same name.
    if (generation != state.generation || it == state.packs.end())
        return;
    Pack& pack = it->second;
    pack.fetching = false;
    pack.here = here;
    if (!here)
        log("The resource pack " + name +
            " could not be fetched; it is tried again when next needed");
    // Emptying the list as it is taken keeps a later fetch from answering these again.
    for (auto& done : std::exchange(pack.waiting, {}))
        answer(std::move(done), here);
}

}  // namespace

void OnDemandResources::install(std::map<std::string, std::string> packOfFile, Fetch fetch) {
    Installed& state = installed();
    // Without a fetch no file is listed, so request never reaches the call of an empty function.
    // This test must come before fetch is moved from.
    state.packOfFile = fetch ? std::move(packOfFile) : std::map<std::string, std::string>{};
    state.packs.clear();
    state.fetch = std::move(fetch);
    ++state.generation;
}

bool OnDemandResources::isOnDemand(const std::string& path) {
    return installed().packOfFile.count(path) > 0;
}

bool OnDemandResources::isAwaited(const std::string& path) {
    Installed& state = installed();
    auto file = state.packOfFile.find(path);
    if (file == state.packOfFile.end())
        return false;
    auto pack = state.packs.find(file->second);
    // A pack gets its record at the first request, so no record means not here.
    return pack == state.packs.end() || !pack->second.here;
}

void OnDemandResources::request(const std::string& path, Done done) {
    Installed& state = installed();
    auto file = state.packOfFile.find(path);
    if (file == state.packOfFile.end()) {
        answer(std::move(done), true);
        return;
    }
    const std::string& name = file->second;
    Pack& pack = state.packs[name];
    if (pack.here) {
        answer(std::move(done), true);
        return;
    }
    // Requests made during a fetch only join the list: three for one pack cause one fetch and get
    // three answers.
    if (done)
        pack.waiting.push_back(std::move(done));
    if (pack.fetching)
        return;
    // Set before the call, so a request made from inside the fetch doesn't start a second one.
    pack.fetching = true;
    // Answered on a later pass even where the fetch answers at once, so a
    // request never calls back inside itself.
    state.fetch(name, [name, generation = state.generation](bool here) {
        RunLoop::main().async([name, generation, here] { fetched(name, generation, here); });
    });
}

}  // namespace tk
