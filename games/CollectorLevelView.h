#pragma once

#include <cstdint>
#include <memory>

#include "app/LevelProtocol.h"
#include "games/CollectorDotProtocol.h"
#include "toolkit/ui/View.h"

namespace tk {
class Timer;
}

class Hole;

// One Collector level: a coloured background with a hole and `level` dots
// that appear 1/6 s apart. When the last dot has dropped into the hole the
// level fades its hole away and asks its game screen, once, for the next.
class CollectorLevelView : public tk::View, public CollectorDotProtocol {
  public:
    static std::shared_ptr<CollectorLevelView> create(tk::Rect frame, int32_t level);
    explicit CollectorLevelView(tk::Rect frame) : tk::View(frame) {}
    ~CollectorLevelView() override;

    std::shared_ptr<LevelProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LevelProtocol> delegate) { delegate_ = std::move(delegate); }

    void addDots();
    void createDot();
    void createHole();
    void doneMoving(CollectorDot& dot) override;
    // One of "a" ... "k" when "dotSound" is on; a vibration when
    // "dotPopVibrate" is.
    void playSound() override;
    void nextLevel();
    // The fallback end: a level with no children at all.
    void testLevel();
    // Stops the 1 s timer and every dot still due to appear.
    void stopTimers();

    void willMoveToWindow(tk::Window* newWindow) override;

    int32_t currentLevel() const { return currentLevel_; }
    const std::shared_ptr<Hole>& hole() const { return hole_; }
    bool isTimerRunning() const;

  private:
    // Sends `next` to the delegate the first time only.
    void finish();

    int32_t currentLevel_ = 0;
    std::shared_ptr<tk::Timer> timer_;
    std::shared_ptr<Hole> hole_;
    std::weak_ptr<LevelProtocol> delegate_;
    bool finished_ = false;
};
