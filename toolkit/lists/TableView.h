#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/lists/CellPool.h"
#include "toolkit/lists/IndexPath.h"
#include "toolkit/lists/PressTracker.h"
#include "toolkit/lists/ScrollView.h"
#include "toolkit/lists/TableViewCell.h"

namespace tk {

class TableView;

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int tableViewNumberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(
        TableView& tableView, const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView& tableView,
                                                                        int section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
};

// Heights answer kUseTableDefault to take the table's own value.
class TableViewDelegate : public ScrollViewDelegate {
  public:
    static constexpr double kUseTableDefault = -1;

    virtual double tableViewHeightForRowAtIndexPath(TableView& tableView,
                                                    const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return kUseTableDefault;
    }
    virtual double tableViewHeightForHeaderInSection(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return kUseTableDefault;
    }
    virtual double tableViewHeightForFooterInSection(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return kUseTableDefault;
    }
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView& tableView,
                                                                  int section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView& tableView,
                                                                  int section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView& tableView,
                                                        const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return true;
    }
    virtual void tableViewWillDisplayCell(TableView& tableView, TableViewCell& cell,
                                          const IndexPath& indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(TableView& tableView,
                                                  const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView& tableView,
                                                    const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
};

enum class TableViewStyle { Plain = 0, Grouped = 1, InsetGrouped = 2 };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// A vertical list of rows in sections, each section with an optional header
// and footer view, between an optional table header and footer view.
//
// Only the rows on screen have cells: a row scrolled away gives its cell
// back to the queue of its reuse identifier, and dequeue hands such a cell
// out again (or makes a new one from the class registered for the
// identifier). A finger highlights the row it lands on, a lift inside that
// row selects it, and a drag that begins on the row only scrolls. In the
// plain style the header of the section at the top stays pinned there.
class TableView : public ScrollView {
  public:
    static constexpr double kDefaultSectionHeaderHeight = 28;
    static constexpr double kDefaultSectionHeaderTopPadding = 22;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // --- cells ---
    using CellFactory =
        std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // T is made with (TableViewCellStyle::Default, identifier).
    template <class T>
    void registerClass(const std::string& identifier) {
        registerCellFactory(identifier,
                            [](const std::string& id) -> std::shared_ptr<TableViewCell> {
                                return std::make_shared<T>(TableViewCellStyle::Default, id);
                            });
    }
    // A waiting cell of that identifier, or a new one: never null. An
    // identifier nobody registered is logged once and gets a plain cell.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                     const IndexPath& indexPath);
    // A waiting cell only; null when none waits.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    void reloadData();
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;

    // The cell showing the row, if it is on screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    // The header view of the section, if it is on screen.
    std::shared_ptr<View> headerViewForSection(int section) const;

    Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    Rect rectForHeaderInSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                bool animated);

    // --- selection ---
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- look ---
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    // Space above each section header that has a height.
    double sectionHeaderTopPadding() const { return sectionHeaderTopPadding_; }
    void setSectionHeaderTopPadding(double padding);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    // Rows here span the full width whatever the screen, so this is kept
    // only for callers that set it.
    bool cellLayoutMarginsFollowReadableWidth() const { return readableWidth_; }
    void setCellLayoutMarginsFollowReadableWidth(bool on) { readableWidth_ = on; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  private:
    struct SectionGeometry {
        double top = 0;  // where the section's space begins (padding first)
        double headerTop = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double bottom = 0;
    };
    void computeGeometryIfNeeded() const;
    void recycle(const IndexPath& indexPath);
    void tile();
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::map<std::string, CellFactory> factories_;
    CellPool<TableViewCell> cells_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::map<int, std::shared_ptr<View>> footers_;

    mutable bool geometryValid_ = false;
    mutable std::vector<SectionGeometry> sections_;
    mutable double contentHeight_ = 0;

    std::optional<IndexPath> selected_;
    PressTracker<TableViewCell> press_;
    double rowHeight_ = TableViewCell::kDefaultHeight;
    double sectionHeaderTopPadding_ = kDefaultSectionHeaderTopPadding;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    bool readableWidth_ = false;
    bool editing_ = false;
    bool tiling_ = false;
};

}  // namespace tk
