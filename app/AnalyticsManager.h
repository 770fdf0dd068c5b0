#pragma once

#include <map>
#include <string>

// The app's side of usage analytics: set up once at launch, then each screen
// that reports itself calls trackScreen with its name. Sending never blocks
// the caller.
class AnalyticsManager {
  public:
    static void setup();
    // Sends "ScreenViewed" with "screen" = screenName.
    static void trackScreen(const std::string& screenName);
    static void trackEvent(const std::string& event,
                           const std::map<std::string, std::string>& parameters = {});
};
