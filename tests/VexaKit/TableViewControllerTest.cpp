/*
 * Shows small subclasses of TableViewController in a window and checks the table they get: its
 * defaults, its rows and how it works with a navigation bar that has a large title. The bar's
 * height and the list's scroll position are tied together, so the later tests move the list, by
 * offset or by touch, and then read the bar. Layout is brought up to date by frame() or advance(),
 * which must come between a change and the checks on it.
 */
#include "VexaKit/Sources/VexaKit/TableViewController.h"

#include <gtest/gtest.h>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/UiFixture.h"

namespace {

// Overrides nothing, so what the tests read from it are the base class's own answers.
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
    // Section 0 has two rows and section 1 has three, so an answer given for the wrong section
    // shows up in the count.
    int numberOfRowsInSection(int section) override { return section + 2; }
    void configureCell(tk::TableViewCell& cell, tk::TableView&,
                       const tk::IndexPath& indexPath) override {
        // The text is section, then row: the third row of the second section reads "1.2".
        cell.textLabel()->setText(std::to_string(indexPath.section) + "." +
                                  std::to_string(indexPath.row));
    }
};

// A long list of sections under headers, titled large.
class Titled : public TableViewController {
  public:
    void viewDidLoad() override {
        TableViewController::viewDidLoad();
        view()->setBackgroundColor(tk::Color::white());
        setTitle("Menu");
        navigationItem().largeTitleDisplayMode = tk::LargeTitleDisplayMode::Always;
    }
    int numberOfSections() override { return 4; }
    int numberOfRowsInSection(int) override { return 8; }
    // The header is blank and white like the view behind it, so it adds no dark pixels to those
    // the collapse test counts as the small title.
    std::shared_ptr<tk::View> tableViewViewForHeaderInSection(tk::TableView&, int) override {
        auto header = std::make_shared<tk::View>();
        header->setBackgroundColor(tk::Color::white());
        return header;
    }
    double tableViewHeightForHeaderInSection(tk::TableView&, int) override { return 40; }
};

class KitTableTest : public UiTest {
  protected:
    // Shows `screen` as the root of a navigation stack whose bar prefers
    // large titles, laid out.
    std::shared_ptr<tk::NavigationController> showUnderLargeTitles(
        std::shared_ptr<tk::ViewController> screen) {
        auto nav = std::make_shared<tk::NavigationController>(std::move(screen));
        // The preference is set before the first layout, so the bar has its full height when the
        // tests take their starting measurements.
        nav->navigationBar().setPrefersLargeTitles(true);
        window->setRootViewController(nav);
        frame();
        return nav;
    }
};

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
    // The one default row is a real cell under the kit's identifier, with no text label made for
    // it.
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
    // forRow takes the row first and the section second, the reverse of the order in the cell's
    // text. This is the last row of section 1.
    auto cell = table.cellForRowAtIndexPath(tk::IndexPath::forRow(2, 1));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(dynamic_cast<OwnRows::Cell*>(cell.get())) << "its class replaced the plain one";
    EXPECT_EQ(cell->textLabel()->text(), "1.2");
}

TEST_F(KitTableTest, RowsStartBelowTheNavigationBarAndScrollUnderIt) {
    auto screen = std::make_shared<Plain>();
    auto nav = showUnderLargeTitles(screen);
    const double bar = nav->navigationBar().barHeight();
    // The table still fills the whole view behind the bar. It is the top inset, equal to the bar's
    // height, that moves the first row down, which is why rows can later pass under the bar.
    EXPECT_EQ(screen->tableView()->frame(), screen->view()->bounds());
    EXPECT_DOUBLE_EQ(screen->tableView()->contentInset().top, bar);
    EXPECT_DOUBLE_EQ(screen->tableView()->contentInset().bottom, 34) << "the home indicator";
    auto cell = screen->tableView()->cellForRowAtIndexPath(tk::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->convertPointToView({0, 0}, nullptr).y, bar);
}

// Scrolling the list up collapses the large title into the small centred one,
// with the section header sticking right under what is left of the bar and
// the backdrop showing once rows pass under it; scrolling back restores it,
// and pulling down stretches it.
TEST_F(KitTableTest, ALargeTitleCollapsesAsTheListScrollsAndComesBack) {
    auto screen = std::make_shared<Titled>();
    auto nav = showUnderLargeTitles(screen);
    tk::NavigationBar& bar = nav->navigationBar();
    tk::TableView& table = *screen->tableView();
    const double full = bar.barHeight();
    // The offset at which the first row sits just below the full bar is the negative of the top
    // inset. Each step below is measured from it.
    const double rest = -table.contentInset().top;
    // Dark pixels where the small title goes: the middle of the bar's top row.
    auto smallTitleInk = [&] {
        tk::render::DrawList list;
        tk::Application::shared().compose(list);
        auto renderer = tk::render::Renderer::makeSoftware(390, 844);
        renderer->clear(tk::Color::white());
        renderer->draw(list);
        auto pixels = renderer->readPixels();
        const double top = bar.statusBarInset();
        int ink = 0;
        for (int y = int(top) + 8; y < int(top) + 36; ++y)
            for (int x = 150; x < 240; ++x)
                ink += pixels->rgba[(size_t(y) * pixels->width + x) * 4] < 128;
        return ink;
    };
    // The top of the first section's header in window coordinates, or -1 when the table has no
    // view for it, which cannot match the bar's lower edge.
    auto headerTop = [&] {
        auto header = table.headerViewForSection(0);
        return header ? header->convertPointToView({0, 0}, nullptr).y : -1;
    };
    EXPECT_EQ(smallTitleInk(), 0);

    struct Step {
        double scrolled, height, collapse;
        bool backdrop;
    };
    // The large title takes up 52 points. Scrolling by 26 is half of that, so the collapse is 0.5;
    // by 300 it stops at 1 and the bar loses no more than 52. Pulling down by 30 adds 30 to the
    // height while the collapse stays 0. The order matters: the step back to 0 follows the full
    // collapse, and so shows the title returning.
    for (const Step& step : {Step{26, full - 26, 0.5, false}, Step{300, full - 52, 1, true},
                             Step{0, full, 0, false}, Step{-30, full + 30, 0, false}}) {
        SCOPED_TRACE(step.scrolled);
        table.setContentOffset({0, rest + step.scrolled});
        frame();
        EXPECT_DOUBLE_EQ(bar.frame().height(), step.height);
        EXPECT_DOUBLE_EQ(bar.largeTitleCollapse(), step.collapse);
        EXPECT_EQ(bar.showsBackdrop(), step.backdrop);
        if (step.scrolled > 0) {
            EXPECT_DOUBLE_EQ(headerTop(), bar.frame().maxY()) << "no rows between bar and header";
        }
        if (step.collapse == 1) {
            EXPECT_GT(smallTitleInk(), 40) << "the small title";
        }
        if (step.scrolled == 0) {
            EXPECT_EQ(smallTitleInk(), 0);
        }
    }
    // The inset keeps the full bar's height even after the bar has shrunk and stretched. If it
    // followed the bar, the resting offset would shift during a scroll.
    EXPECT_DOUBLE_EQ(table.contentInset().top, full) << "the rows' resting place stays";
}

// A drag or flick that leaves the large title part collapsed eases on to the
// nearer end, fully large or fully collapsed; pulled down it springs back.
TEST_F(KitTableTest, AListNeverRestsWithItsLargeTitlePartCollapsed) {
    struct Device {
        const char* name;
        tk::Size size;
        tk::UserInterfaceIdiom idiom;
    };
    struct Drag {
        double by, seconds, pause;  // up by, lasting, held still before lifting
        double collapse;            // once it has come to rest
    };
    for (const Device& device : {Device{"phone", {390, 844}, tk::UserInterfaceIdiom::Phone},
                                 Device{"tablet", {820, 1180}, tk::UserInterfaceIdiom::Pad}}) {
        // Halfway is 26 of the 52 points. Held still before lifting, a drag of 20 falls back to 0
        // and one of 36 goes on to 1. Let go while still moving, 20 and even 12 carry on to 1. The
        // pull down by 60 ends at 0.
        for (const Drag& drag : {Drag{20, 0.4, 0.3, 0}, Drag{36, 0.4, 0.3, 1}, Drag{20, 0.5, 0, 1},
                                 Drag{-60, 0.3, 0.1, 0}, Drag{12, 0.1, 0, 1}}) {
            SCOPED_TRACE(std::string(device.name) + " drag " + std::to_string(drag.by));
            // Each case gets its own screen, window and controller, so no scroll position carries
            // over from the case before.
            tk::Application::shared().setScreen(device.size, 1, device.idiom);
            window = std::make_shared<tk::Window>(tk::Rect({0, 0}, device.size));
            window->makeKeyAndVisible();
            auto screen = std::make_shared<Titled>();
            auto nav = showUnderLargeTitles(screen);
            tk::NavigationBar& bar = nav->navigationBar();
            // The touch starts low on the screen, over the rows. The y axis points down, so a
            // positive distance is subtracted to move up: on the phone a drag of 20 goes from
            // 590.8 to 570.8.
            const tk::Point from{device.size.width / 2, device.size.height * 0.7};
            // The loop variable hides the fixture's method of the same name, hence this->. The
            // finger stays down after the move, so the pause can pass before up() lifts it.
            this->drag(from, from - tk::Point{0, drag.by}, drag.seconds, false);
            advance(drag.pause);
            up(from - tk::Point{0, drag.by});
            // It moves on, not jumps.
            frame();
            // Read one frame after lifting. A jump would already give 0 or 1, so the upward drags
            // must be strictly between them here.
            const double justAfter = bar.largeTitleCollapse();
            advance(2);
            EXPECT_DOUBLE_EQ(bar.largeTitleCollapse(), drag.collapse);
            EXPECT_FALSE(screen->tableView()->isDecelerating());
            // barHeight() still gives the full height when the title is collapsed, so the frame
            // should be 52 less at collapse 1 and equal to it at 0.
            EXPECT_DOUBLE_EQ(bar.frame().height(), bar.barHeight() - 52 * drag.collapse);
            if (drag.by > 0) {
                EXPECT_GT(justAfter, 0);
                EXPECT_LT(justAfter, 1);
            }
        }
    }
}
