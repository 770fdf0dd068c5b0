#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tk {

class Timer;

// Asks the store's review request once the app has been used for a while:
// it counts a use at launch and at each return to the foreground (counters
// start over with a new app version), and asks 2 s after counting when the
// first use is at least 3 days ago, there have been more than 3 uses and the
// last request is at least 7 days ago. Its counters live in the settings
// store under keys of its own, formed from the app's store id. Main thread
// only.
class RatingPrompt {
  public:
    static constexpr double kDaysUntilPrompt = 3;
    static constexpr int kUsesUntilPrompt = 3;
    static constexpr double kDaysBeforeReminding = 7;
    static constexpr double kPromptDelay = 2;

    static RatingPrompt& shared();

    // The app's store id; from then on launches and returns to the
    // foreground are counted.
    void setAppID(const std::string& appID);
    const std::string& appID() const { return appID_; }
    // What asks for the review (the store review request by default).
    void setReviewRequest(std::function<void()> request) { request_ = std::move(request); }

    // The settings key of one of the counters.
    std::string keyFor(const std::string& entry) const;

  private:
    RatingPrompt() = default;
    void countUse();
    bool ratingConditionsHaveBeenMet() const;

    std::string appID_;
    bool watching_ = false;
    std::function<void()> request_;
    std::shared_ptr<Timer> pending_;
};

}  // namespace tk
