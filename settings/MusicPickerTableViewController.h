#pragma once

#include <string>
#include <vector>

#include "settings/QGTableViewController.h"

// The list of background songs, under a "No Music" row. A choice takes
// effect at once and is stored; the picker stays open so songs can be tried
// in turn. Pushed by the settings screen; its bar's back item returns.
class MusicPickerTableViewController : public QGTableViewController {
  public:
    enum Section { kNoMusicSection, kSongsSection, kSectionCount };

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    int numberOfSectionsInTableView(tk::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(tk::TableView& tableView, int section) override;
    void configureTableViewCell(tk::TableViewCell& cell, tk::TableView& tableView,
                                const tk::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(tk::TableView& tableView,
                                          const tk::IndexPath& indexPath) override;

    // The catalogue's titles, in its order, asked afresh on each call.
    std::vector<std::string> songNames() const;
};
