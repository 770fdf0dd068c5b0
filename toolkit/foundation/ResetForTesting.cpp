#include "toolkit/foundation/ResetForTesting.h"

#include <vector>

namespace tk {

namespace {

std::vector<std::function<void()>>& resets() {
    // Never destroyed: a piece made during static destruction still adds.
    static auto* list = new std::vector<std::function<void()>>;
    return *list;
}

}  // namespace

void resetForTesting() {
    // A reset may make a piece for the first time; fresh, it is not reset.
    auto& list = resets();
    for (size_t i = 0, made = list.size(); i < made; ++i) {
        auto reset = list[i];
        reset();
    }
}

bool addResetForTesting(std::function<void()> reset) {
    resets().push_back(std::move(reset));
    return true;
}

}  // namespace tk
