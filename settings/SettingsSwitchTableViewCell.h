#pragma once

#include <memory>
#include <string>

#include "settings/BottomLineTableViewCell.h"

namespace tk {
class Switch;
}

// The settings rows of a switch, the border slider and the Music row.
class SettingsSwitchTableViewCell : public BottomLineTableViewCell {
  public:
    static constexpr const char* kIdentifier = "SettingsSwitchTableViewCellIdentifier";

    SettingsSwitchTableViewCell(tk::TableViewCellStyle style, const std::string& reuseIdentifier)
        : BottomLineTableViewCell(style, reuseIdentifier) {}

    // Unused: the settings screen sets each row's accessory itself.
    const std::shared_ptr<tk::Switch>& controlSwitch() const { return controlSwitch_; }
    void setControlSwitch(std::shared_ptr<tk::Switch> control) {
        controlSwitch_ = std::move(control);
    }

  private:
    std::shared_ptr<tk::Switch> controlSwitch_;
};
