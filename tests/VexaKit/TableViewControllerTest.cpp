#include "VexaKit/Sources/VexaKit/TableViewController.h"

#include <gtest/gtest.h>

#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/UiFixture.h"

namespace {

class Plain : public TableViewController {};

// Registers its own row view under the kit's identifier.
class OwnRows : public TableViewController {
  public:
    class Cell : public tk::TableViewCell {
      public:
        using tk::TableViewCell::TableViewCell;
    };
    void registerCells(tk::TableView& table) override {
        table.registerClass<Cell>(kTableViewCellIdentifier);
    }
    int numberOfSections() override { return 2; }
    int numberOfRowsInSection(int section) override { return section + 2; }
    void configureCell(tk::TableViewCell& cell, tk::TableView&,
                       const tk::IndexPath& indexPath) override {
        cell.textLabel()->setText(std::to_string(indexPath.section) + "." +
                                  std::to_string(indexPath.row));
    }
};

class KitTableTest : public UiTest {};

}  // namespace

TEST_F(KitTableTest, AScreenThatOverridesNothingShowsOneEmptyRowInAStyledTable) {
    auto screen = std::make_shared<Plain>();
    window->setRootViewController(screen);
    frame();
    auto& table = screen->tableView();
    EXPECT_EQ(screen->tableView(), table) << "made once";
    EXPECT_EQ(table->superview(), screen->view().get());
    EXPECT_EQ(table->frame(), screen->view()->bounds()) << "pinned to the four edges";
    EXPECT_EQ(table->style(), tk::TableViewStyle::Plain);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    auto cell = table->cellForRowAtIndexPath(tk::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "kTableViewCellIdentifier");
    EXPECT_FALSE(cell->hasTextLabel());
    EXPECT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->backgroundColor(), tk::Color::clear());
    EXPECT_EQ(table->separatorStyle(), tk::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table->sectionHeaderTopPadding(), 0);
}

TEST_F(KitTableTest, ASubclassRegistersItsRowsAfterThePlainOneAndAnswersTheTable) {
    auto screen = std::make_shared<OwnRows>();
    window->setRootViewController(screen);
    frame();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);
    auto cell = table.cellForRowAtIndexPath(tk::IndexPath::forRow(2, 1));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(dynamic_cast<OwnRows::Cell*>(cell.get())) << "its class replaced the plain one";
    EXPECT_EQ(cell->textLabel()->text(), "1.2");
}

TEST_F(KitTableTest, RowsStartBelowTheNavigationBarAndScrollUnderIt) {
    auto screen = std::make_shared<Plain>();
    auto nav = std::make_shared<tk::NavigationController>(screen);
    nav->navigationBar().setPrefersLargeTitles(true);
    window->setRootViewController(nav);
    frame();
    const double bar = nav->navigationBar().barHeight();
    EXPECT_EQ(screen->tableView()->frame(), screen->view()->bounds());
    EXPECT_DOUBLE_EQ(screen->tableView()->contentInset().top, bar);
    EXPECT_DOUBLE_EQ(screen->tableView()->contentInset().bottom, 34) << "the home indicator";
    auto cell = screen->tableView()->cellForRowAtIndexPath(tk::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->convertPointToView({0, 0}, nullptr).y, bar);
}
