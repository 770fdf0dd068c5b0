/*
 * Runs a free-play screen on which touches and shakes throw coloured particles. Touch handlers and
 * the accelerometer callback both end in createParticle, which adds a view, records it in
 * particles_ and starts its animations; trimParticles then holds the list to its cap. A particle
 * leaves the list in one of two ways, when its drift ends or when it is trimmed, and whichever
 * comes first takes over the removal of the view. Callbacks that outlive a call hold weak
 * pointers, and creating those needs a controller already owned by a shared_ptr.
 */
#include "games/RattleGameViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/ImpactFeedbackGenerator.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/View.h"

namespace {

// Uniform over [lo, hi]; a range that a small view turns round gives its
// midpoint.
double randomBetween(double lo, double hi) {
    // This happens when a margin on both sides is wider than the view: a width of 180 with margins
    // of 100 asks for 100 to 80 and gets 90, the middle of the view.
    if (lo > hi)
        return (lo + hi) / 2;
    return tk::randomDouble(lo, hi);
}

}  // namespace

RattleGameViewController::RattleGameViewController() : motionManager_(tk::Accelerometer::shared()) {
    setAnimatesWholeScreen(true);
}

RattleGameViewController::~RattleGameViewController() {
    // The accelerometer is a shared object that outlives this controller, so its updates are
    // stopped here as well as on leaving the screen.
    motionManager_.stopUpdates();
    for (auto& p : particles_)
        p->removeFromSuperview();
    particles_.clear();
}

void RattleGameViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    // The background is set up before the home button, and the gradient goes in at index 0, so it
    // lies beneath what is added later.
    setupBackground();
    setupHomeButton();
    view()->setMultipleTouchEnabled(true);
    startShakeDetection();
}

void RattleGameViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    AnalyticsManager::trackScreen("Conffetti Game Screen");
}

void RattleGameViewController::viewWillDisappear(bool animated) {
    tk::ViewController::viewWillDisappear(animated);
    motionManager_.stopUpdates();
}

void RattleGameViewController::setupBackground() {
    tk::Color base = Constants::randomDarkColor();
    view()->setBackgroundColor(base);
    auto gradient = std::make_shared<tk::GradientLayer>();
    gradient->setFrame(view()->bounds());
    // The gradient starts in the background's own colour and ends in black at 30 percent, through
    // which the background still shows, so that end is a darker shade of the same colour.
    gradient->setColors({base, tk::Color::black().withAlpha(0.3)});
    gradient->setLocations({0, 1});
    view()->layer().insertSublayer(gradient, 0);
}

void RattleGameViewController::setupHomeButton() {
    homeButton_ = std::make_shared<QGHomeButton>(tk::Rect(20, 20, 60, 64));
    homeButton_->setDelegate(
        std::static_pointer_cast<RattleGameViewController>(shared_from_this()));
    view()->addSubview(homeButton_);
}

void RattleGameViewController::startShakeDetection() {
    // On a device without an accelerometer the game goes on with touches alone.
    if (!motionManager_.isAvailable())
        return;
    std::weak_ptr<RattleGameViewController> weak =
        std::static_pointer_cast<RattleGameViewController>(shared_from_this());
    motionManager_.startUpdates(0.1, [weak](double x, double y, double z) {
        auto self = weak.lock();
        // The length of the vector is compared, so the direction of the shake does not matter. A
        // reading of (1, 1, 1) has length 1.73 and does nothing; (1.5, 1.5, 0) has 2.12 and
        // bursts. No pause is kept between bursts: a further reading above 2 gives a further
        // burst.
        if (self && std::sqrt(x * x + y * y + z * z) > 2)
            self->burstConfetti();
    });
}

void RattleGameViewController::burstConfetti() {
    tk::Rect b = view()->bounds();
    uint32_t n = 8 + tk::randomBelow(8);
    for (uint32_t i = 0; i < n; ++i) {
        // The margins keep the starting points away from the edges: in a view of 390 by 844, x
        // falls between 100 and 290 and y between 150 and 744.
        double x = randomBetween(100, b.width() - 100);
        double y = randomBetween(150, b.height() - 100);
        createParticle(Constants::randomColor(), {x, y});
        trimParticles();
    }
    tk::ImpactFeedbackGenerator(tk::ImpactFeedbackStyle::Medium).impactOccurred();
    QGSoundEngine::shared().playAudeioWithFilename("swish", "wav");
}

void RattleGameViewController::createParticle(const tk::Color& color, tk::Point point) {
    double s = tk::randomDouble(particleMinSize, particleMaxSize);
    auto particle = std::make_shared<tk::View>(tk::Rect(point.x - s / 2, point.y - s / 2, s, s));
    // The point is the particle's centre. About half of the particles are discs, with a radius of
    // half their side; the others are squares with slightly rounded corners.
    particle->layer().setCornerRadius(tk::randomBelow(2) == 0 ? s / 2 : 2);
    particle->setBackgroundColor(color);
    particle->setAlpha(0);
    // Particles take no touches, so a finger that lands on one still reaches the controller's own
    // handlers.
    particle->setUserInteractionEnabled(false);
    view()->addSubview(particle);
    // The particle must be in the list before its animations start: the drift's completion looks
    // for it there and leaves a view it cannot find in place.
    particles_.push_back(particle);
    animateParticle(particle, point);
}

void RattleGameViewController::animateParticle(const std::shared_ptr<tk::View>& particle,
                                               tk::Point start) {
    tk::Rect b = view()->bounds();
    const double e = particleMaxSize;
    double theta = tk::randomDouble(0, 2 * std::numbers::pi);
    double d = tk::randomDouble(50, 150);
    // The target lies 50 to 150 points away in a random direction, then is clamped into the view.
    // In a width of 390, a start at x = 380 moving 100 to the right aims for 480 and stops at 358.
    // The upper limit for y is 100 because a particle of the largest size, 32, centred there
    // reaches up to 84, the bottom edge of the home button's frame.
    double tx = std::max(std::min(start.x + d * std::cos(theta), b.width() - e), e);
    double ty = std::max(std::min(start.y + d * std::sin(theta), b.height() - e), 100.0);

    // The completions run after this function has returned, so they hold weak copies. The change
    // blocks capture locals by reference, which relies on animate running them before it returns.
    std::weak_ptr<tk::View> weakParticle = particle;
    // A later animation of a property replaces the running one, so the fade
    // and shrink of the drift follow the pop-in instead of cutting it off;
    // the drift's move starts 0.1 s in and ends with them, 3.1 s in.
    tk::View::animate(
        0.2, 0, tk::kAnimationOptionNone,
        [&] {
            particle->setAlpha(1);
            particle->setTransform(tk::AffineTransform::makeScale(1.2, 1.2));
        },
        // Cut off (a trimmed particle's quicker fade), it leaves the
        // particle to what cut it.
        [weakParticle](bool finished) {
            if (auto p = weakParticle.lock(); p && finished)
                tk::View::animate(2.9, 0, tk::kAnimationOptionCurveEaseOut, [&] {
                    p->setAlpha(0);
                    p->setTransform(tk::AffineTransform::makeScale(0.5, 0.5));
                });
        });

    std::weak_ptr<RattleGameViewController> weak =
        std::static_pointer_cast<RattleGameViewController>(shared_from_this());
    tk::View::animate(
        3.0, 0.1, tk::kAnimationOptionCurveEaseOut,
        [&] {
            particle->setCenter({tx, ty});
        },
        [weak, weakParticle](bool) {
            auto self = weak.lock();
            auto p = weakParticle.lock();
            if (!self || !p)
                return;
            // A particle already trimmed is on its own way out.
            auto it = std::find(self->particles_.begin(), self->particles_.end(), p);
            if (it == self->particles_.end())
                return;
            self->particles_.erase(it);
            p->removeFromSuperview();
        });
}

void RattleGameViewController::trimParticles() {
    while (particles_.size() > maxParticles) {
        auto oldest = particles_.front();
        // Particles are appended, so the front is the oldest. Taking it off the list before the
        // fade lets the loop advance and tells the drift's completion to leave the view alone; the
        // fade's completion then removes it.
        particles_.erase(particles_.begin());
        std::weak_ptr<tk::View> weak = oldest;
        tk::View::animate(
            0.3, [&] { oldest->setAlpha(0); },
            [weak](bool) {
                if (auto p = weak.lock())
                    p->removeFromSuperview();
            });
    }
}

// --- touches ---

void RattleGameViewController::touchesBegan(const tk::TouchSet& touches, const tk::Event&) {
    for (const auto& touch : touches) {
        tk::Color color = Constants::randomColor();
        // The colour is kept per touch so that the trail drawn by touchesMoved matches the spray
        // that began it.
        activeTouchColors_[touch] = color;
        tk::Point p = touch->locationInView(view().get());
        uint32_t n = 3 + tk::randomBelow(6);
        for (uint32_t i = 0; i < n; ++i)
            createParticle(color, p);
        trimParticles();
    }
    // The count is that of the touches in this call, so a finger that lands in a call of its own
    // gives "confirm" even while others are down.
    QGSoundEngine::shared().playAudeioWithFilename(touches.size() < 2 ? "confirm" : "swish", "wav");
}

void RattleGameViewController::touchesMoved(const tk::TouchSet& touches, const tk::Event&) {
    for (const auto& touch : touches) {
        auto found = activeTouchColors_.find(touch);
        // A touch whose start was not recorded here has no colour and leaves no trail.
        if (found == activeTouchColors_.end())
            continue;
        tk::Color color = found->second;
        tk::Point p = touch->locationInView(view().get());
        uint32_t n = 1 + tk::randomBelow(3);
        for (uint32_t i = 0; i < n; ++i)
            createParticle(color, p);
        trimParticles();
    }
}

void RattleGameViewController::touchesEnded(const tk::TouchSet& touches, const tk::Event&) {
    forgetTouches(touches);
}

void RattleGameViewController::touchesCancelled(const tk::TouchSet& touches, const tk::Event&) {
    forgetTouches(touches);
}

// Ended and cancelled touches both come here. The map's keys are shared pointers, so an entry left
// behind would keep its touch object alive; erasing a touch that is not in the map does nothing.
void RattleGameViewController::forgetTouches(const tk::TouchSet& touches) {
    for (const auto& touch : touches)
        activeTouchColors_.erase(touch);
}

void RattleGameViewController::goHome() {
    QGSoundEngine::playSwishSound();
    if (auto* nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}

unsigned RattleGameViewController::supportedInterfaceOrientations() const {
    return tk::kInterfaceOrientationMaskPortrait;
}
