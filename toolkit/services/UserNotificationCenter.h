#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk {

class Timer;

struct NotificationAttachment {
    std::string identifier;
    std::string path;

    // An attachment of the file at `path`; nothing when it is not a
    // readable file.
    static std::optional<NotificationAttachment> make(const std::string& identifier,
                                                      const std::string& path);
};

struct NotificationContent {
    std::string title;
    std::string body;
    bool sound = false;  // the default notification sound
    std::vector<NotificationAttachment> attachments;
};

struct TimeIntervalNotificationTrigger {
    double timeInterval = 0;  // seconds, more than 0
    bool repeats = false;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    TimeIntervalNotificationTrigger trigger;
    // Wall time (seconds since the reference date) of the next delivery; set
    // when the request is added.
    double nextTriggerDate = 0;
};

enum NotificationAuthorizationOption : unsigned {
    kNotificationAuthorizationBadge = 1 << 0,
    kNotificationAuthorizationSound = 1 << 1,
    kNotificationAuthorizationAlert = 1 << 2,
};

// Local notifications as a phone keeps them: the user's answer to the
// permission question and the pending requests live in the data folder
// ("notifications.json") and survive restarts. A request falls due by wall
// time; one due while the app runs is delivered (the presenter shows it and
// a "notification" event reports it), one that fell due while the app was
// closed is not shown late when the app starts, and a repeating one moves on
// by whole intervals. A platform that keeps the requests outside the process
// (the desktop session's timers) is handed them after every change and runs
// deliverDueRequests() in a short process of its own while the app is
// closed: each change re-reads the file under a lock, so the two processes
// never deliver the same request twice. Main thread only.
class UserNotificationCenter {
  public:
    static UserNotificationCenter& current();

    // Answers the completion (on a later pass of the main loop) with the
    // remembered answer, or asks the user once and remembers it.
    void requestAuthorization(unsigned options, std::function<void(bool granted)> completion);
    // Replaces a pending request with the same identifier. Ignored, false to
    // the completion, without permission or with no positive interval.
    void addNotificationRequest(NotificationRequest request,
                                std::function<void(bool added)> completion = nullptr);
    const std::vector<NotificationRequest>& pendingNotificationRequests() const { return pending_; }
    std::optional<bool> authorization() const { return authorized_; }

    // --- the platform's side ---
    // Asks the user; the platform calls `answer` once, from the main thread.
    // Without one, the toolkit's own alert asks in the key window.
    using AuthorizationPrompt = std::function<void(std::function<void(bool)> answer)>;
    void setAuthorizationPrompt(AuthorizationPrompt prompt) { prompt_ = std::move(prompt); }
    // Shows a delivered notification (the desktop's notification service).
    using Presenter = std::function<void(const NotificationRequest&)>;
    void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
    // Keeps the pending requests outside the process: called with all of
    // them after every change (an empty list when none is left), and at
    // launch.
    using Scheduler = std::function<void(const std::vector<NotificationRequest>& pending)>;
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    // Delivers what is due now in the data folder's state, missed times
    // included (once each), and moves it on: the short run of a platform's
    // scheduler, with no app launched.
    void deliverDueRequests();
    // Loads the folder's state, moves on what fell due while closed and
    // watches launches, time changes and termination. Called once by the
    // platform before the app launches.
    void start();

  private:
    UserNotificationCenter() = default;
    void load();
    void read();
    void save();
    // Under the state file's lock: reads the file, runs `change` and writes
    // the file when it says something changed; then tells the scheduler.
    void update(const std::function<bool()>& change);
    void catchUp();
    void deliverDue();
    // Takes the requests due by now out of the pending list, or moves a
    // repeating one on to its next time; returns them as they were.
    std::vector<NotificationRequest> moveOnDue();
    void armTimer();
    void askUser(std::function<void(bool)> answer);

    bool started_ = false;
    std::string loadedFrom_;
    std::optional<bool> authorized_;
    bool asking_ = false;
    std::vector<std::function<void(bool)>> waiting_;
    std::vector<NotificationRequest> pending_;
    AuthorizationPrompt prompt_;
    Presenter presenter_;
    Scheduler scheduler_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace tk
