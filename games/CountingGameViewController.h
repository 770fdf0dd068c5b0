#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/QuibboGamesGameViewController.h"
#include "games/CountingDotDelegate.h"

namespace tk {
class DisplayLink;
class View;
}  // namespace tk

class CountingDot;
class QGHomeButton;

// The Counting game: level n scatters n numbered dots, the highest number
// first, and the child taps them in counting order. "COUNT_FROM",
// "COUNT_BY" and "COUNT_TO" set the numbers; 101 as the end means none.
class CountingGameViewController : public QuibboGamesGameViewController,
                                   public CountingDotDelegate {
  public:
    ~CountingGameViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void nextLevel();
    void addDots();
    void addDot(int32_t index);
    void updateDots(tk::DisplayLink& link);
    void dotTapped(CountingDot& dot) override;
    void levelCompleteAnimation();

    int32_t level() const { return level_; }
    int32_t currentDotNumber() const { return currentDotNumber_; }
    int32_t countingFrom() const { return countingFrom_; }
    int32_t countBy() const { return countBy_; }
    int32_t countTo() const { return countTo_; }
    int32_t dotsPopped() const { return dotsPopped_; }
    const std::vector<std::shared_ptr<CountingDot>>& dots() const { return dots_; }
    const std::shared_ptr<tk::View>& gameView() const { return gameView_; }
    const std::shared_ptr<QGHomeButton>& homeButton() const { return homeButton_; }
    bool isFrameCallbackRunning() const;

  private:
    // The number the next right tap must show.
    int64_t expectedNumber() const;
    void stop();

    int32_t level_ = 0;
    int32_t currentDotNumber_ = 0;
    int32_t countingFrom_ = 1;
    int32_t countBy_ = 1;
    int32_t countTo_ = 1;
    int32_t dotsPopped_ = 0;
    std::vector<std::shared_ptr<CountingDot>> dots_;
    std::shared_ptr<tk::View> gameView_;
    std::shared_ptr<QGHomeButton> homeButton_;
    std::shared_ptr<tk::DisplayLink> displayLink_;
    // Reused by the per-frame walk.
    std::vector<std::shared_ptr<CountingDot>> snapshot_;
};
