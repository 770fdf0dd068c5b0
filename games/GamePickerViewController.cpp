/*
 * Shows the games as a single column of cards and launches the one that is tapped. The vector
 * filled in the constructor drives it all: its size is the item count, and an item's index picks
 * both the game that configures the card and the game that launches. The views are built once in
 * viewDidLoad, while hiding the navigation bar and tracking the screen happen on each appearance.
 * The back button floats over the list and pops this screen.
 */
#include "games/GamePickerViewController.h"

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "audio/QGSoundEngine.h"
#include "games/GamePickerCell.h"
#include "games/PickerGames.h"
#include "toolkit/controls/Button.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationController.h"

// The order here is the order of the cards, since item numbers index this vector directly.
GamePickerViewController::GamePickerViewController()
    : games_{std::make_shared<ClassicGame>(), std::make_shared<CollectorGame>(),
             std::make_shared<CountingGame>(), std::make_shared<RattleGame>()} {}

void GamePickerViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    // The list goes in first so that the button, created by the next call as a side effect, lies
    // above it. Neither step can move to the constructor: both use shared_from_this, which needs
    // an owning shared_ptr to exist already.
    setupCollectionView();
    backButton();
    view()->setBackgroundColor(Constants::randomDarkColor());
}

void GamePickerViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    // Repeated on each appearance, because a screen shown in between may have brought the bar
    // back.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void GamePickerViewController::viewDidAppear(bool animated) {
    tk::ViewController::viewDidAppear(animated);
    // Coming back from a game counts as another view of this screen.
    AnalyticsManager::trackScreen("Game Picker Screen");
}

void GamePickerViewController::setupCollectionView() {
    auto layout = std::make_shared<tk::CollectionViewFlowLayout>();
    layout->scrollDirection = tk::CollectionViewScrollDirection::Vertical;
    layout->minimumInteritemSpacing = 20;
    layout->minimumLineSpacing = 30;
    // The 60 points are the left and right insets set below, 30 each. A 390-point screen gives
    // 330-point cards, which leaves no room for a second one in the row.
    layout->itemSize = {tk::Application::shared().screenBounds().width() - 60, 200};

    collectionView_ = std::make_shared<tk::CollectionView>(tk::Rect{}, layout);
    collectionView_->setBackgroundColor(tk::Color::clear());
    // The controller owns the list, so the list gets only weak pointers back; strong ones would
    // form a cycle.
    auto self = std::dynamic_pointer_cast<GamePickerViewController>(shared_from_this());
    collectionView_->setDelegate(std::weak_ptr<tk::CollectionViewDelegate>(self));
    collectionView_->setDataSource(std::weak_ptr<tk::CollectionViewDataSource>(self));
    // Must come before the first dequeue, which finds the cell class by this identifier.
    collectionView_->registerClass<GamePickerCell>(cellIdentifier);
    collectionView_->setShowsVerticalScrollIndicator(false);
    // Automatic adjustment would add the safe area to the insets below, and the first card's
    // position would then vary by device.
    collectionView_->setContentInsetAdjustmentBehavior(
        tk::ScrollViewContentInsetAdjustmentBehavior::Never);

    view()->addSubview(collectionView_);
    // The list was made with an empty rectangle and gets its size from these constraints. It has
    // to be in the view first, because they tie it to that parent.
    auto list = tk::anchors(collectionView_);
    auto screen = tk::anchors(view());
    tk::LayoutConstraint::activateConstraints({
        list.top.constraintEqualToAnchor(screen.top),
        list.left.constraintEqualToAnchor(screen.left),
        list.bottom.constraintEqualToAnchor(screen.bottom),
        list.right.constraintEqualToAnchor(screen.right),
    });

    // The order is top, left, bottom, right. The back button spans 20 to 80 points from the top,
    // so the first card rests 20 points below it, yet cards can still scroll beneath the button.
    tk::EdgeInsets insets{100, 30, 30, 30};
    collectionView_->setContentInset(insets);
    collectionView_->setScrollIndicatorInsets(insets);
}

int GamePickerViewController::collectionViewNumberOfItemsInSection(tk::CollectionView&, int) {
    return static_cast<int>(games_.size());
}

std::shared_ptr<tk::CollectionViewCell>
GamePickerViewController::collectionViewCellForItemAtIndexPath(tk::CollectionView& collectionView,
                                                               const tk::IndexPath& indexPath) {
    // A reused cell may still show another game, so configure runs on every request. The at call
    // throws for an index outside the list.
    auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(cellIdentifier, indexPath);
    if (auto card = std::dynamic_pointer_cast<GamePickerCell>(cell))
        card->configure(*games_.at(static_cast<size_t>(indexPath.item())));
    return cell;
}

void GamePickerViewController::collectionViewDidSelectItemAtIndexPath(
    tk::CollectionView&, const tk::IndexPath& indexPath) {
    auto item = static_cast<size_t>(indexPath.item());
    // The cast turns a negative item into a huge number, so this single test rejects -1 as well as
    // an index past the end.
    if (item < games_.size())
        games_[item]->launch(*this);
}

const std::shared_ptr<tk::Button>& GamePickerViewController::backButton() {
    // Later calls return the same button, so it is added and constrained once.
    if (backButton_)
        return backButton_;
    backButton_ = std::make_shared<tk::Button>(tk::Rect{});
    backButton_->setBackgroundImage(tk::Image::named("assets/buttons/btn-small"),
                                    tk::kControlStateNormal);
    backButton_->setImage(tk::Image::named("assets/icon-back-arrow"), tk::kControlStateNormal);
    backButton_->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    // These insets leave 28 by 31 points of the 60-point button for the arrow, centred 1.5 points
    // above the button's middle.
    backButton_->setImageEdgeInsets({13, 16, 16, 16});
    backButton_->addTarget(std::dynamic_pointer_cast<GamePickerViewController>(shared_from_this()),
                           &GamePickerViewController::didSelectBackButton,
                           tk::kControlEventTouchUpInside);
    view()->addSubview(backButton_);
    // The view's own edges, not the safe area: the button stays 20 points
    // from the corner on every device.
    auto button = tk::anchors(backButton_);
    auto screen = tk::anchors(view());
    tk::LayoutConstraint::activateConstraints({
        button.width.constraintEqualToConstant(60),
        button.height.constraintEqualToConstant(60),
        button.left.constraintEqualToAnchor(screen.left, 20),
        button.top.constraintEqualToAnchor(screen.top, 20),
    });
    return backButton_;
}

void GamePickerViewController::didSelectBackButton() {
    // The sound plays even without a navigation controller, in which case nothing is popped.
    QGSoundEngine::shared().playAudeioWithFilename("home1", "wav");
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
