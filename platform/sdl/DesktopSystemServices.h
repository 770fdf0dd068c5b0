#pragma once

#include "toolkit/foundation/SystemServices.h"

namespace tk::platform {

// In the window, URLs that leave the app go to the desktop's opener (the
// browser, the mail client), and the toolkit shows its own prompts.
class DesktopSystemServices : public SystemServices {
  public:
    bool openURL(const std::string& url) override;
    // Asks the desktop's MIME database for the scheme's default program.
    bool hasHandlerForScheme(const std::string& scheme) override;
    bool showsSystemPrompts() const override { return true; }
};

}  // namespace tk::platform
