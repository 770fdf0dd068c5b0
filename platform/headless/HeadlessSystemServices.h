#pragma once

#include "toolkit/foundation/SystemServices.h"

namespace tk::platform {

// Headless nothing leaves the run: URLs are only recorded (as the toolkit's
// open-url events), and whether mail can be sent is the script's answer.
class HeadlessSystemServices : public SystemServices {
  public:
    bool hasHandlerForScheme(const std::string& scheme) override;
};

}  // namespace tk::platform
