/*
 * Assembles the home screen in layers and connects its two buttons to the rest of the app. Loading
 * the view adds the dot background, the play button and the announcement view, from back to front;
 * the menu button joins when the screen first appears. The play button pushes the game picker,
 * while the menu button puts up a parent gate whose action presents the menu. The dots take the
 * current settings on each appearance and after a presented controller is dismissed.
 */
#include "app/home/QGHomeViewController.h"

#include <algorithm>
#include <cmath>

#include "Shared/MenuViewController.h"
#include "Shared/NotificationManager.h"
#include "Shared/QGAnnouncementView.h"
#include "Shared/QGParentGate.h"
#include "app/Constants.h"
#include "app/home/MenuBackground.h"
#include "app/home/QGPlayButton.h"
#include "audio/MusicManager.h"
#include "audio/QGSoundEngine.h"
#include "games/GamePickerViewController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"

std::shared_ptr<QGHomeViewController> QGHomeViewController::create() {
    auto home = std::make_shared<QGHomeViewController>();
    // The first view() call runs viewDidLoad(), and addPlayButton() needs shared_from_this()
    // there. The object must therefore already belong to a shared_ptr, which is why loading
    // happens here and not in the constructor.
    home->view()->setBackgroundColor(home->backgroundColor_);
    return home;
}

// Its background is a Classic level, moving as a game's does.
QGHomeViewController::QGHomeViewController() : backgroundColor_(Constants::randomColor()) {
    setAnimatesWholeScreen(true);
}

void QGHomeViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    setupBackground();
    MusicManager::shared().playMusicIfNeededInController(*this);
    NotificationManager::shared().setupNotifications();
}

void QGHomeViewController::setupBackground() {
    backgroundView_ = std::make_shared<tk::View>(view()->frame());
    view()->addSubview(backgroundView_);

    auto background = std::make_shared<MenuBackground>(view()->frame());
    // Must be set before addPlayButton(), which passes it to the button.
    primaryColor_ = Constants::randomLightColor();
    backgroundView_->addSubview(background);
    // Kept weakly: the background view owns it as a subview.
    menuBackground_ = background;

    addPlayButton();
    announcementView_ = QGAnnouncementView::create(view()->frame());
    view()->addSubview(announcementView_);
}

void QGHomeViewController::addPlayButton() {
    const tk::Rect frame = view()->frame();
    // A quarter of the shorter side, cut to a whole number. For a 375 by 667 view the candidates
    // are 166 and 93, so the button is 93 square.
    double side = std::min(std::trunc(frame.height() * 0.25), std::trunc(frame.width() * 0.25));
    playButton_ = std::make_shared<QGPlayButton>(tk::Rect(0, 0, side, side), primaryColor_);
    playButton_->addTarget(std::dynamic_pointer_cast<QGHomeViewController>(shared_from_this()),
                           &QGHomeViewController::playGame, tk::kControlEventTouchUpInside);
    // Uses the bounds, since a subview's centre is measured in its parent's own coordinates.
    playButton_->setCenter(view()->bounds().center());
    view()->addSubview(playButton_);
}

void QGHomeViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    refreshBackground();
    auto button = menuButton();
    auto self = std::dynamic_pointer_cast<QGHomeViewController>(shared_from_this());
    // Appearing again must not stack up a second action.
    button->removeTarget(this, tk::kControlEventTouchUpInside);
    button->addTarget(self, &QGHomeViewController::menuButtonAction,
                      tk::kControlEventTouchUpInside);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void QGHomeViewController::didDismissPresentedViewController() {
    refreshBackground();
}

void QGHomeViewController::refreshBackground() {
    if (auto background = menuBackground())
        background->setNeedsDisplay();
}

std::shared_ptr<tk::Button> QGHomeViewController::menuButton() {
    // The view owns the button; as long as it does, later appearances get the same one back.
    if (auto existing = menuButton_.lock())
        return existing;
    auto button = std::make_shared<tk::Button>();
    button->setBackgroundImage(tk::Image::named("assets/buttons/btn-small"),
                               tk::kControlStateNormal);
    button->setImage(tk::Image::named("assets/icon-menu"), tk::kControlStateNormal);
    button->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    button->setImageEdgeInsets({13, 16, 16, 16});
    // The button has to be in the view before constraints can tie the two together.
    view()->addSubview(button);
    auto anchors = tk::anchors(button);
    auto screen = tk::anchors(view());
    // The right offset is negative because constants count towards the right. In a view 375 wide,
    // the button spans 295 to 355.
    tk::LayoutConstraint::activateConstraints({
        anchors.top.constraintEqualToAnchor(screen.top, 20),
        anchors.right.constraintEqualToAnchor(screen.right, -20),
        anchors.height.constraintEqualToConstant(66),
        anchors.width.constraintEqualToConstant(60),
    });
    menuButton_ = button;
    return button;
}

void QGHomeViewController::playGame() {
    QGSoundEngine::shared().playAudeioWithFilename("confirm", "wav");
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<GamePickerViewController>(), true);
}

void QGHomeViewController::menuButtonAction() {
    auto gate = QGParentGate::create(view()->frame());
    QGSoundEngine::shared().playAudeioWithFilename("home1", "wav");
    // The gate sits in this controller's view and keeps the action, so a strong capture would make
    // a cycle that holds the whole screen in memory.
    std::weak_ptr<QGHomeViewController> weak =
        std::dynamic_pointer_cast<QGHomeViewController>(shared_from_this());
    gate->setActionItem([weak] {
        auto home = weak.lock();
        // The screen may be gone by the time the gate lets someone through; then no menu opens.
        if (!home)
            return;
        auto menu =
            std::make_shared<tk::NavigationController>(std::make_shared<MenuViewController>());
        home->presentViewController(menu, true);
    });
    view()->addSubview(gate);
}

unsigned QGHomeViewController::supportedInterfaceOrientations() const {
    return tk::kInterfaceOrientationMaskPortrait;
}

bool QGHomeViewController::shouldAutorotateToInterfaceOrientation(
    tk::InterfaceOrientation orientation) const {
    return orientation == tk::InterfaceOrientation::Portrait ||
           orientation == tk::InterfaceOrientation::PortraitUpsideDown;
}
