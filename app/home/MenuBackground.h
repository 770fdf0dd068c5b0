#pragma once

#include <memory>

#include "toolkit/ui/View.h"

class ZBSLevelView;

// The home screen's living background: a level of five dots nobody can pop.
class MenuBackground : public tk::View {
  public:
    explicit MenuBackground(const tk::Rect& frame);

    void setupBackground();
    // Also brings every dot to the current size, border and speed settings,
    // so changes made on the settings screen show on the next appearance.
    void setNeedsDisplay() override;

    const std::shared_ptr<ZBSLevelView>& levelView() const { return levelView_; }

  private:
    std::shared_ptr<ZBSLevelView> levelView_;
};
