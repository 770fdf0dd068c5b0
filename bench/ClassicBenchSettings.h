#pragma once

#include "toolkit/foundation/UserDefaults.h"

// The Classic benchmarks' settings: first-run dots on a gradient, popped
// without sound or vibration, so runs measure drawing and motion alone.
inline void writeClassicBenchSettings() {
    auto& d = tk::UserDefaults::standard();
    d.setFloat(120, "dotSize");
    d.setFloat(10, "DOT_BORDER_SIZE");
    d.setFloat(3, "dotSpeed");
    d.setBool(true, "DOT_BACKGROUND_GRADIENT");
    d.setBool(false, "dotPopSound");
    d.setBool(false, "dotPopVibrate");
}
