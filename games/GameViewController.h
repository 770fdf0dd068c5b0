#pragma once

#include <cstdint>
#include <memory>

#include "app/LevelProtocol.h"
#include "app/QuibboGamesGameViewController.h"

class QGHomeButton;

// The Collector game: level after level of drifting dots to drag into a
// black hole, level n with n dots, each new level fading in over the last
// under the home button. "maxLevel" caps the level; leaving stores the dots
// collected during the visit under "dotCount".
class GameViewController : public QuibboGamesGameViewController, public LevelProtocol {
  public:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void next() override;
    void dotCollected() override { ++dotCount_; }

    int32_t currentLevel() const { return currentLevel_; }
    int32_t dotCount() const { return dotCount_; }
    const std::shared_ptr<QGHomeButton>& homeButton() const { return homeButton_; }

  private:
    int32_t currentLevel_ = 0;
    int32_t dotCount_ = 0;
    std::shared_ptr<QGHomeButton> homeButton_;
    bool firstLevel_ = true;
};
