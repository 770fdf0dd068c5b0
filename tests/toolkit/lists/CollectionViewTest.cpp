/*
 * Drives a scrolling view of reusable cells with simulated touches and checks highlighting,
 * selection, scrolling and cell reuse. Cards serves as both data source and delegate: it hands out
 * dequeued cells and records the selection callbacks, while each Card records its own highlight
 * changes. The fixture puts the view in a window and lays out one frame, so cells exist before the
 * first touch. Time passes through frame() and advance(), which the press delay and the scroll
 * animation depend on. One test runs the flow layout alone, without a view.
 */
#include "toolkit/lists/CollectionView.h"
#include "toolkit/lists/ListsFixture.h"

using namespace tk;
using lists_test::ListsTest;

namespace {

// Keeps a history of highlight changes, because a highlight that came and went would leave no
// trace in the final state.
class Card : public CollectionViewCell {
  public:
    explicit Card(const Rect& frame) : CollectionViewCell(frame) { ++made; }
    void setHighlighted(bool on) override {
        CollectionViewCell::setHighlighted(on);
        setTransform(on ? AffineTransform::makeScale(0.95, 0.95) : AffineTransform{});
        calls.push_back(on ? "highlight" : "unhighlight");
    }
    int item = -1;
    std::vector<std::string> calls;
    // Counts constructions across the whole process, so SetUp has to zero it. A reused cell does
    // not raise it.
    static inline int made = 0;
};

class Cards : public CollectionViewDataSource, public CollectionViewDelegate {
  public:
    int count = 4;
    std::vector<int> selected;
    int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
        CollectionView& view, const IndexPath& ip) override {
        // The cast is valid because Card is the class registered under this identifier. The item
        // is set on every request, since a reused cell still carries its old number.
        auto cell = std::static_pointer_cast<Card>(
            view.dequeueReusableCellWithReuseIdentifier("GamePickerCell", ip));
        cell->item = ip.item();
        return cell;
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
        selected.push_back(ip.item());
    }
    void collectionViewDidDeselectItemAtIndexPath(CollectionView& view,
                                                  const IndexPath& ip) override {
        deselected.push_back(ip.item());
        // Taken during the callback, because the order of deselecting and selecting cannot be seen
        // once the tap is over.
        selectionWhenDeselected = view.indexPathsForSelectedItems();
    }
    std::vector<int> deselected;
    std::vector<IndexPath> selectionWhenDeselected;
};

// The picker's arrangement: one column of 200-high cards 30 apart, 100
// below the top, 30 in from the sides.
class CollectionViewTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        Card::made = 0;
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->minimumInteritemSpacing = 20;
        layout->minimumLineSpacing = 30;
        // The view is 390 wide with 30 at each side, which leaves 330. One card fills the line, so
        // the cards form a single column.
        layout->itemSize = {390 - 60, 200};
        view = std::make_shared<CollectionView>(Rect{0, 0, 390, 844}, layout);
        view->registerClass<Card>("GamePickerCell");
        view->setContentInset({100, 30, 30, 30});
        window->addSubview(view);
        view->setDataSource(cards);
        view->setDelegate(cards);
        frame();
    }
    // The cell is dereferenced unchecked, so the item must be on screen: the view returns null for
    // items it has no cell for.
    Card& card(int item) {
        return static_cast<Card&>(*view->cellForItemAtIndexPath(IndexPath::forItem(item, 0)));
    }
    std::shared_ptr<CollectionView> view;
    std::shared_ptr<Cards> cards = std::make_shared<Cards>();
};

TEST_F(CollectionViewTest, FlowLayoutStacksCardsInOneColumnBelowTheInset) {
    // The cards start at y = 100, 330, 560 and 790. The last one starts above the bottom edge at
    // 844, so it counts as visible.
    ASSERT_EQ(view->indexPathsForVisibleItems().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(card(i).convertRectToView(card(i).bounds(), nullptr),
                  Rect(30, 100 + i * 230, 330, 200));
    EXPECT_EQ(view->contentSize(), Size(330, 4 * 200 + 3 * 30));
    // Content of 890 plus the bottom inset of 30 is 920, which leaves 76 to scroll in a view 844
    // high.
    EXPECT_EQ(view->maximumContentOffset().y, 4 * 200 + 3 * 30 + 30 - 844);
}

TEST_F(CollectionViewTest, FlowLayoutSpreadsSeveralItemsAcrossALine) {
    struct Case {
        double width;
        Size item;
        double interitem;
        int count;
        std::vector<Rect> expected;
    };
    // Three items of 20 with gaps of at least 10 need 80 of the 100, and a fourth would need 110.
    // The 40 left over widens to two gaps of 20, so x is 0, 40 and 80. The next line starts at 10
    // + 5 = 15. Two items of 60 would need 130, so each stands alone at (100 - 60) / 2 = 20.
    const Case cases[] = {
        // Three fit: spread to both edges.
        {100, {20, 10}, 10, 4, {{0, 0, 20, 10}, {40, 0, 20, 10}, {80, 0, 20, 10}, {0, 15, 20, 10}}},
        // Only one fits: centred.
        {100, {60, 10}, 10, 2, {{20, 0, 60, 10}, {20, 15, 60, 10}}},
    };
    for (const Case& c : cases) {
        CollectionViewFlowLayout layout;
        layout.itemSize = c.item;
        layout.minimumInteritemSpacing = c.interitem;
        layout.minimumLineSpacing = 5;
        auto result = layout.layout(c.width, {c.count});
        EXPECT_EQ(result.frames.at(0), c.expected);
    }
}

TEST_F(CollectionViewTest, TapHighlightsThenSelectsAndADragOnlyScrolls) {
    down({200, 200});
    EXPECT_FALSE(card(0).isHighlighted()) << "a scroll may still start";
    // The highlight waits for this delay, which gives the scroll view time to claim the touch as a
    // drag.
    advance(tk::ScrollView::kContentTouchDelay);
    EXPECT_TRUE(card(0).isHighlighted());
    EXPECT_EQ(card(0).transform(), AffineTransform::makeScale(0.95, 0.95));
    advance(0.05);
    up({200, 200});
    EXPECT_EQ(cards->selected, std::vector<int>{0});
    EXPECT_TRUE(card(0).isSelected());
    EXPECT_EQ(card(0).calls, (std::vector<std::string>{"highlight", "unhighlight"}));
    // The pressed card's transform survives the layout pass.
    EXPECT_EQ(card(0).convertRectToView(card(0).bounds(), nullptr), Rect(30, 100, 330, 200));

    // A scroll that starts at once never presses the card under the finger.
    drag({200, 450}, {200, 200}, 0.3);
    // Lets the scroll come to rest, so a late highlight or selection would have shown up.
    advance(3);
    EXPECT_EQ(cards->selected, std::vector<int>{0});
    EXPECT_TRUE(card(1).calls.empty());
    // At rest below the top inset the offset is -100, so anything greater means that the content
    // moved.
    EXPECT_GT(view->contentOffset().y, -100);
}

TEST_F(CollectionViewTest, ChoosingAnotherCardTakesTheSelectionFromTheFirst) {
    // y = 200 falls in card 0, which spans 100 to 300, and y = 450 in card 1, which spans 330 to
    // 530.
    tap({200, 200});
    tap({200, 450});
    EXPECT_EQ(cards->selected, (std::vector<int>{0, 1}));
    EXPECT_EQ(cards->deselected, std::vector<int>{0});
    // Empty means that the old card had already left the selection and the new one had not yet
    // joined it when the delegate was told.
    EXPECT_TRUE(cards->selectionWhenDeselected.empty());
    EXPECT_FALSE(card(0).isSelected());
    EXPECT_TRUE(card(1).isSelected());
    EXPECT_EQ(view->indexPathsForSelectedItems(), std::vector<IndexPath>{IndexPath::forItem(1, 0)});

    // Lifting on the chosen card again tells nobody of a deselection.
    tap({200, 450});
    EXPECT_EQ(cards->deselected, std::vector<int>{0});
}

TEST_F(CollectionViewTest, ManyItemsReuseCellsAndKeepTheirItems) {
    cards->count = 40;
    view->reloadData();
    frame();
    // 40 cards take 9170 points. Thirty drags of 600 points are more than enough to reach the end,
    // and the cells are checked after each one while they are being recycled.
    for (int i = 0; i < 30; ++i) {
        drag({200, 800}, {200, 200}, 0.1);
        advance(0.3);
        for (auto& ip : view->indexPathsForVisibleItems())
            EXPECT_EQ(static_cast<Card&>(*view->cellForItemAtIndexPath(ip)).item, ip.item());
    }
    advance(3);
    EXPECT_NE(view->cellForItemAtIndexPath(IndexPath::forItem(39, 0)), nullptr);
    // A height of 844 can touch at most five cards at a pitch of 230, so six allows one spare. The
    // four cells made in SetUp are included.
    EXPECT_LE(Card::made, 6);
}

TEST_F(CollectionViewTest, ACardScrolledAwayWhilePressedLeavesUnhighlightedAndUnpressed) {
    cards->count = 40;
    view->reloadData();
    frame();
    down({200, 200});
    advance(tk::ScrollView::kContentTouchDelay);
    // The shared pointer keeps the cell alive after the view has let go of it, so its state can
    // still be checked.
    auto pressed =
        std::static_pointer_cast<Card>(view->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_TRUE(pressed && pressed->isHighlighted());
    // Moves card 0, at 0 to 200 in the content, far above the visible part while the finger is
    // still down.
    view->setContentOffset({0, 2000});
    frame();
    ASSERT_EQ(view->cellForItemAtIndexPath(IndexPath::forItem(0, 0)), nullptr);
    EXPECT_FALSE(pressed->isHighlighted());
    EXPECT_EQ(pressed->calls, (std::vector<std::string>{"highlight", "unhighlight"}));
    // Cells reused further down show no press, and the lift selects nothing.
    for (auto& ip : view->indexPathsForVisibleItems())
        EXPECT_FALSE(view->cellForItemAtIndexPath(ip)->isHighlighted()) << ip.item();
    up({200, 200});
    EXPECT_TRUE(cards->selected.empty());
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

}  // namespace
