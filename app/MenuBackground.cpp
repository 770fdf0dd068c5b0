/*
 * Shows a level view as a backdrop that takes no touches, and hands the stored ring width and
 * speed to its dots on every redraw request.
 */
#include "app/MenuBackground.h"

#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/foundation/UserDefaults.h"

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
    // Null until setupBackground() has run, so an earlier request stops here.
    if (!levelView_)
        return;
    levelView_->setNeedsDisplay();
    auto& defaults = tk::UserDefaults::standard();
    for (const auto& dot : levelView_->dots()) {
        // Read afresh each time, so a changed setting shows at the next request.
        dot->setBorderSize(defaults.floatForKey("DOT_BORDER_SIZE"));
        dot->setSpeed(defaults.floatForKey("dotSpeed"));
    }
}
