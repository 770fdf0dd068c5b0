#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/Color.h"

namespace tk {
class View;
class ViewController;
}  // namespace tk

// One card of the game picker: its texts and colour, its look, and how its
// game starts.
class PickerGame {
  public:
    virtual ~PickerGame() = default;
    virtual std::string title() const = 0;
    virtual std::optional<std::string> subtitle() const = 0;
    virtual tk::Color backgroundColor() const = 0;
    virtual void decorateCard(tk::View& containerView) = 0;
    virtual void launch(tk::ViewController& presenting) = 0;
};

// The card corner radius shared by the cell and the cards' decoration.
inline constexpr double kPickerCardCornerRadius = 22;
