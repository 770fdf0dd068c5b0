#include "games/RattleGameViewController.h"

#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"

void RattleGameViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    view()->setBackgroundColor(Constants::randomDarkColor());
    homeButton_ = std::make_shared<QGHomeButton>();
    homeButton_->setDelegate(std::dynamic_pointer_cast<QGHomeButtonDelegate>(shared_from_this()));
    view()->addSubview(homeButton_);
}

void RattleGameViewController::goHome() {
    QGSoundEngine::playSwishSound();
    if (auto* nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}

unsigned RattleGameViewController::supportedInterfaceOrientations() const {
    return tk::kInterfaceOrientationMaskPortrait;
}
