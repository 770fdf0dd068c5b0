#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "toolkit/foundation/Geometry.h"

namespace tk {

namespace render {
class DrawList;
}

class Application;
class Window;

enum class UserInterfaceIdiom { Phone, Pad };

// One finger's change as a platform reports it, in screen points.
struct TouchInput {
    enum class Phase { Began, Moved, Ended, Cancelled };
    int id = 0;
    Phase phase = Phase::Began;
    Point location;
};

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application& application) = 0;
    // The platform wants an adult's say before it gives up a child lock
    // (full screen with the keys locked). Call `passed` once an adult has
    // shown themselves; by default nobody is asked and the lock stays.
    virtual void applicationRequestsParentalCheck(Application& application,
                                                  std::function<void()> passed) {
        (void)application;
        (void)passed;
    }
};

// The running app: its delegate, its window, the screen it runs on. The
// platform sets the screen up, launches the app by the delegate's class
// name, then feeds it touches and asks it for frames. Main thread only.
class Application {
  public:
    static Application& shared();

    using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);

    // --- the platform's side ---
    // A running app's key window takes the new size at once.
    void setScreen(Size pointSize, double scale, UserInterfaceIdiom idiom);
    // Makes the delegate named and runs its launch; false when no such
    // delegate class is registered.
    bool launch(const std::string& delegateClassName);
    // Ends the app as a user would: the settings store is flushed, the
    // window and every screen released, pending timers and calls dropped.
    void terminate();
    // The app comes back from the background (the window is restored).
    void willEnterForeground();
    bool isRunning() const { return delegate_ != nullptr; }
    // Touches that changed together arrive in one call.
    void handleTouches(const std::vector<TouchInput>& changes);
    // Asks the delegate for an adult's check; `passed` runs if one passes.
    void requestParentalCheck(std::function<void()> passed);
    // Composes the window's presentation tree for the current frame.
    void compose(render::DrawList& out);
    // The window's view tree in the shape of the headless "tree" event.
    // With `presentation`, frames and alphas are what is shown at this
    // moment of any animation rather than where it ends.
    nlohmann::json viewTree(bool presentation = false) const;

    // --- the app's side ---
    ApplicationDelegate* delegate() const { return delegate_.get(); }
    // The window that was made key and visible last.
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    Rect screenBounds() const { return {Point{}, screenSize_}; }
    // The edges of the screen that content keeps clear of (the status bar,
    // the home indicator). setScreen sets those of the idiom's device; a
    // platform that knows better sets its own afterwards.
    const EdgeInsets& safeAreaInsets() const { return safeArea_; }
    void setSafeAreaInsets(const EdgeInsets& insets) { safeArea_ = insets; }
    UserInterfaceIdiom idiom() const { return idiom_; }
    // Asks the system to open the URL; the completion runs on a later pass
    // with whether it was opened. Only http, https and mailto URLs leave the
    // app; any other is refused.
    void openURL(const std::string& url, std::function<void(bool)> completion = nullptr);
    static bool leavesTheApp(const std::string& url);

  private:
    Application() = default;
    std::unique_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> keyWindow_;
    Size screenSize_{390, 844};
    double screenScale_ = 3;
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
    EdgeInsets safeArea_{47, 0, 34, 0};
};

// The program entry's main loop: parses the command line, sets up the
// platform it names (a window, or --headless), launches the delegate class
// named and runs until the app ends. Defined by the platform layer.
int ApplicationMain(int argc, char** argv, const char* principalClassName,
                    const char* delegateClassName);

}  // namespace tk

// Registers an ApplicationDelegate subclass under its own name, for
// ApplicationMain's lookup by name. Use once, in the class's .cpp file.
#define TK_REGISTER_APPLICATION_DELEGATE(Class)                                             \
    static const bool Class##_registered = [] {                                             \
        ::tk::Application::registerDelegateClass(#Class,                                    \
                                                 [] { return std::make_unique<Class>(); }); \
        return true;                                                                        \
    }()
