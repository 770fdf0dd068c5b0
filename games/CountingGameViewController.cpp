/*
 * Runs a counting game in which each level schedules its dots, moves them every frame and checks
 * taps against the next number due. Appearing reads the settings and starts level 1; nextLevel
 * resets the counters and addDots spreads the addDot calls over time. A right tap raises both
 * counters, and once the popped count equals the level, a background fade leads to the next
 * nextLevel. Pending dots and the display link are shared state that stop tears down when the
 * screen leaves or is destroyed.
 */
#include "games/CountingGameViewController.h"

#include <algorithm>
#include <limits>
#include <string>

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "audio/QGSoundEngine.h"
#include "audio/Sound.h"
#include "games/CountingDot.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/View.h"

namespace {

// The stored "COUNT_TO" value that viewWillAppear replaces with the largest 32-bit number.
constexpr int32_t kNoEnd = 101;
// Room kept around the home button: more than it grows when armed.
constexpr double kHomeButtonMargin = 12;

// Clamps before narrowing, so an oversized setting sticks at the limit instead of wrapping:
// 3000000000 reads as 2147483647.
int32_t countSetting(const char* key) {
    int64_t v = tk::UserDefaults::standard().integerForKey(key);
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

CountingGameViewController::~CountingGameViewController() {
    stop();
}

void CountingGameViewController::loadView() {
    auto root = std::make_shared<tk::View>(tk::Application::shared().screenBounds());
    root->setBackgroundColor(Constants::randomDarkColor());
    setView(root);

    // The old dots belong to the game view being replaced, so a reloaded view starts with none.
    dots_.clear();
    gameView_ = std::make_shared<tk::View>(root->frame());
    gameView_->setBackgroundColor(tk::Color::clear());
    root->addSubview(gameView_);

    homeButton_ = std::make_shared<QGHomeButton>();
    homeButton_->setDelegate(
        std::static_pointer_cast<CountingGameViewController>(shared_from_this()));
    // Added after the game view, so the button lies above the dots.
    root->addSubview(homeButton_);
}

void CountingGameViewController::viewDidLoad() {
    QuibboGamesGameViewController::viewDidLoad();
    gameView_->setFrame(view()->frame());
}

void CountingGameViewController::viewWillAppear(bool animated) {
    countingFrom_ = countSetting("COUNT_FROM");
    countBy_ = countSetting("COUNT_BY");
    countTo_ = countSetting("COUNT_TO");
    AnalyticsManager::trackScreen("Counting Game Screen");
    if (countTo_ == kNoEnd)
        countTo_ = std::numeric_limits<int32_t>::max();
    // In effect this turns 0 into 1: a step of 0 would give each dot of a level the same number.
    // Negative values pass, so from 10 by -2 counts 10, 8, 6.
    for (int32_t* v : {&countingFrom_, &countBy_, &countTo_})
        if (*v == 0 || *v == 1)
            *v = 1;
    // The spoken numbers come onto the device with the first one, which
    // is then there for the first right tap.
    Sound::fetchAhead(std::to_string(countingFrom_) + ".wav");
    level_ = 0;
    nextLevel();
    QuibboGamesGameViewController::viewWillAppear(animated);
}

void CountingGameViewController::viewDidDisappear(bool animated) {
    QuibboGamesGameViewController::viewDidDisappear(animated);
    // Off screen nothing of the game runs on: no frame callback, no dots
    // still due.
    stop();
}

void CountingGameViewController::stop() {
    if (displayLink_)
        displayLink_->invalidate();
    // An empty pointer lets addDot make a new link when the screen returns. The cancel below drops
    // the dots that addDots scheduled under this target.
    displayLink_.reset();
    tk::RunLoop::main().cancelPerforms(this);
}

bool CountingGameViewController::isFrameCallbackRunning() const {
    return displayLink_ && displayLink_->isValid();
}

int64_t CountingGameViewController::expectedNumber() const {
    // Widened before multiplying, as the product could overflow 32 bits. From 5 by 5, after two
    // right taps, this gives 5 + 2 * 5 = 15.
    return int64_t{countingFrom_} + int64_t{currentDotNumber_} * countBy_;
}

void CountingGameViewController::nextLevel() {
    currentDotNumber_ = 0;
    dotsPopped_ = 0;
    // The level grows until level times step reaches the end, then repeats. By 3 to 10, level 3
    // gives 9 < 10, so 4 follows; 12 holds it there, with 1, 4, 7, 10 when counting from 1. The
    // second test guards the increment against overflow, as with a negative step whose product
    // stays below a positive end.
    if (int64_t{level_} * countBy_ < countTo_ && level_ < std::numeric_limits<int32_t>::max())
        ++level_;
    addDots();
}

void CountingGameViewController::addDots() {
    auto self = std::static_pointer_cast<CountingGameViewController>(shared_from_this());
    std::weak_ptr<CountingGameViewController> weak = self;
    int k = 1;
    // Level 3 adds index 2 after 1/9 s, 1 after 2/9 s and 0 after 3/9 s. Later subviews lie above
    // earlier ones, so the first number to tap ends up on top.
    for (int32_t i = level_ - 1; i >= 0; --i, ++k) {
        tk::RunLoop::main().perform(self, k / 9.0, [weak, i] {
            if (auto s = weak.lock())
                s->addDot(i);
        });
    }
}

void CountingGameViewController::addDot(int32_t index) {
    // Numbers past the 32-bit range wrap, as the stored number does.
    auto number = static_cast<int32_t>(int64_t{countingFrom_} + int64_t{index} * countBy_);

    bool tablet = tk::Application::shared().idiom() == tk::UserInterfaceIdiom::Pad;
    uint32_t r = tk::random32();
    // Sides run from 120 to 499 points on a tablet and from 80 to 219 elsewhere.
    int32_t s = tablet ? static_cast<int32_t>(120 + r % 380) : static_cast<int32_t>(80 + r % 140);
    int32_t half = s / 2;

    tk::Rect frame = view()->frame();
    auto place = [half](double extent) {
        // The lower limit keeps the modulo from dividing by zero. The centre is then held half a
        // side from both ends: an extent of 320 with half = 50 allows 50 to 270.
        auto e = static_cast<uint32_t>(std::clamp(extent, 1.0, 4.0e9));
        auto c = static_cast<int64_t>(tk::random32() % e);
        if (c < half)
            c = half;
        else if (c > int64_t{e} - half)
            c = int64_t{e} - half;
        return static_cast<double>(c);
    };
    double x = place(frame.width());
    double y = place(frame.height());
    // A dot under the home button could only be tapped through it, and a
    // second tap there leaves the game: it moves the shorter way clear of
    // the button, grown as it is when armed.
    const tk::Rect button =
        QGHomeButton::restingFrame().insetBy(-kHomeButtonMargin, -kHomeButtonMargin);
    if (tk::Rect(x - half, y - half, s, s).intersects(button)) {
        // If the button area ends at 92 both ways, a centre of (70, 110) with half = 50 gives
        // right = 72 and down = 32, so y becomes 142 and the dot's top edge sits at 92.
        double right = button.maxX() + half - x, down = button.maxY() + half - y;
        (right <= down ? x : y) += std::min(right, down);
    }

    auto dot = CountingDot::create({x, y}, s, std::to_string(number), frame);
    dot->setNumber(number);
    dot->setDelegate(std::static_pointer_cast<CountingGameViewController>(shared_from_this()));
    gameView_->addSubview(dot);
    dots_.push_back(dot);

    // The first dot starts the link that later ones share. Its callback holds the screen weakly
    // and ends the link once the screen is gone.
    if (!displayLink_) {
        std::weak_ptr<CountingGameViewController> weak =
            std::static_pointer_cast<CountingGameViewController>(shared_from_this());
        displayLink_ = tk::RunLoop::main().addDisplayLink([weak](tk::DisplayLink& link) {
            if (auto self = weak.lock())
                self->updateDots(link);
            else
                link.invalidate();
        });
    }
}

void CountingGameViewController::updateDots(tk::DisplayLink& link) {
    // Walking a copy means a change to dots_ during the walk cannot invalidate the iterators.
    // Clearing it afterwards keeps popped dots from being held alive.
    snapshot_.assign(dots_.begin(), dots_.end());
    for (auto& dot : snapshot_)
        dot->animateBall(link.duration());
    snapshot_.clear();
}

void CountingGameViewController::dotTapped(CountingDot& dot) {
    if (dot.number() == expectedNumber()) {
        // Off the list, a popped dot stops drifting. The reference stays valid for the calls below
        // because the tap handler holds the dot while it runs.
        std::erase_if(dots_, [&dot](const auto& d) { return d.get() == &dot; });
        dot.rightDot();
        ++currentDotNumber_;
        ++dotsPopped_;
    } else {
        QGSoundEngine::shared().playAudeioWithFilename("error-2", "wav");
        dot.wrongDot();
    }
    if (dotsPopped_ == level_)
        levelCompleteAnimation();
}

void CountingGameViewController::levelCompleteAnimation() {
    std::weak_ptr<CountingGameViewController> weak =
        std::static_pointer_cast<CountingGameViewController>(shared_from_this());
    tk::View::animate(
        0.5, 0.3, tk::kAnimationOptionAllowUserInteraction,
        [&] { view()->setBackgroundColor(Constants::randomColor()); },
        [weak](bool) {
            // stop does not cancel this animation, so the window test is what keeps a new level
            // from starting once the screen has left.
            if (auto self = weak.lock(); self && self->view()->window())
                self->nextLevel();
        });
}
