#pragma once

#include <memory>

#include "app/QuibboGamesGameViewController.h"

class QGHomeButton;

// Holds the game's place in the picker until it is built: a plain screen
// with a working home button.
class GameViewController : public QuibboGamesGameViewController {
  public:
    void viewDidLoad() override;

  private:
    std::shared_ptr<QGHomeButton> homeButton_;
};
