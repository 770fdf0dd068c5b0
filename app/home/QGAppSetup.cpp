/*
 * Seeds the user defaults with starting values. setupApp() looks for a marker key built by
 * firstRunMarkerKey(): if it is set, nothing is written; if not, the marker and the values are
 * stored together.
 */
#include "app/home/QGAppSetup.h"

#include "app/DotSetting.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

// Part of the stored key: changing this text or the product name makes the next launch write the
// starting values over the user's own settings.
constexpr const char* kMarkerFormat = "%@Quibbo-7.1.4";
constexpr const char* kProductName = "Zimble";

}  // namespace

std::string QGAppSetup::firstRunMarkerKey() {
    // Gives "ZimbleQuibbo-7.1.4".
    return tk::withObject(kMarkerFormat, kProductName);
}

void QGAppSetup::setupApp() {
    auto& defaults = tk::UserDefaults::standard();
    const std::string marker = firstRunMarkerKey();
    // The marker alone decides: keys removed later do not come back.
    if (defaults.boolForKey(marker))
        return;
    defaults.setBool(true, marker);
    defaults.setFloat(kDotSize.firstRun, kDotSize.key);
    defaults.setFloat(kDotBorderSize.firstRun, kDotBorderSize.key);
    defaults.setBool(true, "dotBorder");
    defaults.setBool(true, "dotPopVibrate");
    defaults.setBool(true, "DOT_BACKGROUND_GRADIENT");
    defaults.setFloat(kDotSpeed.firstRun, kDotSpeed.key);
    defaults.setInteger(0, "maxLevel");
    defaults.setBool(false, "playMusic");
    defaults.setBool(true, "dotPopSound");
    defaults.setBool(true, "dotSound");
    defaults.setFloat(1, "COUNT_BY");
    defaults.setFloat(1, "COUNT_FROM");
    defaults.setFloat(101, "COUNT_TO");
}
