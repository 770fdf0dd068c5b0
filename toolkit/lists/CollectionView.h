#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/lists/CellPool.h"
#include "toolkit/lists/CollectionViewCell.h"
#include "toolkit/lists/IndexPath.h"
#include "toolkit/lists/PressTracker.h"
#include "toolkit/lists/ScrollView.h"

namespace tk {

class CollectionView;

class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual int collectionViewNumberOfItemsInSection(CollectionView& collectionView,
                                                     int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
        CollectionView& collectionView, const IndexPath& indexPath) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView& collectionView,
                                                              const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
        return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                        const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView& collectionView,
                                                          const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
};

enum class CollectionViewScrollDirection { Vertical, Horizontal };

// Items of one size in lines that fill the width: as many a line as fit
// with at least the inter-item spacing, spread to the edges (a lone item
// is centred), lines minimumLineSpacing apart. Only vertical flow is laid
// out; a horizontal direction is kept for callers that set it.
class CollectionViewFlowLayout {
  public:
    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;
    Size itemSize{50, 50};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    EdgeInsets sectionInset;

    // Item frames per section for content of the given width, and the
    // content height.
    struct Result {
        std::vector<std::vector<Rect>> frames;
        double height = 0;
    };
    Result layout(double width, const std::vector<int>& itemsPerSection) const;
};

// A scrolling grid of cells placed by a flow layout. Only items on screen
// have cells; one scrolled away goes back to the queue of its identifier.
// A finger highlights the item it lands on, a lift inside it selects it,
// a drag that begins on it only scrolls.
class CollectionView : public ScrollView {
  public:
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const {
        return layout_;
    }

    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const Rect& frame)>;
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // T is made with its frame.
    template <class T>
    void registerClass(const std::string& identifier) {
        registerCellFactory(identifier,
                            [](const Rect& frame) -> std::shared_ptr<CollectionViewCell> {
                                return std::make_shared<T>(frame);
                            });
    }
    // A waiting cell of that identifier or a new one: never null. An
    // identifier nobody registered is logged once and gets a plain cell.
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& identifier, const IndexPath& indexPath);

    void reloadData();
    int numberOfSections() const;
    int numberOfItemsInSection(int section) const;
    Rect frameForItemAtIndexPath(const IndexPath& indexPath) const;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const;

    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  private:
    void computeLayoutIfNeeded() const;
    void recycle(const IndexPath& indexPath);

    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<std::string, CellFactory> factories_;
    CellPool<CollectionViewCell> cells_;

    mutable bool layoutValid_ = false;
    mutable double layoutWidth_ = -1;
    mutable CollectionViewFlowLayout::Result computed_;

    std::optional<IndexPath> selected_;
    PressTracker<CollectionViewCell> press_;
};

}  // namespace tk
