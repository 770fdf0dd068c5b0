/*
 * Turns an impact style into one rumble of fixed strength and length, and reports the style's name
 * as an event just before it.
 */
#include "toolkit/media/ImpactFeedbackGenerator.h"

#include "toolkit/foundation/Events.h"
#include "toolkit/media/Vibration.h"

namespace tk {

namespace {
// Strength and length vary independently: Soft is weak but longest (0.4 for 35 ms), Rigid strong
// but shortest (0.7 for 10 ms).
struct Tap {
    float strength;
    unsigned milliseconds;
};
Tap tapFor(ImpactFeedbackStyle style) {
    switch (style) {
        case ImpactFeedbackStyle::Light:
            return {0.3f, 15};
        case ImpactFeedbackStyle::Medium:
            return {0.55f, 20};
        case ImpactFeedbackStyle::Heavy:
            return {0.85f, 30};
        case ImpactFeedbackStyle::Soft:
            return {0.4f, 35};
        case ImpactFeedbackStyle::Rigid:
            return {0.7f, 10};
    }
    // Reached only by a value outside the enumerators, which then taps as Medium does; styleName
    // falls back the same way.
    return {0.55f, 20};
}
}  // namespace

const char* ImpactFeedbackGenerator::styleName(ImpactFeedbackStyle style) {
    switch (style) {
        case ImpactFeedbackStyle::Light:
            return "light";
        case ImpactFeedbackStyle::Medium:
            return "medium";
        case ImpactFeedbackStyle::Heavy:
            return "heavy";
        case ImpactFeedbackStyle::Soft:
            return "soft";
        case ImpactFeedbackStyle::Rigid:
            return "rigid";
    }
    return "medium";
}

void ImpactFeedbackGenerator::prepare() {
    // Zero strength for zero milliseconds: the call is made ahead of time without asking for a
    // tap.
    haptics::rumble(0.0f, 0);
}

void ImpactFeedbackGenerator::impactOccurred() {
    emitEvent("haptic", {{"style", styleName(style_)}});
    Tap tap = tapFor(style_);
    haptics::rumble(tap.strength, tap.milliseconds);
}

}  // namespace tk
