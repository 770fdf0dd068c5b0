#pragma once

#include <string>

// Invites the family back every two weeks: counts the launches and, on the
// second one, asks for permission and schedules one repeating reminder.
class NotificationManager {
  public:
    static NotificationManager& shared();

    // Counts one launch; the second asks and schedules.
    void setupNotifications();
    // Adds (or replaces) the reminder request, unconditionally.
    void scheduleBiweeklyReminder();

    const std::string userDefaultsKey = "appLaunchCount";

  private:
    NotificationManager() = default;
};
