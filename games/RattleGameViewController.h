#pragma once

#include <memory>

#include "app/QGHomeButtonDelegate.h"
#include "toolkit/ui/ViewController.h"

class QGHomeButton;

// Holds the Confetti game's place in the picker until it is built: a plain
// screen with a working home button.
class RattleGameViewController : public tk::ViewController, public QGHomeButtonDelegate {
  public:
    void viewDidLoad() override;
    void goHome() override;
    unsigned supportedInterfaceOrientations() const override;

  private:
    std::shared_ptr<QGHomeButton> homeButton_;
};
