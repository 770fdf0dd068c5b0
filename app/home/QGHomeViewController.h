#pragma once

#include <memory>

#include "toolkit/foundation/Color.h"
#include "toolkit/ui/ViewController.h"

class MenuBackground;
class QGAnnouncementView;
class QGPlayButton;
namespace tk {
class Button;
class View;
}  // namespace tk

// The root of the navigation stack: a living Classic level behind a pulsing
// play button, and the menu button in the top right corner.
class QGHomeViewController : public tk::ViewController {
  public:
    // Loads the view at once, so the background, the play button, music and
    // reminders are set up before the window exists.
    static std::shared_ptr<QGHomeViewController> create();
    QGHomeViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The parents' area closing: its settings show on the dots at once.
    void didDismissPresentedViewController() override;

    void setupBackground();
    void addPlayButton();
    void playGame();
    void menuButtonAction();
    // Made on first use, so it lies above everything added before.
    std::shared_ptr<tk::Button> menuButton();

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(
        tk::InterfaceOrientation orientation) const override;

    tk::Color primaryColor() const { return primaryColor_; }
    const std::shared_ptr<tk::View>& backgroundView() const { return backgroundView_; }
    std::shared_ptr<MenuBackground> menuBackground() const { return menuBackground_.lock(); }
    const std::shared_ptr<QGPlayButton>& playButton() const { return playButton_; }
    const std::shared_ptr<QGAnnouncementView>& announcementView() const {
        return announcementView_;
    }

  private:
    // The background dots take the current dot settings.
    void refreshBackground();

    tk::Color backgroundColor_;
    tk::Color primaryColor_;
    std::shared_ptr<tk::View> backgroundView_;
    std::weak_ptr<MenuBackground> menuBackground_;
    std::weak_ptr<tk::Button> menuButton_;
    std::shared_ptr<QGPlayButton> playButton_;
    std::shared_ptr<QGAnnouncementView> announcementView_;
};
