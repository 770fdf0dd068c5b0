/*
 * Gives the home screen a random background colour and a full-size background view, hides the
 * navigation bar and keeps to portrait. Calling create() loads the view, which leads through
 * viewDidLoad() to setupBackground(). The bar is hidden later, each time the screen is about to
 * appear.
 */
#include "app/QGHomeViewController.h"

#include "app/Constants.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"

std::shared_ptr<QGHomeViewController> QGHomeViewController::create() {
    auto home = std::make_shared<QGHomeViewController>();
    home->view()->setBackgroundColor(home->backgroundColor_);
    return home;
}

// Chosen at construction because create() reads it straight afterwards to paint the view.
QGHomeViewController::QGHomeViewController() : backgroundColor_(Constants::randomColor()) {}

void QGHomeViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    setupBackground();
    // Background music: MusicManager::shared().playMusicIfNeededInController(*this).
    // Play reminders: NotificationManager::shared().setupNotifications().
}

void QGHomeViewController::setupBackground() {
    backgroundView_ = std::make_shared<tk::View>(view()->frame());
    view()->addSubview(backgroundView_);
    primaryColor_ = Constants::randomLightColor();
    addPlayButton();
    // The announcement view (QGAnnouncementView with the view's frame) goes on top here.
}

void QGHomeViewController::addPlayButton() {}

void QGHomeViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    // Outside a navigation stack there is no bar to hide.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void QGHomeViewController::playGame() {}

void QGHomeViewController::menuButtonAction() {}

unsigned QGHomeViewController::supportedInterfaceOrientations() const {
    return tk::kInterfaceOrientationMaskPortrait;
}

bool QGHomeViewController::shouldAutorotateToInterfaceOrientation(
    tk::InterfaceOrientation orientation) const {
    // Both portrait directions pass here; landscape is refused.
    return orientation == tk::InterfaceOrientation::Portrait ||
           orientation == tk::InterfaceOrientation::PortraitUpsideDown;
}
