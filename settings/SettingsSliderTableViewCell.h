#pragma once

#include <string>

#include "settings/BottomLineTableViewCell.h"

// The settings rows of the size, speed and maximum-level sliders.
class SettingsSliderTableViewCell : public BottomLineTableViewCell {
  public:
    static constexpr const char* kIdentifier = "SettingsSliderTableViewCellIdentifier";

    SettingsSliderTableViewCell(tk::TableViewCellStyle style, const std::string& reuseIdentifier)
        : BottomLineTableViewCell(style, reuseIdentifier) {}
};
