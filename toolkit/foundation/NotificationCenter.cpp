/*
 * Calls the observers of a name in the order they were added, before post returns. Entries are
 * shared pointers so that post can walk a snapshot while handlers change the live list, and the
 * removed flag tells that snapshot which entries are gone.
 */
#include "toolkit/foundation/NotificationCenter.h"

#include <algorithm>

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        // A post under way skips them.
        for (auto& e : center.entries_)
            e->removed = true;
        center.entries_.clear();
    });
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name,
                                                          const void* object, Handler handler) {
    Token token = nextToken_++;
    entries_.push_back(std::make_shared<Entry>(Entry{token, name, object, std::move(handler)}));
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    for (auto& e : entries_) {
        // Flagged before it is erased: a running post may still hold the entry and looks only at
        // the flag.
        if (e->token == token)
            e->removed = true;
    }
    std::erase_if(entries_, [token](const auto& e) { return e->token == token; });
}

void NotificationCenter::post(const std::string& name, const void* object) {
    Notification note{name, object};
    // Observers added during the post wait for the next one.
    auto snapshot = entries_;
    for (auto& e : snapshot) {
        if (e->removed || e->name != name)
            continue;
        // An observer with an object is skipped when the post carries none.
        if (e->object && e->object != object)
            continue;
        e->handler(note);
    }
}

}  // namespace tk
