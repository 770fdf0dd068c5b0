/*
 * A two-step button: activate() arms it, enlarges it and attaches the recognizer that leads to
 * goHome(), and deactivate() undoes all of that. The flag active_ keeps the arming tap from
 * starting twice. The timed deactivate() waits on the main run loop, so goHome() and the
 * destructor both withdraw it.
 */
#include "app/QGHomeButton.h"

#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/TapGestureRecognizer.h"

QGHomeButton::QGHomeButton(tk::Rect) : tk::Button(restingFrame()) {
    setAlpha(0.2);
    setBackgroundColor(tk::Color::clear());
    activateGesture_ =
        tk::TapGestureRecognizer::create([this](tk::GestureRecognizer&) { activate(); });
    addGestureRecognizer(activateGesture_);
    imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    setContentMode(tk::ContentMode::ScaleAspectFit);
    setBackgroundImage(tk::Image::named("assets/buttons/btn-small"), tk::kControlStateNormal);
    setImage(tk::Image::named("assets/icon-back-arrow"), tk::kControlStateNormal);
    setImageEdgeInsets({12, 15, 18, 15});
    // Made here but attached only in activate(), so an idle button has no recognizer that can go
    // home.
    goHomeGesture_ = tk::TapGestureRecognizer::create([this](tk::GestureRecognizer&) { goHome(); });
}

QGHomeButton::~QGHomeButton() {
    tk::RunLoop::main().cancelPerforms(static_cast<tk::View*>(this));
}

bool QGHomeButton::gestureRecognizerShouldBegin(tk::GestureRecognizer& recognizer) {
    // While armed, a tap belongs to the way home only and never re-arms.
    if (&recognizer == activateGesture_.get())
        return !active_;
    return tk::Button::gestureRecognizerShouldBegin(recognizer);
}

void QGHomeButton::activate() {
    active_ = true;
    QGSoundEngine::shared().playAudeioWithFilename("home1", "wav");
    // The run loop drops the call if the button is gone by then.
    tk::RunLoop::main().perform(weak_from_this(), 3.0, [this] { deactivate(); });
    addGestureRecognizer(goHomeGesture_);
    // From the identity transform, 60 by 64 becomes 78 by 83.2.
    auto grown = transform().scaled(1.3, 1.3);
    tk::View::animate(0.2, 0, tk::kAnimationOptionNone, [this, grown] {
        setAlpha(1);
        setTransform(grown);
    });
}

void QGHomeButton::deactivate() {
    active_ = false;
    removeGestureRecognizer(goHomeGesture_.get());
    tk::View::animate(0.5, [this] {
        setAlpha(0.2);
        setTransform(tk::AffineTransform::identity());
    });
}

void QGHomeButton::goHome() {
    QGSoundEngine::shared().playAudeioWithFilename("home2", "wav");
    // Otherwise the deactivate() queued by activate() could still run while the delegate is
    // leaving the screen.
    tk::RunLoop::main().cancelPerforms(static_cast<tk::View*>(this));
    // The delegate is held weakly; if its screen is gone, the tap only makes its sound.
    if (auto d = delegate())
        d->goHome();
}
