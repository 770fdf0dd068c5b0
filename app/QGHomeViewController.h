#pragma once

#include <memory>

#include "toolkit/foundation/Color.h"
#include "toolkit/ui/ViewController.h"

namespace tk {
class View;
}

// The root of the navigation stack: a living Classic level behind a pulsing
// play button, and the menu button in the top right corner.
class QGHomeViewController : public tk::ViewController {
  public:
    // Loads the view at once, so the background, the play button, music and
    // reminders are set up before the window exists.
    static std::shared_ptr<QGHomeViewController> create();
    QGHomeViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupBackground();
    void addPlayButton();
    void playGame();
    void menuButtonAction();

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(
        tk::InterfaceOrientation orientation) const override;

    tk::Color primaryColor() const { return primaryColor_; }
    const std::shared_ptr<tk::View>& backgroundView() const { return backgroundView_; }

  private:
    tk::Color backgroundColor_;
    tk::Color primaryColor_;
    std::shared_ptr<tk::View> backgroundView_;
};
