/*
 * Supplies the shared exit to the start screen and the portrait rule for game screens.
 */
#include "app/QuibboGamesGameViewController.h"

#include "toolkit/ui/NavigationController.h"

// Pops every screen above the root, however deep the game lies; outside a navigation stack it does
// nothing.
void QuibboGamesGameViewController::goHome() {
    if (auto* nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}

unsigned QuibboGamesGameViewController::supportedInterfaceOrientations() const {
    return tk::kInterfaceOrientationMaskPortrait;
}

bool QuibboGamesGameViewController::shouldAutorotateToInterfaceOrientation(
    tk::InterfaceOrientation orientation) const {
    return orientation == tk::InterfaceOrientation::Portrait ||
           orientation == tk::InterfaceOrientation::PortraitUpsideDown;
}
