#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tk {

// Posted by the application as it ends, before its state is dropped, so
// whatever keeps state (sounds, files) can finish with it.
inline constexpr char kApplicationWillTerminateNotification[] =
    "ApplicationWillTerminateNotification";

// Posted once the application delegate has finished launching.
inline constexpr char kApplicationDidFinishLaunchingNotification[] =
    "ApplicationDidFinishLaunchingNotification";
// Posted when the app comes back to the foreground after being in the
// background (the window restored or focused again).
inline constexpr char kApplicationWillEnterForegroundNotification[] =
    "ApplicationWillEnterForegroundNotification";
// Posted when the wall clock jumps (set by the user or a script), so what is
// due by date can look again.
inline constexpr char kSignificantTimeChangeNotification[] = "SignificantTimeChangeNotification";

// Posted when an audio output is there again after it went away or could
// not be opened, so what should be playing can start again.
inline constexpr char kAudioOutputDidReturnNotification[] = "AudioOutputDidReturnNotification";

struct Notification {
    std::string name;
    const void* object = nullptr;
};

// Name-based broadcast on the main thread. An observer may remove itself,
// or any other observer, while a post is running: removed observers are
// not called afterwards.
class NotificationCenter {
  public:
    using Token = int;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name` posted with `object`, or with any object when object
    // is nullptr. The token removes the observer.
    Token addObserver(const std::string& name, const void* object, Handler handler);
    void removeObserver(Token token);
    void post(const std::string& name, const void* object = nullptr);

  private:
    struct Entry {
        Token token;
        std::string name;
        const void* object;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 1;
};

}  // namespace tk
