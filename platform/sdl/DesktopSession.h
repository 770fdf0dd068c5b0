#pragma once

#include <string>

#include "platform/Options.h"
#include "platform/sdl/ReminderTimers.h"
#include "platform/sdl/SensorProxy.h"
#include "platform/sdl/SessionWorker.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace tk::platform {

// What the desktop session gives the window's app, all through one worker
// (SessionWorker): delivered notifications shown by the notification
// service, pending reminders kept as the user's systemd timers, which start
// this program's short run (deliverDueReminders) while the app is closed,
// and the motion sensor's proxy. Its pieces are installed through the
// platform contract; the app ends before the session does.
class DesktopSession {
  public:
    // `program`: this program's own path (ownProgram()), which the timers run.
    explicit DesktopSession(std::string program);
    // Lets the worker finish what was posted (a notification still being
    // shown, the sensor's release) for a moment, then stops it.
    ~DesktopSession();

    UserNotificationCenter::Presenter notificationPresenter();
    UserNotificationCenter::Scheduler notificationScheduler();
    // The motion sensor's proxy, claimed while the games listen.
    void listenToSensor(bool listening) { sensor_.listen(listening); }
    SessionWorker& worker() { return worker_; }

    // The path of the running program (/proc/self/exe), "" when unknown.
    static std::string ownProgram();

  private:
    SessionWorker worker_;
    ReminderTimers timers_;  // the worker's
    SensorProxy sensor_;
};

// `zimble --deliver-due-reminders`: shows the reminders due in the data
// folder (missed ones once), moves them on, sets the timer to the next
// times and returns the exit status. No window, no sound, no app launch.
int deliverDueReminders(const Options& options);

}  // namespace tk::platform
