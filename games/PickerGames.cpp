/*
 * Builds the cards of the game picker and starts the game behind a card. A concrete card hands its
 * localized title and subtitle to the shared base constructor, which also draws the background
 * colour, and adds one factory method that makes its screen. Starting a game runs in the base: it
 * plays a sound, calls the factory and pushes the result on the presenting controller's navigation
 * stack. The factories make a new controller per call, so a game started twice shares no
 * controller state between its two visits.
 */
#include "games/PickerGames.h"

#include "app/Constants.h"
#include "audio/QGSoundEngine.h"
#include "classic/ZBGameViewController.h"
#include "games/CountingGameViewController.h"
#include "games/GameViewController.h"
#include "games/RattleGameViewController.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"

namespace {

// The empty rounded view decorateCard lays over a card. Its own class lets a
// reused cell find the one it already has.
class CardClipView : public tk::View {};

}  // namespace

PickerGameDescriptor::PickerGameDescriptor(std::string title, std::optional<std::string> subtitle)
    : title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      backgroundColor_(Constants::randomDarkColor()) {}

void PickerGameDescriptor::decorateCard(tk::View& containerView) {
    // The border comes before the search for a clip view, so a reused container gets it again even
    // when the loop returns early.
    containerView.layer().setBorderColor(tk::Color::white());
    containerView.layer().setBorderWidth(10);
    // Cells are reused: one clip view per card, however often it is configured.
    for (const auto& child : containerView.subviews())
        if (dynamic_cast<CardClipView*>(child.get()))
            return;
    auto clip = std::make_shared<CardClipView>();
    clip->setBackgroundColor(tk::Color::clear());
    clip->setClipsToBounds(true);
    clip->layer().setCornerRadius(kPickerCardCornerRadius);
    // The card's cell keeps it pinned to the container's edges.
    clip->setFrame(containerView.bounds());
    containerView.addSubview(clip);
}

void PickerGameDescriptor::launch(tk::ViewController& presenting) {
    QGSoundEngine::shared().playAudeioWithFilename("confirm", "wav");
    auto screen = makeScreen();
    auto* nav = presenting.navigationController();
    // Without a navigation controller the new screen is released on return and nothing opens,
    // though the sound has already been started.
    if (!nav)
        return;
    nav->pushViewController(std::move(screen), true);
    nav->setNavigationBarHidden(true, false);
}

ClassicGame::ClassicGame()
    : PickerGameDescriptor(tk::localized("Classic"), tk::localized("Tap colorful dots")) {}
std::shared_ptr<tk::ViewController> ClassicGame::makeScreen() const {
    return std::make_shared<ZBGameViewController>();
}

CollectorGame::CollectorGame()
    : PickerGameDescriptor(tk::localized("Collector"), tk::localized("Drag to collect")) {}
std::shared_ptr<tk::ViewController> CollectorGame::makeScreen() const {
    return std::make_shared<GameViewController>();
}

CountingGame::CountingGame()
    : PickerGameDescriptor(tk::localized("Counting"), tk::localized("Practice counting numbers")) {}
std::shared_ptr<tk::ViewController> CountingGame::makeScreen() const {
    return std::make_shared<CountingGameViewController>();
}

RattleGame::RattleGame()
    : PickerGameDescriptor(tk::localized("Confetti"), tk::localized("Shake, tap & drag for fun")) {}
std::shared_ptr<tk::ViewController> RattleGame::makeScreen() const {
    return std::make_shared<RattleGameViewController>();
}
