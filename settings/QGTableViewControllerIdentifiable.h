#pragma once

#include <string>

namespace tk {
class TableView;
class TableViewCell;
struct IndexPath;
}  // namespace tk

// What a list screen answers for each row: which kind of cell, and how to
// fill it.
class QGTableViewControllerIdentifiable {
  public:
    virtual ~QGTableViewControllerIdentifiable() = default;
    virtual std::string identifierForTableViewCellInTableView(tk::TableView& tableView,
                                                              const tk::IndexPath& indexPath) = 0;
    virtual void configureTableViewCell(tk::TableViewCell& cell, tk::TableView& tableView,
                                        const tk::IndexPath& indexPath) = 0;
};
