#include "games/GameViewController.h"

#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "toolkit/ui/View.h"

void GameViewController::viewDidLoad() {
    QuibboGamesGameViewController::viewDidLoad();
    view()->setBackgroundColor(Constants::randomDarkColor());
    homeButton_ = std::make_shared<QGHomeButton>();
    homeButton_->setDelegate(std::dynamic_pointer_cast<QGHomeButtonDelegate>(shared_from_this()));
    view()->addSubview(homeButton_);
}
