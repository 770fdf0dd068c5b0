/*
 * Embeds a level view that ignores touches, and hands the stored dot settings to its dots whenever
 * a redraw is requested.
 */
#include "app/home/MenuBackground.h"

#include "app/DotSetting.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"

MenuBackground::MenuBackground(const tk::Rect& frame) : tk::View(frame) {
    setBackgroundColor(tk::Color::clear());
    setupBackground();
}

void MenuBackground::setupBackground() {
    levelView_ = ZBSLevelView::create(frame(), 5, true);
    levelView_->setBackgroundColor(tk::Color::clear());
    levelView_->setUserInteractionEnabled(false);
    addSubview(levelView_);
}

void MenuBackground::setNeedsDisplay() {
    tk::View::setNeedsDisplay();
    // The level is null until setupBackground() has made it, so an earlier redraw request stops
    // here.
    if (!levelView_)
        return;
    levelView_->setNeedsDisplay();
    for (const auto& dot : levelView_->dots()) {
        dot->setBorderSize(kDotBorderSize.read());
        dot->setSpeed(kDotSpeed.read());
    }
}
