#pragma once

#include <memory>
#include <string>

#include "toolkit/lists/TableView.h"
#include "toolkit/ui/ViewController.h"

// The base of the kit's list screens: a screen whose view holds one table,
// built once, on first use, in a fixed order of overridable steps (make,
// hook up, add, register the plain row view, pin, register the subclass's
// row views, style). The screen is the table's data source and delegate and
// answers its questions through overridable operations with simple
// defaults: one section of one empty row.
class TableViewController : public tk::ViewController,
                            public tk::TableViewDataSource,
                            public tk::TableViewDelegate {
  public:
    static constexpr const char* kTableViewCellIdentifier = "kTableViewCellIdentifier";

    TableViewController();
    ~TableViewController() override;

    // Made and installed on first use, then kept.
    const std::shared_ptr<tk::TableView>& tableView();

    // The plain view, then the table inside it.
    void loadView() override;
    // Keeps the table's content clear of the navigation bar above it and of
    // the home indicator, while it still scrolls under both.
    void viewDidLayoutSubviews() override;

    // --- the steps of building the table ---
    // A plain-style table with a zero frame.
    virtual std::shared_ptr<tk::TableView> makeTableView();
    // Pins the table's four edges to the view's.
    virtual void pinTableView(tk::TableView& table, tk::View& view);
    // An empty footer, a clear background, no separators and no gap above
    // the first section header.
    virtual void styleTableView(tk::TableView& table);
    // Registers the subclass's row views; runs after the plain one is
    // registered under kTableViewCellIdentifier, so it may replace it.
    virtual void registerCells(tk::TableView& table);

    // --- the table's questions ---
    virtual int numberOfSections();
    virtual int numberOfRowsInSection(int section);
    virtual std::string cellIdentifier(const tk::IndexPath& indexPath);
    virtual void configureCell(tk::TableViewCell& cell, tk::TableView& table,
                               const tk::IndexPath& indexPath);

    int numberOfSectionsInTableView(tk::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(tk::TableView& tableView, int section) override;
    // Dequeues a row view for the position's identifier and configures it.
    std::shared_ptr<tk::TableViewCell> tableViewCellForRowAtIndexPath(
        tk::TableView& tableView, const tk::IndexPath& indexPath) override;

  private:
    std::shared_ptr<tk::TableView> tableView_;
};
