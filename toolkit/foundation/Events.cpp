/*
 * Keeps the list of event sinks and passes each emitted event to them in the order they were
 * added.
 */
#include "toolkit/foundation/Events.h"

#include <vector>

#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {
struct Entry {
    int id;
    EventSink sink;
};
std::vector<Entry>& sinks() {
    static std::vector<Entry> s;
    [[maybe_unused]] static bool resets = addResetForTesting([] { s.clear(); });
    return s;
}
}  // namespace

void emitEvent(const std::string& type, const nlohmann::json& fields) {
    TK_CHECK_MAIN_THREAD("emitEvent");
    // A sink may remove itself while it runs.
    auto snapshot = sinks();
    // Because the copy is walked, a sink added during this event hears only later ones, and a sink
    // removed by an earlier sink still gets this one.
    for (auto& entry : snapshot)
        entry.sink(type, fields);
}

bool hasEventSinks() {
    return !sinks().empty();
}

int addEventSink(EventSink sink) {
    static int nextId = 1;
    sinks().push_back({nextId, std::move(sink)});
    // Ids are not reused, so removing a stale id cannot hit a newer sink.
    return nextId++;
}

void removeEventSink(int id) {
    auto& s = sinks();
    std::erase_if(s, [id](const Entry& e) { return e.id == id; });
}

}  // namespace tk
