/*
 * Gives a screen a single table and stands between that table and the subclass. The first call to
 * tableView runs the building steps in order and stores the result; loadView makes sure this has
 * happened by the time the view is loaded. From then on the table's questions arrive at the
 * protocol methods, which pass them to the simpler overridable ones. Each layout pass recomputes
 * the insets from the current position of the bars.
 */
#include "VexaKit/Sources/VexaKit/TableViewController.h"

#include <algorithm>

#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

TableViewController::TableViewController() = default;
TableViewController::~TableViewController() = default;

void TableViewController::loadView() {
    // The base class runs first, so that there is a view to put the table in.
    tk::ViewController::loadView();
    tableView();
}

void TableViewController::viewDidLayoutSubviews() {
    tk::ViewController::viewDidLayoutSubviews();
    // Reads the member, so a layout pass never builds the table. Without a window there are no
    // window coordinates to compare, and a table set to Never keeps the insets it was given.
    if (!tableView_ || !view()->window() ||
        tableView_->contentInsetAdjustmentBehavior() ==
            tk::ScrollViewContentInsetAdjustmentBehavior::Never)
        return;
    // The table is pinned to the view, whose frame is already settled here.
    const tk::Rect table = view()->convertRectToView(view()->bounds(), nullptr);
    double top = 0;
    auto* nav = navigationController();
    if (nav && !nav->isNavigationBarHidden()) {
        tk::NavigationBar& bar = nav->navigationBar();
        // Both positions are in window coordinates, so the difference is how far the bar reaches
        // over the table. A bar ending at 100 over a table starting at 0 gives 100.
        top = bar.convertPointToView({0, bar.barHeight()}, nullptr).y - table.y();
    }
    const auto& app = tk::Application::shared();
    double safeBottom = app.screenBounds().height() - app.safeAreaInsets().bottom;
    // With a screen 800 high and a safe area of 34 at the bottom, a table reaching 800 gets 34.
    // One ending at 700 gives -66, which is raised to 0 below.
    double bottom = table.y() + table.height() - safeBottom;
    tk::EdgeInsets insets = tableView_->contentInset();
    insets.top = std::max(0.0, top);
    insets.bottom = std::max(0.0, bottom);
    tableView_->setContentInset(insets);
}

const std::shared_ptr<tk::TableView>& TableViewController::tableView() {
    if (tableView_)
        return tableView_;
    auto table = makeTableView();
    auto self = std::dynamic_pointer_cast<TableViewController>(shared_from_this());
    // Weak references, since the screen owns the table and must not be owned by it in return.
    table->setDelegate(std::weak_ptr<tk::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<tk::TableViewDataSource>(self));
    // Has to come before pinning, as the edge constraints need the table and the view in one
    // hierarchy.
    view()->addSubview(table);
    table->registerClass<tk::TableViewCell>(kTableViewCellIdentifier);
    pinTableView(*table, *view());
    registerCells(*table);
    styleTableView(*table);
    // Stored only after all the steps, so an override should use the table it is handed: calling
    // tableView() from a step would start another build.
    tableView_ = std::move(table);
    return tableView_;
}

std::shared_ptr<tk::TableView> TableViewController::makeTableView() {
    return std::make_shared<tk::TableView>(tk::Rect(), tk::TableViewStyle::Plain);
}

void TableViewController::pinTableView(tk::TableView& table, tk::View& view) {
    // Otherwise constraints derived from the zero frame would conflict with the edge constraints.
    tk::setTranslatesAutoresizingMaskIntoConstraints(table, false);
    auto t = tk::anchors(table);
    auto v = tk::anchors(view);
    tk::LayoutConstraint::activateConstraints({
        t.leading.constraintEqualToAnchor(v.leading),
        t.trailing.constraintEqualToAnchor(v.trailing),
        t.top.constraintEqualToAnchor(v.top),
        t.bottom.constraintEqualToAnchor(v.bottom),
    });
}

void TableViewController::styleTableView(tk::TableView& table) {
    table.setTableFooterView(std::make_shared<tk::View>());
    table.setBackgroundColor(tk::Color::clear());
    table.setSeparatorStyle(tk::TableViewCellSeparatorStyle::None);
    table.setSectionHeaderTopPadding(0);
}

void TableViewController::registerCells(tk::TableView&) {}

int TableViewController::numberOfSections() {
    return 1;
}

int TableViewController::numberOfRowsInSection(int) {
    return 1;
}

std::string TableViewController::cellIdentifier(const tk::IndexPath&) {
    return kTableViewCellIdentifier;
}

void TableViewController::configureCell(tk::TableViewCell&, tk::TableView&, const tk::IndexPath&) {}

int TableViewController::numberOfSectionsInTableView(tk::TableView&) {
    return numberOfSections();
}

int TableViewController::tableViewNumberOfRowsInSection(tk::TableView&, int section) {
    return numberOfRowsInSection(section);
}

std::shared_ptr<tk::TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(
    tk::TableView& tableView, const tk::IndexPath& indexPath) {
    // The identifier must have been registered, because the returned cell is dereferenced without
    // a check. A reused cell may still show its earlier row, so configureCell should set
    // everything that varies.
    auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier(indexPath), indexPath);
    configureCell(*cell, tableView, indexPath);
    return cell;
}
