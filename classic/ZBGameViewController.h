#pragma once

#include <cstdint>
#include <memory>

#include "app/LevelProtocol.h"
#include "app/QGHomeButtonDelegate.h"
#include "toolkit/ui/ViewController.h"

class QGHomeButton;

// The Classic game: an endless run of levels, level n with n dots, each laid
// over the previous one under the home button. "maxLevel" caps the number of
// dots. Made with a plain constructor and pushed by the picker.
class ZBGameViewController : public tk::ViewController,
                             public LevelProtocol,
                             public QGHomeButtonDelegate {
  public:
    ZBGameViewController() { setAnimatesWholeScreen(true); }

    void loadView() override;
    // Starts again at level 1 on every appearance.
    void viewWillAppear(bool animated) override;

    // Lays the following level (or the same number of dots again at the cap).
    void next() override;
    // Sent only by the Collector's level view.
    void dotCollected() override {}
    void goHome() override;

    bool shouldAutorotateToInterfaceOrientation(
        tk::InterfaceOrientation orientation) const override;

    bool shouldFadeIn() const { return shouldFadeIn_; }
    void setShouldFadeIn(bool fadeIn) { shouldFadeIn_ = fadeIn; }
    int32_t currentLevel() const { return currentLevel_; }
    const std::shared_ptr<QGHomeButton>& homebutton() const { return homebutton_; }

  private:
    int32_t currentLevel_ = 0;
    std::shared_ptr<QGHomeButton> homebutton_;
    bool shouldFadeIn_ = false;
};
