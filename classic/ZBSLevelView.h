#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LevelProtocol.h"
#include "classic/DotDelegate.h"
#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/View.h"

namespace tk {
class DisplayLink;
class GradientLayer;
}  // namespace tk

class PopDot;

// One level of the Classic game: a dark background on which `level` dots
// appear 1/6 s apart, drift, and pop under a tapping, dragging or resting
// finger. When the last live dot pops it tells its game screen and leaves
// shortly after. With touches off and no delegate it is also the settings
// preview and the home background.
class ZBSLevelView : public tk::View, public DotDelegate {
  public:
    static std::shared_ptr<ZBSLevelView> create(tk::Rect frame, int32_t level, bool fadeIn);
    explicit ZBSLevelView(tk::Rect frame);
    ~ZBSLevelView() override;

    std::shared_ptr<LevelProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LevelProtocol> delegate) { delegate_ = std::move(delegate); }

    // The live dots, oldest first.
    const std::vector<std::shared_ptr<PopDot>>& dots() const { return dots_; }

    // Applies the "DOT_BACKGROUND_GRADIENT" setting now.
    void showGradient();
    // Also resizes every live dot to the current "dotSize".
    void setNeedsDisplay() override;

    // The per-frame step: moves every dot, then pops those under a resting
    // finger.
    void updateDots(tk::DisplayLink& link);

    void touchesBegan(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesMoved(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesEnded(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesCancelled(const tk::TouchSet& touches, const tk::Event& event) override;
    void processTouchEvent(const tk::Touch& touch, bool isInitialTouch);
    // Pops every dot whose centre lies within its radius of `point`.
    void checkForDotAtPoint(tk::Point point);

    void dotPopped(PopDot& dot) override;
    // One of "pop2" ... "pop5".
    static std::string randomSoundName();

    void addDots();
    void createDot();
    void nextLevel();
    void cleanUpLevel();

    int32_t currentLevel() const { return currentLevel_; }
    bool touchActive() const { return touchActive_; }
    bool isDragging() const { return isDragging_; }
    bool isPopSound() const { return isPopSound_; }
    bool isVibrate() const { return isVibrate_; }
    tk::Point activeTouch() const { return activeTouch_; }
    // Made on first use, then fixed for the life of the view.
    tk::Color baseColor();
    // Made on first use.
    const std::shared_ptr<tk::GradientLayer>& bgGradient();
    bool isDisplayLinkRunning() const;

    void willMoveToSuperview(tk::View* newSuperview) override;
    void didMoveToSuperview() override;
    void didMoveToWindow() override;

  private:
    void startDisplayLink();
    void stopDisplayLink();

    int32_t currentLevel_ = 0;
    bool touchActive_ = false;
    bool isPopSound_ = false;
    bool isVibrate_ = false;
    bool isDragging_ = false;
    bool finished_ = false;
    std::weak_ptr<LevelProtocol> delegate_;
    std::vector<std::shared_ptr<PopDot>> dots_;
    std::optional<tk::Color> baseColor_;
    std::shared_ptr<tk::GradientLayer> bgGradient_;
    tk::Point activeTouch_;
    std::shared_ptr<tk::DisplayLink> displayLink_;
    // Reused by the per-frame walk, which runs every frame.
    std::vector<std::shared_ptr<PopDot>> snapshot_;
    std::vector<std::pair<std::shared_ptr<PopDot>, tk::Point>> toPop_;
};
