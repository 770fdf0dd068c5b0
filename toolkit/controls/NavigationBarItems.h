#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/Color.h"

namespace tk {

class View;
class ViewController;
class NavigationController;
class NavigationBar;

// What the navigation bar shows beyond a title and plain bar buttons: a
// left item holding any view (a close button), the back item that pops, and
// a tint for the bar's items. Kept here, beside the bar, and brought onto
// the bar of every navigation controller on screen once a frame.

// The back item's title when the screen below has no title of its own.
inline constexpr const char* kDefaultBackButtonTitle = "Back";

// Puts `view` where the screen's left bar item goes (replacing the back
// item); none removes it.
void setLeftBarButtonCustomView(ViewController& controller, std::shared_ptr<View> view);
std::shared_ptr<View> leftBarButtonCustomView(const ViewController& controller);
// Hides the back item this screen would otherwise get.
void setHidesBackButton(ViewController& controller, bool hides);
bool hidesBackButton(const ViewController& controller);

// The colour of the bar's items (the back item, custom views that inherit
// their tint); none is the system tint.
void setNavigationBarTintColor(NavigationController& navigation, std::optional<Color> color);
std::optional<Color> navigationBarTintColor(const NavigationBar& bar);

// The title the back item shows on top of `controller`'s screen: the title
// of the screen below, or kDefaultBackButtonTitle.
std::string backButtonTitle(const NavigationController& navigation);

// Brings the bar's items up to date with the top screen now (the frame
// does it anyway; tests and transitions may want it at once).
void updateNavigationBarItems(NavigationController& navigation);

}  // namespace tk
