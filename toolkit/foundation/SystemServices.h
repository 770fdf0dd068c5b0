#pragma once

#include <memory>
#include <string>

namespace tk {

// What the system outside the app does for the toolkit: take URLs that
// leave the app (a browser, the mail client) and say which kinds it can
// take. The platform installs its own at start-up; the default one, used
// headless and in tests, takes every URL and shows nothing, and the
// events the toolkit emits are the record of what was asked.
// Main thread only; the platform sets it before launch.
class SystemServices {
  public:
    virtual ~SystemServices() = default;

    static SystemServices& shared();
    // Null puts the default back.
    static void setShared(std::shared_ptr<SystemServices> services);

    // Hands the URL to the program the desktop opens such URLs with; false
    // when none took it.
    virtual bool openURL(const std::string& url);
    // Whether some program takes URLs of the scheme ("mailto").
    virtual bool hasHandlerForScheme(const std::string& scheme);
    // Whether the toolkit shows its own prompts for system requests (the
    // review card); headless only records the request.
    virtual bool showsSystemPrompts() const;
    // Hands text and a link to the system's own share sheet; false where it
    // has none, and the toolkit shows its own.
    virtual bool share(const std::string& text, const std::string& url);
};

}  // namespace tk
