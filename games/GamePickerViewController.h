#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/lists/CollectionView.h"
#include "toolkit/ui/ViewController.h"

class PickerGame;
namespace tk {
class Button;
}

// The list of games the play button leads to: one large card a game, and a
// back button to the home screen.
class GamePickerViewController : public tk::ViewController,
                                 public tk::CollectionViewDataSource,
                                 public tk::CollectionViewDelegate {
  public:
    GamePickerViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int collectionViewNumberOfItemsInSection(tk::CollectionView& collectionView,
                                             int section) override;
    std::shared_ptr<tk::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        tk::CollectionView& collectionView, const tk::IndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(tk::CollectionView& collectionView,
                                                const tk::IndexPath& indexPath) override;

    // Made and added to the view on first use.
    const std::shared_ptr<tk::Button>& backButton();
    void didSelectBackButton();

    const std::vector<std::shared_ptr<PickerGame>>& games() const { return games_; }
    const std::shared_ptr<tk::CollectionView>& collectionView() const { return collectionView_; }
    static constexpr const char* cellIdentifier = "GamePickerCell";

  private:
    void setupCollectionView();

    std::vector<std::shared_ptr<PickerGame>> games_;
    std::shared_ptr<tk::CollectionView> collectionView_;
    std::shared_ptr<tk::Button> backButton_;
};
