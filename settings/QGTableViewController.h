#pragma once

#include <memory>
#include <string>

#include "settings/QGTableViewControllerIdentifiable.h"
#include "toolkit/lists/TableView.h"
#include "toolkit/ui/ViewController.h"

namespace tk {
class Button;
class GradientLayer;
}  // namespace tk

// The base of the list screens: a random dark background (a diagonal
// gradient of it when "DOT_BACKGROUND_GRADIENT" is on), a clear table
// without separators under an empty 80-point header, 120-point rows of
// QGTableViewCell, and a square close-style back button at the top left.
// The table is built on first use and filled through the template
// operations below, which subclasses override. Choosing a row clicks
// "home2"; the back button clicks "home1" and pops.
class QGTableViewController : public tk::ViewController,
                              public tk::TableViewDataSource,
                              public tk::TableViewDelegate,
                              public QGTableViewControllerIdentifiable {
  public:
    static constexpr const char* kCellIdentifier = "QGTableViewCellIdentifier";
    static constexpr double kHeaderHeight = 80;
    static constexpr double kRowHeight = 120;

    QGTableViewController();
    ~QGTableViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // --- the template ---
    // The table to build (the platform's table by default).
    virtual std::shared_ptr<tk::TableView> makeTableView(tk::TableViewStyle style);
    virtual std::shared_ptr<tk::View> viewForTableView(tk::TableView& tableView);
    virtual void registerCellsForTableView(tk::TableView& tableView);
    virtual void finishTableViewSetup(tk::TableView& tableView);
    virtual void installConstraintsForTableView(tk::TableView& tableView, tk::View& onView);
    std::string identifierForTableViewCellInTableView(tk::TableView& tableView,
                                                      const tk::IndexPath& indexPath) override;
    void configureTableViewCell(tk::TableViewCell& cell, tk::TableView& tableView,
                                const tk::IndexPath& indexPath) override;
    int numberOfSectionsInTableView(tk::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(tk::TableView& tableView, int section) override;
    double tableViewHeightForRowAtIndexPath(tk::TableView& tableView,
                                            const tk::IndexPath& indexPath) override;
    // Deselects and clicks; subclasses call it first.
    void tableViewDidSelectRowAtIndexPath(tk::TableView& tableView,
                                          const tk::IndexPath& indexPath) override;
    // Fixed: the identifier, a dequeued cell, its configuration.
    std::shared_ptr<tk::TableViewCell> tableViewCellForRowAtIndexPath(
        tk::TableView& tableView, const tk::IndexPath& indexPath) final;

    // Built on first use, and again if the view hierarchy let it go.
    std::shared_ptr<tk::TableView> tableView();
    bool kit_hasLoadedTableView() const { return !tableView_.expired(); }
    // Applies the table defaults once per table.
    void kit_setupTableViewDefaults(tk::TableView& tableView);
    void reloadTableView();
    bool hasSetupTableView() const { return setupTableView_; }

    // Built on first use; the view hierarchy owns it.
    std::shared_ptr<tk::Button> backButton();
    void goBackAction();

    // Passed on to the table once the root view exists.
    void setEditing(bool editing, bool animated);
    bool isEditing() const { return editing_; }

    bool shouldAutomaticallyAdjustTableViewInsetsForKeyboard() const {
        return automaticallyAdjustTableViewInsetsForKeyboard_;
    }
    void setAutomaticallyAdjustTableViewInsetsForKeyboard(bool on) {
        automaticallyAdjustTableViewInsetsForKeyboard_ = on;
    }
    tk::TableViewStyle defaultStyle() const { return defaultStyle_; }
    void setDefaultStyle(tk::TableViewStyle style) { defaultStyle_ = style; }
    // The gradient laid under the root view when the root view was made.
    const std::shared_ptr<tk::GradientLayer>& backgroundGradient() const {
        return backgroundGradient_;
    }

  private:
    bool automaticallyAdjustTableViewInsetsForKeyboard_ = false;
    bool setupTableView_ = false;
    std::weak_ptr<tk::TableView> tableView_;
    std::weak_ptr<tk::Button> backButton_;
    tk::TableViewStyle defaultStyle_ = tk::TableViewStyle::Plain;
    bool editing_ = false;
    std::shared_ptr<tk::GradientLayer> backgroundGradient_;
};
