/*
 * Counts the app's launches and returns to the foreground in the settings store and, once the
 * stored figures allow it, schedules one delayed review request. setAppID() registers the
 * observers, each notification runs countUse(), and that method writes its counters before it asks
 * ratingConditionsHaveBeenMet(), so the check includes the use just counted. The lasting state
 * sits in UserDefaults under keys that contain the app id. In memory, the pending timer keeps a
 * second request from being scheduled while one waits.
 */
#include "toolkit/services/RatingPrompt.h"

#include <cmath>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/StoreReviewController.h"

namespace tk {

namespace {

constexpr double kSecondsPerDay = 86400;

}  // namespace

RatingPrompt& RatingPrompt::shared() {
    static RatingPrompt prompt;
    // Its observers went with the notification centre's reset.
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        // The assignment below loses the pointer to the timer, whose callback captures this
        // object, so the timer is stopped first.
        if (prompt.pending_)
            prompt.pending_->invalidate();
        prompt = RatingPrompt();
    });
    return prompt;
}

std::string RatingPrompt::keyFor(const std::string& entry) const {
    return "RatingPrompt." + appID_ + "." + entry;
}

void RatingPrompt::setAppID(const std::string& appID) {
    appID_ = appID;
    // The observers read appID_ when they run, so a later id changes the keys without a second
    // pair of observers, which would count each use twice.
    if (watching_)
        return;
    watching_ = true;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(kApplicationDidFinishLaunchingNotification, nullptr,
                       [this](auto&) { countUse(); });
    center.addObserver(kApplicationWillEnterForegroundNotification, nullptr,
                       [this](auto&) { countUse(); });
}

void RatingPrompt::countUse() {
    if (appID_.empty())
        return;
    auto& defaults = UserDefaults::standard();
    std::string version = Bundle::main().infoValue("CFBundleShortVersionString").value_or("");
    // A missing entry also differs from the version, so the first run takes this branch too.
    if (defaults.stringForKey(keyFor("CurrentVersion")) != version) {
        defaults.setObject(version, keyFor("CurrentVersion"));
        for (const char* entry : {"FirstUseDate", "UseCount", "SignificantEventCount",
                                  "RatedCurrentVersion", "DeclinedToRate", "LastRequestDate"})
            defaults.removeObjectForKey(keyFor(entry));
    }
    auto now = static_cast<int64_t>(std::floor(RunLoop::main().wallTime()));
    if (!defaults.hasKey(keyFor("FirstUseDate")))
        defaults.setInteger(now, keyFor("FirstUseDate"));
    defaults.setInteger(saturatingIncrement(defaults.integerForKey(keyFor("UseCount"))),
                        keyFor("UseCount"));

    if (!ratingConditionsHaveBeenMet() || (pending_ && pending_->isValid()))
        return;
    pending_ = RunLoop::main().scheduleTimer(kPromptDelay, false, [this](Timer&) {
        pending_.reset();
        auto at = static_cast<int64_t>(std::floor(RunLoop::main().wallTime()));
        // Stored before the request runs, so the reminder pause starts even when no card ends up
        // on screen.
        UserDefaults::standard().setInteger(at, keyFor("LastRequestDate"));
        if (request_)
            request_();
        else
            StoreReviewController::requestReview();
    });
}

bool RatingPrompt::ratingConditionsHaveBeenMet() const {
    auto& defaults = UserDefaults::standard();
    double now = RunLoop::main().wallTime();
    // Three days are 259200 s: a first use 259199 s ago still fails, one 259200 s ago passes.
    if (now - double(defaults.integerForKey(keyFor("FirstUseDate"))) <
        kDaysUntilPrompt * kSecondsPerDay)
        return false;
    // Exactly 3 uses are not enough; the fourth is the earliest that passes.
    if (defaults.integerForKey(keyFor("UseCount")) <= kUsesUntilPrompt)
        return false;
    if (defaults.boolForKey(keyFor("DeclinedToRate")) ||
        defaults.boolForKey(keyFor("RatedCurrentVersion")))
        return false;
    if (defaults.hasKey(keyFor("LastRequestDate")) &&
        now - double(defaults.integerForKey(keyFor("LastRequestDate"))) <
            kDaysBeforeReminding * kSecondsPerDay)
        return false;
    return true;
}

}  // namespace tk
