#pragma once

#include <optional>
#include <string>

namespace tk {

// The system clipboard. Headless (no video subsystem) it lives in memory;
// in a window it is also the desktop's clipboard.
class Pasteboard {
  public:
    static Pasteboard& general();

    std::optional<std::string> string() const;
    void setString(const std::string& text);

  private:
    Pasteboard() = default;
    std::optional<std::string> text_;
};

}  // namespace tk
