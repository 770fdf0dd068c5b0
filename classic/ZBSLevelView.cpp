/*
 * Runs one level of drifting dots from creation to removal. create() builds the view, schedules
 * its dots and starts a display link, whose updateDots() moves them and, like the touch handlers,
 * pops those under the finger. Pops come back through dotPopped(), which takes the dot out of
 * dots_; the first time that list runs empty, nextLevel() and then cleanUpLevel() follow on
 * timers. Loops that may pop go over a copy of dots_, and delayed callbacks hold the view weakly,
 * so one that fires after the view has gone does nothing.
 */
#include "classic/ZBSLevelView.h"

#include <algorithm>
#include <array>

#include "app/Constants.h"
#include "app/DotSetting.h"
#include "audio/QGSoundEngine.h"
#include "classic/PopDot.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/Touch.h"

namespace {

// The point must be in the level view's coordinates, the ones center() uses. The edge counts as a
// hit: a dot 40 wide is hit up to and including 20 points from its centre.
bool under(const PopDot& dot, tk::Point p) {
    return (p - dot.center()).length() <= dot.frame().width() * 0.5;
}

}  // namespace

ZBSLevelView::ZBSLevelView(tk::Rect frame) : tk::View(frame) {}

ZBSLevelView::~ZBSLevelView() {
    stopDisplayLink();
}

// The view must already be owned by a shared_ptr before addDots() and startDisplayLink() run,
// since both call shared_from_this(); that is why this work is here and not in the constructor.
std::shared_ptr<ZBSLevelView> ZBSLevelView::create(tk::Rect frame, int32_t level, bool fadeIn) {
    auto view = std::make_shared<ZBSLevelView>(frame);
    view->setBackgroundColor(view->baseColor());

    view->currentLevel_ = level;
    // A negative level is raised to 0 first, because cast straight to size_t it would become a
    // huge size and reserve() would throw.
    view->dots_.reserve(static_cast<size_t>(std::max(level, 0)));
    view->setUserInteractionEnabled(true);

    view->showGradient();

    if (fadeIn) {
        view->setAlpha(0);
        std::weak_ptr<ZBSLevelView> weak = view;
        // With a fade the dots are scheduled only once the 0.5 s animation has completed, so the
        // first one appears on a fully visible background.
        tk::View::animate(
            0.5, 0, tk::kAnimationOptionNone, [&] { view->setAlpha(1); },
            [weak](bool) {
                if (auto v = weak.lock())
                    v->addDots();
            });
    } else {
        view->addDots();
    }

    view->startDisplayLink();

    auto& defaults = tk::UserDefaults::standard();
    // The two pop settings are read once here, so a change made later does not reach a level that
    // already exists.
    view->isPopSound_ = defaults.boolForKey("dotPopSound");
    view->isVibrate_ = defaults.boolForKey("dotPopVibrate");
    view->isDragging_ = false;
    view->touchActive_ = false;
    return view;
}

tk::Color ZBSLevelView::baseColor() {
    // The random colour is kept because the plain background and both gradient shades are built
    // from it and have to agree.
    if (!baseColor_)
        baseColor_ = Constants::randomDarkColor();
    return *baseColor_;
}

const std::shared_ptr<tk::GradientLayer>& ZBSLevelView::bgGradient() {
    if (!bgGradient_) {
        tk::Color base = baseColor();
        bgGradient_ = std::make_shared<tk::GradientLayer>();
        bgGradient_->setFrame(bounds());
        // Where no lighter or darker shade can be had, the base colour stands in for it. The
        // points below run the gradient from the top left corner to the bottom right.
        bgGradient_->setColors({Constants::lighterColorForColor(base).value_or(base),
                                Constants::darkerColorForColor(base).value_or(base)});
        bgGradient_->setStartPoint({0, 0});
        bgGradient_->setEndPoint({1, 1});
    }
    return bgGradient_;
}

void ZBSLevelView::showGradient() {
    if (tk::UserDefaults::standard().boolForKey("DOT_BACKGROUND_GRADIENT")) {
        // Index 0 puts the gradient beneath the layers of the dots.
        layer().insertSublayer(bgGradient(), 0);
    } else {
        if (bgGradient_)
            bgGradient_->removeFromSuperlayer();
        setBackgroundColor(baseColor());
    }
}

void ZBSLevelView::setNeedsDisplay() {
    tk::View::setNeedsDisplay();
    double size = kDotSize.read();
    for (auto& dot : dots_) {
        dot->setNeedsDisplay();
        dot->setSize(size);
    }
}

// --- the level's life ---

void ZBSLevelView::addDots() {
    auto self = std::static_pointer_cast<ZBSLevelView>(shared_from_this());
    std::weak_ptr<ZBSLevelView> weak = self;
    // The delays spread the dots out: level 4 creates them after 0, 1/6, 2/6 and 3/6 s. A level of
    // 0 or less schedules none, and so never reaches dotPopped() or its end.
    for (int32_t i = 0; i < currentLevel_; ++i) {
        tk::RunLoop::main().perform(self, i / 6.0, [weak] {
            if (auto v = weak.lock())
                v->createDot();
        });
    }
}

void ZBSLevelView::createDot() {
    double size = kDotSize.read();
    auto dot = PopDot::create(frame(), size);
    // The delegate link is what brings a pop back to dotPopped(); without it the dot would stay in
    // dots_ and the level could not end.
    dot->setDelegate(std::static_pointer_cast<ZBSLevelView>(shared_from_this()));
    addSubview(dot);
    dots_.push_back(std::move(dot));
}

// The following level is asked for first and this view stays another 0.5 s beneath it, so no gap
// shows. Counted from the last pop, next() comes after 0.5 s and the removal after 1 s.
void ZBSLevelView::nextLevel() {
    if (auto d = delegate_.lock())
        d->next();
    auto self = std::static_pointer_cast<ZBSLevelView>(shared_from_this());
    std::weak_ptr<ZBSLevelView> weak = self;
    tk::RunLoop::main().perform(self, 0.5, [weak] {
        if (auto v = weak.lock())
            v->cleanUpLevel();
    });
}

void ZBSLevelView::cleanUpLevel() {
    removeFromSuperview();
}

// --- the per-frame step ---

void ZBSLevelView::startDisplayLink() {
    std::weak_ptr<ZBSLevelView> weak = std::static_pointer_cast<ZBSLevelView>(shared_from_this());
    displayLink_ = tk::RunLoop::main().addDisplayLink([weak](tk::DisplayLink& link) {
        if (auto v = weak.lock())
            v->updateDots(link);
        else
            link.invalidate();
    });
}

void ZBSLevelView::stopDisplayLink() {
    if (displayLink_)
        displayLink_->invalidate();
    displayLink_.reset();
}

bool ZBSLevelView::isDisplayLinkRunning() const {
    // A paused link is still valid, so this stays true for a level that is merely off screen.
    return displayLink_ && displayLink_->isValid();
}

// A level covered by another screen (the home screen's background under the
// picker) holds still until it shows again, so a still screen costs nothing.
void ZBSLevelView::didMoveToWindow() {
    tk::View::didMoveToWindow();
    if (displayLink_)
        displayLink_->setPaused(window() == nullptr);
}

void ZBSLevelView::willMoveToSuperview(tk::View* newSuperview) {
    tk::View::willMoveToSuperview(newSuperview);
    // Losing the superview ends the link for good, whereas losing only the window pauses it;
    // didMoveToSuperview() makes a new link if the view is added again.
    if (!newSuperview)
        stopDisplayLink();
}

void ZBSLevelView::didMoveToSuperview() {
    tk::View::didMoveToSuperview();
    // A view put back after leaving (the preview of a screen shown again)
    // moves its dots again.
    if (superview() && !isDisplayLinkRunning())
        startDisplayLink();
}

// Testing the finger on each frame catches dots that drift under it while it rests and sends no
// touch events. The test comes after the move, so it uses the position about to be shown.
void ZBSLevelView::updateDots(tk::DisplayLink& link) {
    // Pops change dots_, so the walk goes over a copy and pops come after it.
    snapshot_.assign(dots_.begin(), dots_.end());
    toPop_.clear();
    double dt = link.duration();
    for (auto& dot : snapshot_) {
        dot->animateBall(dt);
        if (touchActive_ && under(*dot, activeTouch_))
            toPop_.emplace_back(dot, convertPointToView(activeTouch_, dot.get()));
    }
    // Both lists keep their capacity for the next frame, but clearing them lets go of the dots, so
    // a popped one is not kept alive here.
    snapshot_.clear();
    for (size_t i = 0; i < toPop_.size(); ++i)
        toPop_[i].first->popWithAnimationForPoint(toPop_[i].second);
    toPop_.clear();
}

// --- touches ---

void ZBSLevelView::touchesBegan(const tk::TouchSet& touches, const tk::Event&) {
    if (touches.empty())
        return;
    isDragging_ = true;
    touchActive_ = true;
    // The first touch of the set is the one followed. Its place is stored for updateDots() and
    // also tested at once, so a quick tap between two frames still pops.
    activeTouch_ = touches.front()->locationInView(this);
    processTouchEvent(*touches.front(), true);
}

void ZBSLevelView::touchesMoved(const tk::TouchSet& touches, const tk::Event&) {
    if (!isDragging_ || touches.empty())
        return;
    activeTouch_ = touches.front()->locationInView(this);
    processTouchEvent(*touches.front(), false);
}

void ZBSLevelView::touchesEnded(const tk::TouchSet&, const tk::Event&) {
    // activeTouch_ keeps its last value; touchActive_ alone tells updateDots() whether it still
    // counts.
    isDragging_ = false;
    touchActive_ = false;
}

void ZBSLevelView::touchesCancelled(const tk::TouchSet&, const tk::Event&) {
    isDragging_ = false;
    touchActive_ = false;
}

void ZBSLevelView::processTouchEvent(const tk::Touch& touch, bool isInitialTouch) {
    (void)isInitialTouch;
    checkForDotAtPoint(touch.locationInView(this));
}

void ZBSLevelView::checkForDotAtPoint(tk::Point point) {
    // No early exit: every dot under the finger pops together.
    auto snapshot = dots_;
    // The copy is needed because dotPopped() erases from dots_, which would invalidate this loop,
    // and it keeps each dot alive through its own pop. The dot gets the point in its own
    // coordinates.
    for (auto& dot : snapshot)
        if (under(*dot, point))
            dot->popWithAnimationForPoint(convertPointToView(point, dot.get()));
}

// --- pops ---

std::string ZBSLevelView::randomSoundName() {
    static const std::array<const char*, 4> names = {"pop2", "pop3", "pop4", "pop5"};
    // The remainder is 0 to 3, so it stays within the table; 2 picks "pop4".
    return names[tk::random32() % names.size()];
}

void ZBSLevelView::dotPopped(PopDot& dot) {
    // Dots are matched by address, and one that is no longer listed is simply not found.
    std::erase_if(dots_, [&dot](const auto& d) { return d.get() == &dot; });
    if (isPopSound_)
        QGSoundEngine::shared().playAudeioWithFilename(randomSoundName(), "caf");
    if (isVibrate_)
        QGSoundEngine::shared().vibrate();
    // Dots still due can appear in a finished level and be popped too; the
    // level ends only once, at the first time its list runs empty.
    if (dots_.empty() && !finished_) {
        finished_ = true;
        auto self = std::static_pointer_cast<ZBSLevelView>(shared_from_this());
        std::weak_ptr<ZBSLevelView> weak = self;
        tk::RunLoop::main().perform(self, 0.5, [weak] {
            if (auto v = weak.lock())
                v->nextLevel();
        });
    }
}
