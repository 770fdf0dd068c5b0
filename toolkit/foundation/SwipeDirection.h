#pragma once

namespace tk {

// The swipe-direction codes shared by the swipe recogniser and the app. They
// are bits: a recogniser's mask may combine several.
struct SwipeDirection {
    static constexpr int right = 1;
    static constexpr int left = 2;
    static constexpr int up = 4;
    static constexpr int down = 8;
};

}  // namespace tk
