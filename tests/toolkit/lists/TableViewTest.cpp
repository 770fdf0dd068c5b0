/*
 * Drives a TableView with simulated touches and checks which cells it makes, where it puts them
 * and what it reports back. Rows serves as both data source and delegate and logs selection
 * callbacks, while RecordingCell logs the highlight and selection calls the table makes on it. The
 * fixture wires both to a table with rows 120 high on a screen 844 high, so a touch at y falls on
 * row (y + offset) / 120. Changes to the table or its data show up only after a frame has run,
 * which is why the tests call frame() or advance() before they look.
 */
#include <set>

#include "toolkit/controls/Control.h"
#include "toolkit/lists/ListsFixture.h"
#include "toolkit/lists/TableView.h"
#include "toolkit/ui/ViewController.h"

using namespace tk;
using lists_test::ListsTest;

namespace {

// Writes down what the table does to it.
class RecordingCell : public TableViewCell {
  public:
    // Runs once per cell constructed, not per row shown, so the count tells whether cells are
    // being reused.
    RecordingCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id)) {
        ++made;
    }
    // The base class goes first so that the cell's real state changes too; the tests read
    // isHighlighted() as well as the recorded calls.
    void setHighlighted(bool on, bool animated) override {
        TableViewCell::setHighlighted(on, animated);
        calls.push_back(on ? "highlight" : "unhighlight");
    }
    void setSelected(bool on, bool animated) override {
        TableViewCell::setSelected(on, animated);
        // Animation is recorded here because it tells a deselection by the table from one the
        // delegate asked for.
        calls.push_back(std::string(on ? "select" : "deselect") + (animated ? " animated" : ""));
    }
    std::vector<std::string> calls;
    // Shared by every instance and kept from test to test, so SetUp has to set it back to zero.
    static inline int made = 0;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    int sections = 1;
    int rows = 100;
    std::vector<std::string> log;

    int numberOfSectionsInTableView(TableView&) override { return sections; }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                  const IndexPath& ip) override {
        // A dequeued cell may still carry the text of the row it showed before, so the text is set
        // on every request. The section and row in it let expectCellsMatchRows tell a stale cell
        // from a right one.
        auto cell = table.dequeueReusableCellWithIdentifier("Row", ip);
        cell->textLabel()->setText("Row " + std::to_string(ip.section) + "." +
                                   std::to_string(ip.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        log.push_back("did select " + std::to_string(ip.row));
        // Deselects from inside the selection callback, while the table is still handling the tap.
        if (deselectOnSelect)
            table.deselectRowAtIndexPath(ip, true);
    }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("did deselect " + std::to_string(ip.row));
    }
    bool deselectOnSelect = false;
};

class TableViewTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        RecordingCell::made = 0;
        table = std::make_shared<TableView>(Rect{0, 0, 390, 844});
        // Registered before the data source is set, since the data source dequeues cells by this
        // identifier.
        table->registerClass<RecordingCell>("Row");
        table->setRowHeight(120);
        window->addSubview(table);
        table->setDataSource(rows);
        table->setDelegate(rows);
        frame();
    }
    // The row must be on screen, as the table has no cell for others. The cast holds only for
    // tables that make their cells from the "Row" registration, so the test with an unregistered
    // identifier does not use this.
    RecordingCell& cellAt(int row, int section = 0) {
        auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(row, section));
        EXPECT_NE(cell, nullptr) << "row " << row << " is not on screen";
        return static_cast<RecordingCell&>(*cell);
    }
    // Every cell on screen shows its own row and sits at its row's place.
    void expectCellsMatchRows() {
        for (auto& ip : table->indexPathsForVisibleRows()) {
            auto cell = table->cellForRowAtIndexPath(ip);
            ASSERT_EQ(cell->superview(), table.get());
            EXPECT_EQ(cell->textLabel()->text(),
                      "Row " + std::to_string(ip.section) + "." + std::to_string(ip.row));
            EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(ip));
        }
    }

    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// Flicks to the end and back, checking the cells while they move. Both loops stop at the edge or
// after 40 flicks, so a table that fails to scroll ends in a failed check instead of a hang.
TEST_F(TableViewTest, HundredRowsScrolledDownAndBackReuseCellsAndShowTheirRows) {
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 8u);  // 844 / 120, rounded up
    EXPECT_EQ(table->contentSize(), Size(390, 12000));
    std::set<int> seen;
    for (auto& ip : table->indexPathsForVisibleRows())
        seen.insert(ip.row);
    for (int flick = 0; flick < 40 && table->contentOffset().y < 12000 - 844; ++flick) {
        drag({200, 800}, {200, 100}, 0.1);
        for (int i = 0; i < 30; ++i) {
            frame();
            // Checked on every frame of the coasting, because a cell recycled too early or placed
            // late would be wrong only for a moment.
            expectCellsMatchRows();
            for (auto& ip : table->indexPathsForVisibleRows())
                seen.insert(ip.row);
        }
    }
    // The loop may end while the list is stretched past its edge; this lets it spring back to
    // exactly 12000 - 844 = 11156.
    advance(3);
    for (auto& ip : table->indexPathsForVisibleRows())
        seen.insert(ip.row);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 12000 - 844);
    EXPECT_NE(table->cellForRowAtIndexPath(IndexPath::forRow(99, 0)), nullptr);
    for (int flick = 0; flick < 40 && table->contentOffset().y > 0; ++flick) {
        drag({200, 100}, {200, 800}, 0.1);
        advance(0.5);
        expectCellsMatchRows();
    }
    advance(3);
    EXPECT_EQ(table->contentOffset().y, 0);
    expectCellsMatchRows();
    for (int r = 0; r < 100; ++r)
        EXPECT_TRUE(seen.count(r)) << "row " << r << " never showed";
    // Only about a screenful of cells was ever made.
    EXPECT_LE(RecordingCell::made, 10);
}

// Follows one press through its stages: nothing at first, a highlight once the content touch delay
// has passed, then the selection when the finger lifts.
TEST_F(TableViewTest, TapHighlightsThenSelectsTheRow) {
    down({200, 300});  // row 2
    EXPECT_FALSE(cellAt(2).isHighlighted());
    advance(tk::ScrollView::kContentTouchDelay);
    EXPECT_TRUE(cellAt(2).isHighlighted());
    EXPECT_EQ(cellAt(2).calls, std::vector<std::string>{"highlight"});
    EXPECT_TRUE(rows->log.empty());
    advance(0.05);
    up({200, 300});
    // The highlight is taken off before the selection is put on.
    EXPECT_EQ(cellAt(2).calls, (std::vector<std::string>{"highlight", "unhighlight", "select"}));
    EXPECT_EQ(rows->log, std::vector<std::string>{"did select 2"});
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(2, 0));

    // Choosing another row takes the selection from the first.
    rows->deselectOnSelect = true;
    tap({200, 500});  // row 4
    // Row 2 was chosen before deselectOnSelect was turned on, so it was still selected. Row 4 is
    // deselected by the delegate's own call, and that is not reported back: no "did deselect 4"
    // follows.
    EXPECT_EQ(rows->log,
              (std::vector<std::string>{"did select 2", "did deselect 2", "did select 4"}));
    // The table's own deselection of the old row is not animated, while the delegate asked for
    // animation on row 4.
    EXPECT_EQ(cellAt(2).calls.back(), "deselect");
    EXPECT_EQ(cellAt(4).calls.back(), "deselect animated");
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, ScrollThatBeginsOnARowDoesNotSelectIt) {
    drag({200, 300}, {200, 200}, 0.3, false);
    for (int i = 0; i < 10; ++i)
        frame(), move({200, 200});
    // The list has moved 100 with the finger, so row 2 now spans 140 to 260 and the finger is
    // still on it. Only the scroll can be what keeps the row from being chosen.
    up({200, 200});
    advance(1);
    EXPECT_TRUE(cellAt(2).calls.empty()) << "the row was never pressed";
    EXPECT_TRUE(rows->log.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

    // Lifting outside the row it landed on chooses nothing either.
    table->setScrollEnabled(false);
    // With the list still at offset 100, this goes down on row 3, (300 + 100) / 120, and lifts on
    // row 5.
    drag({200, 300}, {200, 500}, 0.3);
    EXPECT_TRUE(rows->log.empty());
}

TEST_F(TableViewTest, ControlInARowKeepsItsTouches) {
    auto control = std::make_shared<Control>(Rect{0, 0, 50, 30});
    int pressed = 0;
    control->addAction([&](Control&) { ++pressed; }, kControlEventTouchUpInside);
    cellAt(1).setAccessoryView(control);
    // The accessory gets its place in the row during layout, so its centre can be converted only
    // after a frame.
    frame();
    Point centre = control->convertPointToView({25, 15}, nullptr);
    tap(centre);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(rows->log.empty());
    // A vertical drag from the control stays with the control.
    drag(centre, centre + Point{0, -200}, 0.3);
    // The drag goes 200 points up, which would scroll the list had it begun on the row itself.
    EXPECT_EQ(table->contentOffset().y, 0);
}

// Sections with header and footer views and heights of their own.
class Sectioned : public Rows {
  public:
    double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // Only section 0 has a height of its own; the others fall back to the table's row height
        // of 120.
        return ip.section == 0 ? 48 : kUseTableDefault;
    }
    double tableViewHeightForHeaderInSection(TableView&, int) override { return 62; }
    std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int section) override {
        auto v = std::make_shared<View>();
        v->setBackgroundColor(Color::white(0.95, 1));
        // Keeps the order in which header views are asked for, which shows that they are made only
        // as they come into view.
        made.push_back(section);
        return v;
    }
    std::vector<int> made;
};

TEST_F(TableViewTest, SectionsStackHeadersRowsAndTableHeaderAndFooter) {
    auto sectioned = std::make_shared<Sectioned>();
    sectioned->sections = 3;
    sectioned->rows = 4;
    table->setTableHeaderView(std::make_shared<View>(Rect{0, 0, 0, 80}));
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, 0, 50}));
    table->setDataSource(sectioned);
    table->setDelegate(sectioned);
    // Takes away the gap above section headers, so the positions below are plain sums of heights.
    table->setSectionHeaderTopPadding(0);
    frame();
    // 80 header; section 0: 62 + 4 × 48; section 1 and 2: 62 + 4 × 120.
    EXPECT_EQ(table->rectForHeaderInSection(0), Rect(0, 80, 390, 62));
    EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(0, 0)), Rect(0, 142, 390, 48));
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 334, 390, 62));
    EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(3, 1)), Rect(0, 756, 390, 120));
    EXPECT_EQ(table->contentSize().height, 80 + 254 + 2 * 542 + 50);
    EXPECT_EQ(table->tableFooterView()->frame(), Rect(0, 1418, 390, 50));
    // Section 2 would start at 334 + 542 = 876, below the 844 screen, so its header has not been
    // asked for.
    EXPECT_EQ(sectioned->made, (std::vector<int>{0, 1}));
    EXPECT_EQ(table->headerViewForSection(0)->frame(), Rect(0, 80, 390, 62));
    expectCellsMatchRows();

    // The section at the top keeps its header pinned.
    table->setContentOffset({0, 500});
    frame();
    // Section 1 runs from 334 to 876 and so covers offset 500, where its header now sits instead
    // of at 334. Section 0 ended at 334 and its header view is gone.
    EXPECT_EQ(table->headerViewForSection(1)->frame(), Rect(0, 500, 390, 62));
    EXPECT_EQ(table->headerViewForSection(0), nullptr);

    // Without the kit's setting, each header gets a gap above it.
    table->setSectionHeaderTopPadding(TableView::kDefaultSectionHeaderTopPadding);
    table->setContentOffset({0, 0});
    frame();
    EXPECT_EQ(table->rectForHeaderInSection(0).y(), 80 + 22);
}

// Asks for cells of an identifier nobody registered.
class Unregistered : public Rows {
  public:
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                  const IndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Missing", ip);
        // Written in the same form as in Rows, with the one section spelled out, so that
        // expectCellsMatchRows works here too.
        cell->textLabel()->setText("Row 0." + std::to_string(ip.row));
        return cell;
    }
};

TEST_F(TableViewTest, UnregisteredIdentifierStillGivesACellAndLogsOnce) {
    auto unregistered = std::make_shared<Unregistered>();
    table->setDataSource(unregistered);
    frame();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 8u);
    expectCellsMatchRows();
    // Eight cells were requested with the unknown identifier, yet the message is logged a single
    // time.
    EXPECT_EQ(logsContaining("No cell class registered for identifier \"Missing\""), 1u);
    // Without an index path an unknown identifier gives null, where the form with one still gives
    // a usable cell.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Nothing"), nullptr);
}

TEST_F(TableViewTest, ReloadAsksAgainAndKeepsTheSelectionShown) {
    tap({200, 150});  // row 1
    rows->rows = 3;
    table->reloadData();
    frame();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);
    // The selection belongs to the row, so whichever cell shows row 1 after the reload has to be
    // marked again.
    EXPECT_TRUE(cellAt(1).isSelected());
    EXPECT_FALSE(cellAt(0).isSelected());
    EXPECT_EQ(table->contentSize().height, 360);
}

TEST_F(TableViewTest, AccessoriesSitAtTheRightOfTheRow) {
    auto& cell = cellAt(0);
    auto accessory = std::make_shared<View>(Rect{0, 0, 200, 50});
    cell.setAccessoryView(accessory);
    frame();
    // Keeps its own size, 16 from the right edge and centred in the row: (120 - 50) / 2 = 35.
    EXPECT_EQ(accessory->frame(), Rect(390 - 16 - 200, 35, 200, 50));
    EXPECT_LE(cell.contentView()->frame().maxX(), accessory->frame().x());

    cell.setAccessoryView(nullptr);
    cell.setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    cell.setTintColor(Color::white());
    frame();
    EXPECT_EQ(accessory->superview(), nullptr);
    // With the custom view removed, the disclosure image is found as the cell's last subview.
    View* chevron = cell.subviews().back().get();
    EXPECT_EQ(chevron->displayedImageName(), "chevron.right");
    EXPECT_NEAR(chevron->frame().maxX(), 390 - 16, 0.01);
    EXPECT_NEAR(chevron->center().y, 60, 0.01);
}

}  // namespace

namespace {
// A screen whose view is one long table, to present as a sheet.
class ListScreen : public tk::ViewController {
  public:
    // The table itself is the screen's view, so the list reaches the top of the sheet. The table
    // member is null until this has run, and the test reads it only after presenting.
    void loadView() override {
        table = std::make_shared<TableView>(Rect{0, 0, 390, 790});
        table->registerClass<RecordingCell>("Row");
        table->setRowHeight(120);
        table->setDataSource(rows);
        table->setDelegate(rows);
        setView(table);
    }
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};
}  // namespace

// The pulls at the start and at the end are the same gesture, 200 points down in 0.15 seconds.
// Only the list's offset when the finger lands differs, and that decides whether the list scrolls
// or the sheet closes.
TEST_F(TableViewTest, AListInASheetPulledDownFromItsTopClosesTheSheet) {
    auto root = std::make_shared<tk::ViewController>();
    window->setRootViewController(root);
    frame();
    auto sheet = std::make_shared<ListScreen>();
    root->presentViewController(sheet, false);
    frame();
    ASSERT_TRUE(sheet->isPresentedAsSheet());

    // Scrolled away from its top, a pull down scrolls the list back.
    drag({195, 600}, {195, 200}, 0.5);
    advance(3);
    ASSERT_GT(sheet->table->contentOffset().y, 100);
    drag({195, 300}, {195, 500}, 0.15);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), sheet.get()) << "the list scrolled instead";

    // The pull may have left the list anywhere, so it is put back at its top before the next
    // gesture.
    sheet->table->setContentOffset(sheet->table->minimumContentOffset());
    // A pull up at the top still scrolls.
    drag({195, 600}, {195, 450}, 0.3);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), sheet.get());
    // The pull up has scrolled the list away from its top, and from there the last pull would only
    // scroll it back.
    sheet->table->setContentOffset(sheet->table->minimumContentOffset());
    drag({195, 300}, {195, 500}, 0.15);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the pull closed the sheet";
}
