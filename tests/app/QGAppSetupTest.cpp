/*
 * Checks the first-run defaults: what setupApp writes to an empty store, that a marker key keeps
 * later runs from writing again, and that values stored as one type read back as another. Each
 * test has a data directory of its own, set before the store is used. Dropping the standard store
 * with resetStandard and using it again stands for a restart of the app, with the settings file
 * carrying the values across.
 */
#include <gtest/gtest.h>

#include "app/home/QGAppSetup.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"

using tk::UserDefaults;

namespace {

class QGAppSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(0);
        UserDefaults::setDataDirectory(dir.path());
    }
    UserDefaults& defaults() { return UserDefaults::standard(); }

    TempDirectory dir;
};

}  // namespace

TEST_F(QGAppSetupTest, MarkerKeyCarriesTheProductName) {
    EXPECT_EQ(QGAppSetup::firstRunMarkerKey(), "ZimbleQuibbo-7.1.4");
}

TEST_F(QGAppSetupTest, FreshStoreGetsEveryDefaultWithItsType) {
    QGAppSetup::setupApp();
    auto& d = defaults();
    using T = UserDefaults::Type;
    struct Case {
        const char* key;
        T type;
        nlohmann::json value;
    } cases[] = {
        {"ZimbleQuibbo-7.1.4", T::Bool, true},
        {"dotSize", T::Float, 120},
        {"DOT_BORDER_SIZE", T::Float, 10},
        {"dotBorder", T::Bool, true},
        {"dotPopVibrate", T::Bool, true},
        {"DOT_BACKGROUND_GRADIENT", T::Bool, true},
        {"dotSpeed", T::Float, 3},
        {"maxLevel", T::Integer, 0},
        {"playMusic", T::Bool, false},
        {"dotPopSound", T::Bool, true},
        {"dotSound", T::Bool, true},
        {"COUNT_BY", T::Float, 1},
        {"COUNT_FROM", T::Float, 1},
        {"COUNT_TO", T::Float, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(d.hasKey(c.key));
        // JSON numbers compare by value, so 120 equals 120.0 here; the stored types are checked in
        // the file further down.
        EXPECT_EQ(d.jsonValueForKey(c.key, c.type), c.value);
    }
    // Owned by others, and read as missing until they write them.
    for (const char* key : {"savedSongName", "ShowNewMusicAlert-v5.0.0", "appLaunchCount"})
        EXPECT_FALSE(d.hasKey(key)) << key;

    // Written with their types: a float stays a float in the file.
    UserDefaults::resetStandard();
    auto file = nlohmann::json::parse(dir.read("settings.json"));
    // The equal count shows that no key beyond those listed was written.
    EXPECT_EQ(file.size(), std::size(cases));
    EXPECT_EQ(file["dotSize"]["type"], "float");
    EXPECT_EQ(file["maxLevel"]["type"], "int");
    EXPECT_EQ(file["dotBorder"]["type"], "bool");
}

TEST_F(QGAppSetupTest, LaterRunsWriteNothingEvenForADeletedKey) {
    QGAppSetup::setupApp();
    defaults().removeObjectForKey("dotSize");
    defaults().setFloat(7, "dotSpeed");
    UserDefaults::resetStandard();

    // The marker from the first run is still in the file, so the deleted dotSize is not restored
    // and reads as 0, and the changed dotSpeed keeps its 7.
    QGAppSetup::setupApp();
    EXPECT_FALSE(defaults().hasKey("dotSize"));
    EXPECT_EQ(defaults().floatForKey("dotSize"), 0);
    EXPECT_EQ(defaults().floatForKey("dotSpeed"), 7);
}

TEST_F(QGAppSetupTest, SettingsScreenValuesReadBackAsTheirReadersExpect) {
    QGAppSetup::setupApp();
    auto& d = defaults();
    // A switch may be stored as a float: 0 reads as false and 1 as true.
    d.setFloat(0, "DOT_BACKGROUND_GRADIENT");
    EXPECT_FALSE(d.boolForKey("DOT_BACKGROUND_GRADIENT"));
    d.setFloat(1, "DOT_BACKGROUND_GRADIENT");
    EXPECT_TRUE(d.boolForKey("DOT_BACKGROUND_GRADIENT"));

    // The integer reading drops the fraction, so 0.6 is level 0, while the float reading stays
    // below 1.
    d.setFloat(0.6f, "maxLevel");
    EXPECT_EQ(d.integerForKey("maxLevel"), 0);
    EXPECT_LT(d.floatForKey("maxLevel"), 1);
    // The first-run integer reads as a float too.
    d.setInteger(0, "maxLevel");
    EXPECT_EQ(d.floatForKey("maxLevel"), 0);
    EXPECT_EQ(d.integerForKey("COUNT_TO"), 101);
}
