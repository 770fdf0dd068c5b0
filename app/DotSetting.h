#pragma once

// One of the three float settings every dot is drawn and moved by: its key,
// the range the settings screen's slider offers, and its first-run value.
// The store keeps whatever was written; the dots read it through `read()`,
// so one damaged entry cannot leave a game without a dot a child can see,
// tap and play to the end.
struct DotSetting {
    const char* key;
    float minimum;
    float maximum;
    float firstRun;

    // The stored value held to [minimum, maximum]. A value that is not a
    // finite number (only a damaged store holds one) reads as `firstRun`;
    // a missing key reads as 0 and so as `minimum`.
    double read() const;
};

// Diameter of a dot in points. Never below the slider's smallest: a missing
// "dotSize" reads as 0, and a dot of no size can be neither seen nor popped.
inline constexpr DotSetting kDotSize{"dotSize", 40, 400, 120};
// Width of the white ring around a dot, in points.
inline constexpr DotSetting kDotBorderSize{"DOT_BORDER_SIZE", 0, 28, 10};
// Speed factor of moving dots; a negative one acts as 0.
inline constexpr DotSetting kDotSpeed{"dotSpeed", 0, 100, 3};
