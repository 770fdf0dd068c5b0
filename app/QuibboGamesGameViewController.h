#pragma once

#include "app/QGHomeButtonDelegate.h"
#include "toolkit/ui/ViewController.h"

// The shared base of the Collector and Counting screens: the way home and
// the portrait-only rule.
class QuibboGamesGameViewController : public tk::ViewController, public QGHomeButtonDelegate {
  public:
    QuibboGamesGameViewController() { setAnimatesWholeScreen(true); }

    // The home button has already played its own sound.
    void goHome() override;

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(
        tk::InterfaceOrientation orientation) const override;
};
