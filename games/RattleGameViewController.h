#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/QGHomeButtonDelegate.h"
#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/ViewController.h"

namespace tk {
class Accelerometer;
class Touch;
class View;
}  // namespace tk

class QGHomeButton;

// The Confetti game: free play without levels. Touches throw sprays of
// particles, drags leave trails in each finger's colour and a shake bursts
// confetti over the screen. Every particle is a plain view that pops in,
// drifts, shrinks and fades within about three seconds.
class RattleGameViewController : public tk::ViewController, public QGHomeButtonDelegate {
  public:
    static constexpr size_t maxParticles = 500;
    static constexpr double particleMinSize = 12;
    static constexpr double particleMaxSize = 32;

    RattleGameViewController();
    ~RattleGameViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void touchesBegan(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesMoved(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesEnded(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesCancelled(const tk::TouchSet& touches, const tk::Event& event) override;

    void goHome() override;
    unsigned supportedInterfaceOrientations() const override;

    void setupBackground();
    void setupHomeButton();
    void startShakeDetection();
    void burstConfetti();
    void createParticle(const tk::Color& color, tk::Point point);
    void animateParticle(const std::shared_ptr<tk::View>& particle, tk::Point start);
    // Fades out the oldest particles beyond maxParticles.
    void trimParticles();

    const std::vector<std::shared_ptr<tk::View>>& particles() const { return particles_; }
    size_t activeTouchCount() const { return activeTouchColors_.size(); }

  private:
    void forgetTouches(const tk::TouchSet& touches);

    tk::Accelerometer& motionManager_;
    std::shared_ptr<QGHomeButton> homeButton_;
    std::vector<std::shared_ptr<tk::View>> particles_;
    std::map<std::shared_ptr<tk::Touch>, tk::Color> activeTouchColors_;
};
