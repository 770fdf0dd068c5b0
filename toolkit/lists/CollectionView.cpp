/*
 * Shows a sectioned grid, keeping cells only for items whose frames meet the visible bounds. The
 * flow layout turns a width and the item counts into frames, which are cached until the width
 * changes or reloadData drops them; counts, frames and hit tests are answered from that cache, not
 * from the data source. layoutSubviews brings the cells in line with the cache, returning some to
 * the pool and asking the data source for others. Touches go to the press tracker, which shares
 * selected_ with this class and reaches items and delegate through the constructor's callbacks.
 */
#include "toolkit/lists/CollectionView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Numeric.h"

namespace tk {

// y runs on through all sections, so frames are in content coordinates, and a section with no
// items still takes up its top and bottom insets.
CollectionViewFlowLayout::Result CollectionViewFlowLayout::layout(
    double width, const std::vector<int>& itemsPerSection) const {
    Result out;
    double y = 0;
    const double w = std::max(0.0, itemSize.width), h = std::max(0.0, itemSize.height);
    for (int count : itemsPerSection) {
        std::vector<Rect> frames;
        y += sectionInset.top;
        double available = width - sectionInset.left - sectionInset.right;
        // n items need n * w + (n - 1) * spacing, hence the spacing added above and below the
        // division. With 320 available, items 50 wide and 10 between, 330 / 60 = 5.5 gives 5 a
        // line. The 1e-9 keeps an exact fit from rounding down to one fewer; the clamp still puts
        // one on a line it is too wide for.
        int perLine = w + minimumInteritemSpacing > 0
                          ? clampedInt(std::floor((available + minimumInteritemSpacing) /
                                                      (w + minimumInteritemSpacing) +
                                                  1e-9),
                                       1, INT_MAX)
                          : 1;
        // The room left over is shared among the gaps: (320 - 5 * 50) / 4 = 17.5, so the last
        // column starts at 4 * 67.5 = 270 and ends at 320. A last line with fewer items uses the
        // same gaps and stays in column.
        double spacing = perLine > 1 ? (available - perLine * w) / (perLine - 1) : 0;
        for (int i = 0; i < count; ++i) {
            int column = i % perLine;
            // Line spacing is added only when a further line starts, and the last line's height
            // after the loop: 7 items 50 high at 5 a line take 50 + 10 + 50 = 110.
            if (column == 0 && i > 0)
                y += h + minimumLineSpacing;
            double x = perLine == 1 ? sectionInset.left + (available - w) / 2
                                    : sectionInset.left + column * (w + spacing);
            frames.push_back({x, y, w, h});
        }
        if (count > 0)
            y += h;
        y += sectionInset.bottom;
        out.frames.push_back(std::move(frames));
    }
    out.height = y;
    return out;
}

// press_ is given selected_ by name here, so selected_ must stay declared before it in the class.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(std::move(layout)),
      press_(*this, selected_,
             {[this](Point p) { return indexPathForItemAtPoint(p); },
              [this](const IndexPath& ip) { return frameForItemAtIndexPath(ip); },
              [this](const IndexPath& ip) { return cellForItemAtIndexPath(ip); },
              [this](const IndexPath& ip) {
                  auto del = delegate();
                  return !del || del->collectionViewShouldHighlightItemAtIndexPath(*this, ip);
              },
              [this](const IndexPath& ip) {
                  if (auto del = delegate())
                      del->collectionViewDidDeselectItemAtIndexPath(*this, ip);
              },
              [this](const IndexPath& ip) {
                  if (auto del = delegate())
                      del->collectionViewDidSelectItemAtIndexPath(*this, ip);
              }}) {
    if (!layout_)
        layout_ = std::make_shared<CollectionViewFlowLayout>();
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(true);
}

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
}

void CollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const IndexPath& indexPath) {
    // A waiting cell comes back as it is, with its old frame; layoutSubviews sizes and places it.
    if (auto cell = cells_.dequeue(identifier))
        return cell;
    Rect frame = frameForItemAtIndexPath(indexPath);
    std::shared_ptr<CollectionViewCell> cell;
    auto it = factories_.find(identifier);
    if (it != factories_.end() && it->second)
        cell = it->second(frame);
    if (!cell) {
        if (cells_.firstMissFor(identifier))
            log("No cell class registered for identifier \"" + identifier +
                "\"; a plain cell stands in");
        cell = std::make_shared<CollectionViewCell>(frame);
    }
    cell->reuseIdentifier_ = identifier;
    return cell;
}

void CollectionView::reloadData() {
    press_.cancel();
    // Recycling changes the pool's visible cells, so the loop walks a copy of the map.
    for (auto& [ip, cell] : std::map(cells_.visible()))
        recycle(ip);
    layoutValid_ = false;
    setNeedsLayout();
}

// Only a new width or reloadData leads to a new layout; changing itemSize or a spacing on the
// layout object has no effect until then.
void CollectionView::computeLayoutIfNeeded() const {
    double width = bounds().width() - adjustedContentInset().left - adjustedContentInset().right;
    if (layoutValid_ && width == layoutWidth_)
        return;
    // Marked valid before the data source is asked, so that a source which calls numberOfSections
    // or the like from its answer gets the previous result instead of recursing.
    layoutValid_ = true;
    layoutWidth_ = width;
    std::vector<int> counts;
    auto* self = const_cast<CollectionView*>(this);
    if (auto source = dataSource()) {
        int sections = std::max(0, source->numberOfSectionsInCollectionView(*self));
        for (int s = 0; s < sections; ++s)
            counts.push_back(std::max(0, source->collectionViewNumberOfItemsInSection(*self, s)));
    }
    computed_ = layout_->layout(width, counts);
}

int CollectionView::numberOfSections() const {
    computeLayoutIfNeeded();
    return static_cast<int>(computed_.frames.size());
}

int CollectionView::numberOfItemsInSection(int section) const {
    computeLayoutIfNeeded();
    if (section < 0 || section >= static_cast<int>(computed_.frames.size()))
        return 0;
    return static_cast<int>(computed_.frames[static_cast<size_t>(section)].size());
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) const {
    // The count is 0 for a section out of range and also refreshes the cache, so the indexing
    // below stays in bounds.
    if (ip.row < 0 || ip.row >= numberOfItemsInSection(ip.section))
        return {};
    return computed_.frames[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)];
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(
    const IndexPath& ip) const {
    return cells_.cellAt(ip);
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    return cells_.indexPaths();
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) const {
    computeLayoutIfNeeded();
    for (size_t s = 0; s < computed_.frames.size(); ++s)
        for (size_t i = 0; i < computed_.frames[s].size(); ++i)
            if (computed_.frames[s][i].contains(p))
                return IndexPath::forItem(static_cast<int>(i), static_cast<int>(s));
    return std::nullopt;
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    if (selected_)
        return {*selected_};
    return {};
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool animated) {
    (void)animated;
    if (selected_ == ip)
        selected_.reset();
    if (auto cell = cellForItemAtIndexPath(ip); cell && cell->isSelected())
        cell->setSelected(false);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&) {
    press_.touchesBegan(touches);
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&) {
    press_.touchesEnded(touches);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&) {
    press_.cancel();
}

void CollectionView::recycle(const IndexPath& ip) {
    if (cells_.recycle(ip))
        press_.cancelIfPressing(ip);
}

void CollectionView::layoutSubviews() {
    computeLayoutIfNeeded();
    setContentSize({layoutWidth_, computed_.height});
    Rect b = bounds();
    // Cells that left the bounds, or whose item no longer exists and so has an empty frame, go
    // back first; the loop below can then reuse them for items coming into view.
    for (auto& [ip, cell] : std::map(cells_.visible())) {
        Rect f = frameForItemAtIndexPath(ip);
        if (f.isEmpty() || !f.intersects(b))
            recycle(ip);
    }
    auto source = dataSource();
    for (size_t s = 0; s < computed_.frames.size(); ++s) {
        for (size_t i = 0; i < computed_.frames[s].size(); ++i) {
            const Rect& f = computed_.frames[s][i];
            if (f.isEmpty() || !f.intersects(b))
                continue;
            IndexPath ip = IndexPath::forItem(static_cast<int>(i), static_cast<int>(s));
            auto cell = cellForItemAtIndexPath(ip);
            if (!cell) {
                cell = source ? source->collectionViewCellForItemAtIndexPath(*this, ip) : nullptr;
                if (!cell) {
                    // The blank cell is shown like a real one, so later passes find it and neither
                    // ask nor log again while it stays visible.
                    log("The collection's data source gave no cell for item " +
                        std::to_string(ip.row) + "; the place stays empty");
                    cell = std::make_shared<CollectionViewCell>(f);
                }
                cells_.show(ip, cell);
                // A reused cell may carry another item's state; subclasses' setSelected runs only
                // on a real change.
                if (cell->isSelected() != (selected_ == ip))
                    cell->setSelected(selected_ == ip);
                insertSubview(cell, 0);
            }
            // Set about the centre so a cell's own transform (a pressed
            // card shrinking) survives.
            View::performWithoutAnimation([&] {
                Rect bb = cell->bounds();
                bb.size = f.size;
                cell->setBounds(bb);
                cell->setCenter(f.center());
            });
        }
    }
    ScrollView::layoutSubviews();
}

}  // namespace tk
