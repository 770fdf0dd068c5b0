/*
 * Shows sections of rows in a scrolling list while keeping cells just for the rows on screen. Row,
 * header and footer positions are computed lazily from the data source and delegate and cached
 * until geometryValid_ is cleared, so a change that affects heights must clear it and ask for
 * layout. Each layout pass runs tile, which recycles cells that left the visible slice, fetches
 * cells for rows that entered it, and places headers and footers. Touches go to press_, which
 * finds rows and reports selection through callbacks into the table.
 */
#include "toolkit/lists/TableView.h"

#include <algorithm>

#include "toolkit/foundation/Log.h"

namespace tk {

namespace {
const Color kSeparatorGray{0.78, 0.78, 0.8};
}  // namespace

// The callbacks look the delegate up at the time of the call, so one set later, or already gone,
// is handled. With no delegate, every row may highlight.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      press_(*this, selected_,
             {[this](Point p) { return indexPathForRowAtPoint(p); },
              [this](const IndexPath& ip) { return rectForRowAtIndexPath(ip); },
              [this](const IndexPath& ip) { return cellForRowAtIndexPath(ip); },
              [this](const IndexPath& ip) {
                  auto del = delegate();
                  return !del || del->tableViewShouldHighlightRowAtIndexPath(*this, ip);
              },
              [this](const IndexPath& ip) {
                  if (auto del = delegate())
                      del->tableViewDidDeselectRowAtIndexPath(*this, ip);
              },
              [this](const IndexPath& ip) {
                  if (auto del = delegate())
                      del->tableViewDidSelectRowAtIndexPath(*this, ip);
              }}) {
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(true);
    setShowsHorizontalScrollIndicator(false);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object also serves as the scroll delegate, so the base class must be given it too.
    // Row, header and footer heights can come from the delegate, which is why the geometry is
    // dropped.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    geometryValid_ = false;
    setNeedsLayout();
}

// --- cells ------------------------------------------------------------------

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    return cells_.dequeue(identifier);
}

// Tries a recycled cell first, then the factory registered for the identifier, then a plain cell,
// so callers never get null. The index path is used just for the log message.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier, const IndexPath& indexPath) {
    if (auto cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    std::shared_ptr<TableViewCell> cell;
    auto it = factories_.find(identifier);
    if (it != factories_.end() && it->second)
        cell = it->second(identifier);
    if (!cell) {
        // A programming slip, but the list must go on drawing.
        if (cells_.firstMissFor(identifier))
            log("No cell class registered for identifier \"" + identifier +
                "\"; a plain cell stands in (section " + std::to_string(indexPath.section) +
                ", row " + std::to_string(indexPath.row) + ")");
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
    }
    return cell;
}

void TableView::reloadData() {
    // The press is dropped before its cell can be recycled. The selected index path is left as it
    // is, so the row at that path shows as selected again after the reload.
    press_.cancel();
    // Walks a copy, because recycling changes the map of visible cells.
    for (auto& [ip, cell] : std::map(cells_.visible()))
        recycle(ip);
    for (auto* views : {&headers_, &footers_}) {
        for (auto& [s, v] : *views)
            v->removeFromSuperview();
        views->clear();
    }
    geometryValid_ = false;
    setNeedsLayout();
}

int TableView::numberOfSections() const {
    computeGeometryIfNeeded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) const {
    computeGeometryIfNeeded();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return 0;
    return static_cast<int>(sections_[static_cast<size_t>(section)].rowTops.size());
}

// Stacks everything from the top down in content coordinates. With a 50 point table header, a
// plain style padding of 10, a section header of 28 and two rows of 44, headerTop is 60, the rows
// start at 88 and 132, and the section ends at 176.
void TableView::computeGeometryIfNeeded() const {
    if (geometryValid_)
        return;
    // Set before the callbacks below run, so a data source or delegate that asks the table for its
    // counts or rects does not start the computation again. Until the loop ends, such a question
    // sees just the sections finished so far.
    geometryValid_ = true;
    sections_.clear();
    auto* self = const_cast<TableView*>(this);
    auto source = dataSource();
    auto del = delegate();
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    // No data source means no sections, so the loop body can use source without checking it.
    int count = source ? std::max(0, source->numberOfSectionsInTableView(*self)) : 0;
    for (int s = 0; s < count; ++s) {
        SectionGeometry g;
        g.top = y;
        double header = del ? del->tableViewHeightForHeaderInSection(*self, s)
                            : TableViewDelegate::kUseTableDefault;
        // A negative height leaves the choice to the table: the default height if the section has
        // a title, otherwise no header. A section without a header gets no top padding either.
        if (header < 0)
            header = source->tableViewTitleForHeaderInSection(*self, s)
                         ? kDefaultSectionHeaderHeight
                         : 0;
        if (header > 0 && style_ == TableViewStyle::Plain)
            y += sectionHeaderTopPadding_;
        g.headerTop = y;
        g.headerHeight = header;
        y += header;
        int rows = std::max(0, source->tableViewNumberOfRowsInSection(*self, s));
        for (int r = 0; r < rows; ++r) {
            double h = del ? del->tableViewHeightForRowAtIndexPath(*self, IndexPath::forRow(r, s))
                           : TableViewDelegate::kUseTableDefault;
            if (h < 0)
                h = rowHeight_;
            g.rowTops.push_back(y);
            g.rowHeights.push_back(h);
            y += h;
        }
        double footer = del ? del->tableViewHeightForFooterInSection(*self, s)
                            : TableViewDelegate::kUseTableDefault;
        // Unlike a header, a footer left to the table takes no room, whatever the data source
        // says.
        g.footerHeight = footer < 0 ? 0 : footer;
        y += g.footerHeight;
        g.bottom = y;
        sections_.push_back(std::move(g));
    }
    contentHeight_ = y + (tableFooterView_ ? tableFooterView_->frame().height() : 0);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    computeGeometryIfNeeded();
    // Paths out of range give an empty rect. tile relies on this to recycle cells whose row is
    // gone.
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size()))
        return {};
    const auto& g = sections_[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(g.rowTops.size()))
        return {};
    return {0, g.rowTops[static_cast<size_t>(ip.row)], bounds().width(),
            g.rowHeights[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForHeaderInSection(int section) const {
    computeGeometryIfNeeded();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return {};
    const auto& g = sections_[static_cast<size_t>(section)];
    return {0, g.headerTop, bounds().width(), g.headerHeight};
}

// Finds the row by height alone; the horizontal position is not looked at. Points on a header, a
// footer or the padding give no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    computeGeometryIfNeeded();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        // The range is half open, so a point exactly on the border belongs to the section below.
        if (p.y < g.top || p.y >= g.bottom)
            continue;
        // Finds the first row starting below the point, then steps back one. With rows at 88 and
        // 132, y = 100 stops at the second and gives row 0, while y = 132 gives row 1. The height
        // check then rejects points past the last row.
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), p.y);
        if (it == g.rowTops.begin())
            return std::nullopt;
        size_t r = static_cast<size_t>(it - g.rowTops.begin()) - 1;
        if (p.y < g.rowTops[r] + g.rowHeights[r])
            return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
        return std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    return cells_.cellAt(ip);
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    return cells_.indexPaths();
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position,
                                       bool animated) {
    Rect r = rectForRowAtIndexPath(ip);
    // The height left between the insets. With bounds of 600 and insets of 100 and 50 it is 450; a
    // row of 44 at 1000 then needs offset 900 for Top, 697 for Middle and 494 for Bottom.
    double visible = bounds().height() - adjustedContentInset().top - adjustedContentInset().bottom;
    double top = r.y() - adjustedContentInset().top;
    double y = contentOffset().y;
    switch (position) {
        case TableViewScrollPosition::Top:
            y = top;
            break;
        case TableViewScrollPosition::Middle:
            y = top - (visible - r.height()) / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = top - (visible - r.height());
            break;
        case TableViewScrollPosition::None:
            // Moves just when the row is partly or wholly outside the area between the insets, and
            // then to the nearer edge.
            if (r.y() < y + adjustedContentInset().top)
                y = top;
            else if (r.maxY() > y + bounds().height() - adjustedContentInset().bottom)
                y = top - (visible - r.height());
            break;
    }
    // Layout may not have run since the geometry changed, so the content size is brought up to
    // date before the offset limits are read.
    setContentSize({bounds().width(), contentHeight_});
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// --- selection --------------------------------------------------------------

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (selected_ == ip)
        selected_.reset();
    if (auto cell = cellForRowAtIndexPath(ip); cell && cell->isSelected())
        cell->setSelected(false, animated);
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event) {
    (void)event;
    press_.touchesBegan(touches);
}

// Moves need no work here: when a drag begins, the scroll view cancels the touch, and
// touchesCancelled ends the press.
void TableView::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)touches, (void)event;
}

void TableView::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    press_.touchesEnded(touches);
}

void TableView::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches, (void)event;
    press_.cancel();
}

// --- look -------------------------------------------------------------------

void TableView::setRowHeight(double h) {
    rowHeight_ = h;
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setSectionHeaderTopPadding(double padding) {
    sectionHeaderTopPadding_ = padding;
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    for (auto& [ip, cell] : cells_.visible())
        if (style == TableViewCellSeparatorStyle::None && cell->separator_)
            cell->separator_->removeFromSuperview();
    // Lines are added in tile, so switching them on takes effect with this layout pass.
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeaderView_)
        tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_)
        addSubview(tableHeaderView_);
    // The view's height is read from its frame when the geometry is next computed, so it should be
    // sized before it is passed in.
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_)
        tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_)
        addSubview(tableFooterView_);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setEditing(bool editing, bool animated) {
    (void)animated;
    editing_ = editing;
}

// --- tiling -----------------------------------------------------------------

void TableView::recycle(const IndexPath& ip) {
    // The cell may be handed to another row next, so a press on this row must not outlast it.
    if (cells_.recycle(ip))
        press_.cancelIfPressing(ip);
}

// Never returns null, so tile can insert the result without a check.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto source = dataSource();
    std::shared_ptr<TableViewCell> cell =
        source ? source->tableViewCellForRowAtIndexPath(*this, ip) : nullptr;
    if (!cell) {
        log("The table's data source gave no cell for section " + std::to_string(ip.section) +
            ", row " + std::to_string(ip.row) + "; the row stays empty");
        cell = std::make_shared<TableViewCell>();
    }
    return cell;
}

void TableView::layoutSubviews() {
    tile();
    // After the cells and headers, so the indicators stay in front.
    ScrollView::layoutSubviews();
}

void TableView::tile() {
    // The delegate and data source calls below may lead back to layout, and a nested pass would
    // alter the cell and header maps while they are being walked. Any new exit after this point
    // must clear the flag, or the table stops tiling.
    if (tiling_)
        return;
    tiling_ = true;
    computeGeometryIfNeeded();
    const double width = bounds().width();
    setContentSize({width, contentHeight_});
    // Read after the content size is set, so that an offset change it causes is counted. The
    // bounds origin is the content offset, so top and bottom mark the visible slice in content
    // coordinates.
    const Rect b = bounds();
    const double top = b.y(), bottom = b.maxY();

    if (tableHeaderView_)
        tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    if (tableFooterView_) {
        double h = tableFooterView_->frame().height();
        tableFooterView_->setFrame({0, contentHeight_ - h, width, h});
    }

    // Rows that left the screen give their cells back first, so the rows
    // coming in can take them.
    for (auto& [ip, cell] : std::map(cells_.visible())) {
        Rect r = rectForRowAtIndexPath(ip);
        // The empty rect covers rows that no longer exist. A row that merely touches the edge of
        // the slice counts as off screen, as it does in the loop below, so the two agree on which
        // rows have cells.
        if (r.isEmpty() || r.maxY() <= top || r.y() >= bottom)
            recycle(ip);
    }
    auto del = delegate();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        const int section = static_cast<int>(s);
        // The cells of such a section were recycled above, so just its header and footer are left
        // to drop.
        if (g.bottom <= top || g.top >= bottom) {
            for (auto* views : {&headers_, &footers_})
                if (auto it = views->find(section); it != views->end()) {
                    it->second->removeFromSuperview();
                    views->erase(it);
                }
            continue;
        }
        for (size_t r = 0; r < g.rowTops.size(); ++r) {
            double y = g.rowTops[r], h = g.rowHeights[r];
            if (y + h <= top || y >= bottom || h <= 0)
                continue;
            IndexPath ip = IndexPath::forRow(static_cast<int>(r), section);
            auto cell = cellForRowAtIndexPath(ip);
            if (!cell) {
                cell = makeCell(ip);
                cells_.show(ip, cell);
                // A reused cell may still carry the state of its former row, and a selected row
                // may be coming back on screen.
                if (cell->isSelected() != (selected_ == ip))
                    cell->setSelected(selected_ == ip, false);
                // Goes in at the bottom of the subview order, so headers and footers cover the
                // rows that scroll beneath them.
                insertSubview(cell, 0);
                if (del)
                    del->tableViewWillDisplayCell(*this, *cell, ip);
            }
            // Layout can run inside an animation, and a reused cell would then slide in from its
            // former row's place.
            View::performWithoutAnimation([&] { cell->setFrame({0, y, width, h}); });
            if (separatorStyle_ == TableViewCellSeparatorStyle::SingleLine) {
                if (!cell->separator_) {
                    cell->separator_ = std::make_shared<View>();
                    cell->separator_->setBackgroundColor(kSeparatorGray);
                    // Lets touches on the line reach the cell.
                    cell->separator_->setUserInteractionEnabled(false);
                }
                if (cell->separator_->superview() != cell.get()) {
                    cell->addSubview(cell->separator_);
                    cell->setNeedsLayout();
                }
            }
        }
        // Headers and footers come from the delegate while on screen.
        auto place = [&](std::map<int, std::shared_ptr<View>>& views, double h, bool header) {
            if (h <= 0)
                return;
            auto it = views.find(section);
            if (it == views.end()) {
                std::shared_ptr<View> v;
                if (del)
                    v = header ? del->tableViewViewForHeaderInSection(*this, section)
                               : del->tableViewViewForFooterInSection(*this, section);
                // Nothing is stored in this case, so the delegate is asked again on the next pass.
                if (!v)
                    return;
                it = views.emplace(section, v).first;
                addSubview(v);
            } else {
                bringSubviewToFront(it->second.get());
            }
            double y = header ? g.headerTop : g.bottom - g.footerHeight;
            if (header && style_ == TableViewStyle::Plain) {
                // The header of the section at the top sticks there (under
                // the bar as it is now) until the section's end pushes it away.
                double inset = adjustedContentInset().top;
                // With top 500, an inset of 100 and a bar now covering 60, the header pins at 560.
                // If the section ends at 570 with no footer and the header is 28 high, last is 542
                // and wins, so the header is pushed up. The outer max keeps a header that has not
                // reached the pin at its own place.
                double pinned = top + std::min(inset, barCoverage().value_or(inset));
                double last = g.bottom - g.footerHeight - h;
                y = std::max(g.headerTop, std::min(pinned, last));
            }
            View::performWithoutAnimation([&] { it->second->setFrame({0, y, width, h}); });
        };
        // Footers go first, so that a pinned header ends up in front of a footer it meets.
        place(footers_, g.footerHeight, false);
        place(headers_, g.headerHeight, true);
    }
    // Sections that no longer exist drop their views.
    for (auto* views : {&headers_, &footers_})
        std::erase_if(*views, [this](auto& e) {
            // The loop above visits just the present sections, so views kept under higher numbers
            // have to be removed separately.
            if (e.first < static_cast<int>(sections_.size()))
                return false;
            e.second->removeFromSuperview();
            return true;
        });
    tiling_ = false;
}

}  // namespace tk
