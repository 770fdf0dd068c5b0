#pragma once

#include <string>
#include <vector>

namespace tk {

// Asks the user to review the app in the store. The request is reported as
// a "review" event; where the toolkit shows prompts (the window) a small
// card offers to open the app's store page, at most kMaximumPrompts times in
// any kPromptPeriod, as a phone would, however often the app asks. The app
// never learns whether a card was shown.
class StoreReviewController {
  public:
    static constexpr int kMaximumPrompts = 3;
    static constexpr double kPromptPeriod = 365 * 24 * 3600.0;
    // Where the wall times of the cards shown are kept.
    static constexpr const char* kPromptTimesKey = "tk.reviewPromptTimes";

    static void requestReview();

    // Whether a card may show at `now`, given the times earlier cards showed.
    static bool mayPrompt(const std::vector<double>& shownAt, double now);
    // The app's page in the store: the configured app-page address followed
    // by the app's store id; empty when either is missing.
    static std::string appStoreLink();
};

}  // namespace tk
