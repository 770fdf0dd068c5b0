/*
 * Runs one round of dragging dots into a hole. create() adds the hole, schedules the dots and
 * starts a one-second check; each dot reports back through playSound() and doneMoving(), which
 * removes it. When only the hole is left, nextLevel() fades it and finish() tells the delegate.
 * The child views are themselves the record of what remains, so adding another kind of subview
 * would change when a level ends.
 */
#include "games/CollectorLevelView.h"

#include <array>

#include "app/Constants.h"
#include "app/DotSetting.h"
#include "audio/QGSoundEngine.h"
#include "games/CollectorDot.h"
#include "games/Hole.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"

// addDots() and the weak pointer need the view to be owned by a shared_ptr already, so the setup
// is done here and not in the constructor.
std::shared_ptr<CollectorLevelView> CollectorLevelView::create(tk::Rect frame, int32_t level) {
    auto view = std::make_shared<CollectorLevelView>(frame);
    view->setAlpha(0);
    view->setBackgroundColor(Constants::randomColor());
    view->currentLevel_ = level;

    view->addDots();

    std::weak_ptr<CollectorLevelView> weak = view;
    view->timer_ = tk::RunLoop::main().scheduleTimer(1.0, true, [weak](tk::Timer& t) {
        if (auto v = weak.lock())
            v->testLevel();
        else
            t.invalidate();
    });

    tk::View::animate(0.5, 0, tk::kAnimationOptionAllowUserInteraction, [&] { view->setAlpha(1); });
    return view;
}

CollectorLevelView::~CollectorLevelView() {
    stopTimers();
}

void CollectorLevelView::addDots() {
    // The hole must exist before any dot, because createDot() hands it to the dot and places the
    // dot beneath it.
    createHole();
    auto self = std::static_pointer_cast<CollectorLevelView>(shared_from_this());
    std::weak_ptr<CollectorLevelView> weak = self;
    for (int32_t i = 0; i < currentLevel_; ++i) {
        tk::RunLoop::main().perform(self, i / 6.0, [weak] {
            if (auto v = weak.lock())
                v->createDot();
        });
    }
}

void CollectorLevelView::createHole() {
    // The hole takes the same size setting as the dots.
    double s = kDotSize.read();
    hole_ = Hole::create(tk::Rect(0, 0, s, s), frame());
    hole_->setTransform(hole_->transform().scaled(0.01, 0.01));
    addSubview(hole_);
    tk::View::animate(0.5, 0, tk::kAnimationOptionAllowUserInteraction,
                      [&] { hole_->setTransform(tk::AffineTransform::identity()); });
}

void CollectorLevelView::createDot() {
    double s = kDotSize.read();
    // The whole level serves both as the area for dragging and as the area for drifting.
    auto dot = CollectorDot::create(tk::Rect(0, 0, s, s), frame(), frame());
    dot->setDelegate(std::static_pointer_cast<CollectorLevelView>(shared_from_this()));
    dot->setHole(hole_);
    // Inserting below the hole lets drifting dots pass under it.
    insertSubviewBelow(dot, hole_.get());
}

void CollectorLevelView::playSound() {
    static const std::array<const char*, 11> names = {"a", "b", "c", "d", "e", "f",
                                                      "g", "h", "i", "j", "k"};
    // The settings are read at each drop, so a change takes effect in a level already under way.
    auto& defaults = tk::UserDefaults::standard();
    if (defaults.boolForKey("dotSound"))
        QGSoundEngine::shared().playAudeioWithFilename(names[tk::random32() % names.size()], "mp3");
    if (defaults.boolForKey("dotPopVibrate"))
        QGSoundEngine::shared().vibrate();
}

void CollectorLevelView::doneMoving(CollectorDot& dot) {
    // Collected once: a dot that already left counts no more.
    if (dot.superview() != this)
        return;
    dot.removeFromSuperview();
    if (auto d = delegate_.lock())
        d->dotCollected();

    // The hole is a subview too, so a count of 1 means the last dot on screen has just been
    // removed.
    if (subviews().size() == 1 && hole_) {
        auto hole = hole_;
        tk::View::animate(0.5, 0, tk::kAnimationOptionAllowUserInteraction, [&] {
            hole->setTransform(hole->transform().scaled(0.01, 0.01));
            hole->setAlpha(0);
        });
        nextLevel();
    }
}

void CollectorLevelView::nextLevel() {
    std::weak_ptr<CollectorLevelView> weak =
        std::static_pointer_cast<CollectorLevelView>(shared_from_this());
    // Every child's fade ends in finish(), which lets only the first through. With no children
    // there would be no completion and so no call from here.
    auto children = subviews();
    for (auto& child : children) {
        tk::View::animate(
            0.5, 0, tk::kAnimationOptionAllowUserInteraction, [&] { child->setAlpha(0); },
            [weak](bool) {
                if (auto v = weak.lock())
                    v->finish();
            });
    }
}

void CollectorLevelView::testLevel() {
    // Any child, the hole included, keeps the level going, and the timer asks again a second
    // later.
    if (!subviews().empty())
        return;
    if (timer_)
        timer_->invalidate();
    finish();
}

void CollectorLevelView::finish() {
    if (finished_)
        return;
    // Set before the delegate is called, so a call that comes back here during next() is ignored.
    finished_ = true;
    if (auto d = delegate_.lock())
        d->next();
}

void CollectorLevelView::stopTimers() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    // Dots not yet created are dropped along with the timer. This also runs from the destructor,
    // where shared_from_this() would throw, so it works with the plain pointer.
    tk::RunLoop::main().cancelPerforms(this);
}

bool CollectorLevelView::isTimerRunning() const {
    return timer_ && timer_->isValid();
}

void CollectorLevelView::willMoveToWindow(tk::Window* newWindow) {
    tk::View::willMoveToWindow(newWindow);
    if (!newWindow)
        stopTimers();
}
