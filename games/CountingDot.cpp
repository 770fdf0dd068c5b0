/*
 * Builds a numbered disc that fades in, drifts and reacts to taps. The tap recognizer made in
 * create leads to dotTouched, which hands the dot to its delegate; the delegate judges the tap and
 * answers with rightDot or wrongDot. There is no timer in here: the owner calls animateBall once a
 * frame, and that moves the dot by the velocity dotChanged last drew. Both answers animate the
 * view's transform, so starting one can cut the other short.
 */
#include "games/CountingDot.h"

#include <cmath>

#include "app/Constants.h"
#include "app/DotSetting.h"
#include "audio/QGSoundEngine.h"
#include "classic/DotDrift.h"
#include "games/CountingDotDelegate.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Font.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/TapGestureRecognizer.h"

std::shared_ptr<CountingDot> CountingDot::create(tk::Point point, int32_t size,
                                                 const std::string& letter, tk::Rect bounds) {
    double w = size, h = size;
    auto dot = std::make_shared<CountingDot>(tk::Rect(0, 0, w, h));
    dot->dotLetter_ = letter;
    dot->setOpaque(false);
    dot->setAlpha(0);
    dot->color_ = Constants::randomColor();

    // Two thirds of the side keeps the label's corners inside a borderless disc: a side of 150
    // gives a 100-point label whose half diagonal, 70.7, is under the radius of 75.
    auto label = std::make_shared<tk::Label>(tk::Rect(0, 0, w / 1.5, h / 1.5));
    label->setCenter({w / 2, h / 2});
    label->setText(letter);
    label->setFont(tk::Font::boldSystemFont(0.55 * w));
    label->setTextColor(tk::Color::white());
    label->setBackgroundColor(tk::Color::clear());
    label->setTextAlignment(tk::TextAlignment::Center);
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    // Far enough for the longest number, eleven characters, to fit whole.
    label->setMinimumScaleFactor(0.1);
    tk::Layer& text = label->layer();
    text.setShadowColor(tk::Color::black());
    text.setShadowRadius(10);
    text.setShadowOpacity(0.3);
    text.setShadowOffset({0, 0});
    text.setShouldRasterize(true);
    text.setMasksToBounds(false);
    dot->addSubview(label);
    dot->label_ = label;

    tk::Layer& layer = dot->layer();
    layer.setShadowColor(tk::Color::black());
    layer.setShadowRadius(8);
    layer.setShadowOpacity(0.5);
    layer.setShadowOffset({0, 0});
    layer.setShouldRasterize(true);
    layer.setMasksToBounds(false);

    // The dot owns its recognizer, so a strong pointer in the handler would form a cycle and the
    // dot would never be freed.
    std::weak_ptr<CountingDot> weak = dot;
    dot->addGestureRecognizer(tk::TapGestureRecognizer::create([weak](tk::GestureRecognizer&) {
        if (auto d = weak.lock())
            d->dotTouched();
    }));
    dot->setCenter(point);
    tk::View::animate(0.3, 0, tk::kAnimationOptionAllowUserInteraction, [&] { dot->setAlpha(1); });

    dot->boundsSize_ = bounds;
    dot->dotChanged();
    return dot;
}

void CountingDot::drawRect(tk::GraphicsContext& context, const tk::Rect& rect) {
    context.clearRect(rect);
    bool border = tk::UserDefaults::standard().boolForKey("dotBorder");
    // The stroke is centred on the oval's edge, so half of it falls outside. Insetting by the full
    // width keeps it in view: a 200-point dot gets b = 10 and a ring from 5 to 15 points in.
    double b = border ? std::trunc(bounds().width() / 20) : 0;
    tk::Rect oval = rect.insetBy(b, b);
    context.setFillColor(color_);
    context.fillEllipseInRect(oval);
    if (border) {
        context.setStrokeColor(tk::Color::white());
        context.setLineWidth(b);
        context.strokeEllipseInRect(oval);
    }
}

void CountingDot::dotChanged() {
    // A speed below 1 (negative ones included) leaves the dot still.
    auto s = static_cast<uint32_t>(std::trunc(kDotSpeed.read()));
    if (s == 0) {
        ballMovement_ = {0, 0};
        return;
    }
    // Shifts a draw of 1 to s so that it lies around zero. With s = 10, half is 5, each axis gets
    // -4 to 5, and the division leaves -0.04 to 0.05.
    double half = s / 2.0;
    ballMovement_.x = (static_cast<double>(tk::random32() % s) + 1 - half) / 100;
    ballMovement_.y = (static_cast<double>(tk::random32() % s) + 1 - half) / 100;
    setNeedsDisplay();
}

// The factor 50 makes the movement a distance per 1/50 s, so the speed does not depend on the
// frame rate: 0.05 comes to 2.5 points a second.
void CountingDot::animateBall(double interval) {
    tk::Point step = ballMovement_ * (50 * interval);
    setCenter(driftStep(center(), frame().size, boundsSize_.size, step, ballMovement_));
}

void CountingDot::dotTouched() {
    if (auto d = delegate_.lock())
        d->dotTapped(*this);
}

// The dot's text doubles as the name of its sound, so dot 7 plays 7.wav.
void CountingDot::rightDot() {
    removeDot();
    QGSoundEngine::shared().playAudeioWithFilename(dotLetter_, "wav");
    if (tk::UserDefaults::standard().boolForKey("dotPopVibrate"))
        QGSoundEngine::shared().vibrate();
}

// The pop lasts 0.5 s and the dot leaves its parent 2 s later, staying an invisible subview in
// between. The callbacks hold it weakly and do nothing if it is already gone.
void CountingDot::removeDot() {
    std::weak_ptr<CountingDot> weak = std::static_pointer_cast<CountingDot>(shared_from_this());
    tk::View::animate(
        0.5, 0, tk::kAnimationOptionAllowUserInteraction,
        [&] {
            setAlpha(0);
            setTransform(transform().scaled(2, 2));
        },
        [weak](bool) {
            tk::RunLoop::main().perform(weak, 2.0, [weak] {
                if (auto d = weak.lock())
                    d->removeFromSuperview();
            });
        });
}

void CountingDot::wrongDot() {
    // Clears an offset left by an earlier shake that was cut off, so this one starts from rest.
    setTransform(tk::AffineTransform::identity());
    std::weak_ptr<CountingDot> weak = std::static_pointer_cast<CountingDot>(shared_from_this());
    // Each step starts the next only when it ran to its end: a step cut off
    // (by a right tap's growth, or a new shake) leaves the dot to what cut it.
    tk::View::animate(
        0.05, 0, tk::kAnimationOptionAllowUserInteraction,
        [&] { setTransform(tk::AffineTransform::makeTranslation(-5, 0)); },
        [weak](bool finished) {
            auto d = weak.lock();
            if (!d || !finished)
                return;
            tk::View::animate(
                0.1, 0,
                tk::kAnimationOptionAllowUserInteraction | tk::kAnimationOptionRepeat |
                    tk::kAnimationOptionAutoreverse,
                [&] {
                    // One and a half there-and-back runs go from -5 to 5, back, and to 5 again.
                    // They end on the value set below, so the last step returns from there without
                    // a jump.
                    tk::View::setAnimationRepeatCount(1.5);
                    d->setTransform(tk::AffineTransform::makeTranslation(5, 0));
                },
                [weak](bool finished) {
                    if (auto back = weak.lock(); back && finished)
                        tk::View::animate(
                            0.05, [&] { back->setTransform(tk::AffineTransform::identity()); });
                });
        });
}
