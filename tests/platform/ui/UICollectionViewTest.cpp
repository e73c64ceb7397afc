#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UICollectionView.h"

using namespace orv;
using orv::testing::ControllerTest;

namespace {

class Tile : public UICollectionViewCell {
    ORV_CLASS(Tile, UICollectionViewCell)
public:
    using UICollectionViewCell::UICollectionViewCell;
    std::string shows;
    Rect framedAs;  // its frame when the data source had it
    int reused = 0;
    void prepareForReuse() override {
        ++reused;
        UICollectionViewCell::prepareForReuse();
    }
};

class Heading : public UICollectionReusableView {
    ORV_CLASS(Heading, UICollectionReusableView)
public:
    using UICollectionReusableView::UICollectionReusableView;
};

// Items per section, sizes per item (the layout's own where none is given), and a log of
// the delegate's calls.
class Items : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    std::vector<int64_t> counts{5};
    std::map<NSIndexPath, Size> sizes;
    std::optional<Size> header;
    std::vector<std::string> log;
    bool refuseSelection = false;
    int asked = 0;

    int64_t numberOfSectionsInCollectionView(UICollectionView&) override { return static_cast<int64_t>(counts.size()); }
    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t s) override { return counts[s]; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& grid,
                                                                               const NSIndexPath& p) override {
        ++asked;
        auto cell = std::static_pointer_cast<Tile>(grid.dequeueReusableCellWithReuseIdentifier("Tile", p));
        cell->shows = std::to_string(p.section) + "." + std::to_string(p.item());
        cell->framedAs = cell->frame();
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        UICollectionView& grid, const std::string& kind, const NSIndexPath& p) override {
        return grid.dequeueReusableSupplementaryViewOfKind(kind, "Heading", p);
    }
    std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                   const NSIndexPath& p) override {
        auto it = sizes.find(p);
        return it == sizes.end() ? std::nullopt : std::optional<Size>(it->second);
    }
    std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&,
                                                                            int64_t) override {
        return header;
    }
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override {
        log.push_back("shouldSelect " + std::to_string(p.item()));
        return !refuseSelection;
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override {
        log.push_back("didSelect " + std::to_string(p.item()));
    }
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override {
        log.push_back("didDeselect " + std::to_string(p.item()));
    }
};

NSIndexPath item(int64_t i, int64_t s = 0) { return NSIndexPath::indexPathForItem(i, s); }

}  // namespace

class GridTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        flow = std::make_shared<UICollectionViewFlowLayout>();
        grid = std::make_shared<UICollectionView>(makeRect(0, 0, 320, 400), flow);
        grid->registerClassForCellWithReuseIdentifier<Tile>("Tile");
        grid->registerClassForSupplementaryViewOfKind<Heading>(UICollectionElementKindSectionHeader, "Heading");
        grid->setDataSource(items);
        grid->setDelegate(items);
        window->addSubview(grid);
    }
    Rect frameOf(const NSIndexPath& p) { return grid->layoutAttributesForItemAtIndexPath(p)->frame; }

    std::shared_ptr<Items> items = std::make_shared<Items>();
    std::shared_ptr<UICollectionViewFlowLayout> flow;
    std::shared_ptr<UICollectionView> grid;
};

// Lines fill across, spread the free room between their items, keep the columns of a full line
// in a last line that the items left short, centre an item that fills a line alone and centre
// shorter items in their line; insets, spacing and headers come first.
TEST_F(GridTest, FlowLayoutPlacesItemsInLines) {
    flow->setItemSize(Size{100, 50});
    flow->setMinimumLineSpacing(8);
    flow->setMinimumInteritemSpacing(0);
    flow->setSectionInset(EdgeInsets{10, 10, 10, 10});
    items->counts = {4, 1};
    items->header = Size{0, 30};
    items->sizes[item(1)] = Size{100, 30};
    grid->layoutIfNeeded();
    // 300 points of room: three items of 100 and no room left between them.
    struct Row { NSIndexPath p; Rect frame; } rows[] = {
        {item(0), makeRect(10, 40, 100, 50)},
        {item(1), makeRect(110, 50, 100, 30)},  // shorter: in the middle of its line
        {item(2), makeRect(210, 40, 100, 50)},
        {item(3), makeRect(10, 98, 100, 50)},  // the last line, left short: in the first column
        {item(0, 1), makeRect(10, 198, 100, 50)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.p);
        EXPECT_EQ(frameOf(r.p), r.frame);
    }
    // The second section: header 158..188, its inset, item, inset.
    EXPECT_EQ(grid->contentSize(), (Size{320, 258}));
    ASSERT_TRUE(grid->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, item(0, 1)));
    EXPECT_EQ(grid->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, item(0, 1))->frame(),
              makeRect(0, 158, 320, 30));

    // Two items in a line of room for three take its first two columns, with no gap between
    // them nor at the start; three of 90 share the free room of a full line.
    items->counts = {2, 0};
    items->sizes.clear();
    grid->reloadData();
    grid->layoutIfNeeded();
    EXPECT_EQ(frameOf(item(0)).origin.x, 10);
    EXPECT_EQ(frameOf(item(1)).origin.x, 110);
    EXPECT_EQ(grid->contentSize().height, 30 + 10 + 50 + 10 + 30);  // an empty section: only its header
    flow->setItemSize(Size{90, 50});
    for (int64_t n : {3, 5}) {
        SCOPED_TRACE(n);
        items->counts = {n, 0};
        grid->reloadData();
        grid->layoutIfNeeded();
        EXPECT_EQ(frameOf(item(1)).origin.x, 115);
        EXPECT_EQ(frameOf(item(2)).origin.x, 220);
        if (n == 5) {
            EXPECT_EQ(frameOf(item(4)).origin, (Point{115, 98}));  // under the second column
        }
    }
    // An item that fills a line alone is centred in it.
    flow->setItemSize(Size{250, 50});
    items->counts = {1, 0};
    grid->reloadData();
    grid->layoutIfNeeded();
    EXPECT_EQ(frameOf(item(0)).origin.x, 35);
}

TEST_F(GridTest, HorizontalStripScrollsAlongAndKeepsOnlyVisibleCells) {
    flow->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    flow->setItemSize(Size{78, 110});
    flow->setMinimumLineSpacing(26);
    flow->setSectionInset(EdgeInsets{27, 16, 27, 16});
    grid->setFrame(makeRect(0, 48, 320, 164));
    items->counts = {20};
    grid->layoutIfNeeded();
    EXPECT_EQ(frameOf(item(0)), makeRect(16, 27, 78, 110));
    EXPECT_EQ(frameOf(item(1)), makeRect(120, 27, 78, 110));
    EXPECT_EQ(grid->contentSize(), (Size{16 + 20 * 78 + 19 * 26 + 16, 164}));
    EXPECT_EQ(grid->indexPathsForVisibleItems().size(), 3u);  // 16..94, 120..198, 224..302; 328.. is out

    // Scrolling hands the cells that leave to the new items; nothing is made twice.
    const int asked = items->asked;
    grid->setContentOffset(Point{1040, 0});
    grid->layoutIfNeeded();
    auto visible = grid->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), item(10));
    EXPECT_GT(items->asked, asked);
    EXPECT_EQ(std::static_pointer_cast<Tile>(grid->cellForItemAtIndexPath(item(10)))->shows, "0.10");
    EXPECT_GT(std::static_pointer_cast<Tile>(grid->cellForItemAtIndexPath(item(10)))->reused, 0);
    EXPECT_EQ(std::static_pointer_cast<Tile>(grid->cellForItemAtIndexPath(item(10)))->framedAs, frameOf(item(10)))
        << "a reused cell reaches the data source in its new place";
    EXPECT_EQ(grid->cellForItemAtIndexPath(item(0)), nullptr);
    EXPECT_EQ(grid->indexPathForItemAtPoint(Point{1060, 50}), item(10));
    EXPECT_EQ(grid->indexPathForItemAtPoint(Point{1040 + 100, 50}), std::nullopt);  // in the spacing

    grid->scrollToItemAtIndexPath(item(19), UICollectionViewScrollPositionNone, false);
    EXPECT_EQ(grid->contentOffset().x, 16 + 19 * 104 + 78 - 320);  // its right edge at the view's
}

// A person's tap goes through the delegate; a refusal leaves the selection; a new item
// replaces the old one; a reload clears it.
TEST_F(GridTest, TapsSelectThroughTheDelegate) {
    grid->layoutIfNeeded();
    ASSERT_TRUE(DeviceInput::tapView(grid->cellForItemAtIndexPath(item(1))));
    EXPECT_EQ(items->log, (std::vector<std::string>{"shouldSelect 1", "didSelect 1"}));
    EXPECT_TRUE(grid->cellForItemAtIndexPath(item(1))->isSelected());
    items->log.clear();
    grid->tapItemAtIndexPath(item(2));
    EXPECT_EQ(items->log, (std::vector<std::string>{"shouldSelect 2", "didDeselect 1", "didSelect 2"}));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), std::vector<NSIndexPath>{item(2)});
    items->refuseSelection = true;
    grid->tapItemAtIndexPath(item(3));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), std::vector<NSIndexPath>{item(2)});
    grid->reloadData();
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());
    grid->setAllowsSelection(false);
    items->log.clear();
    grid->tapItemAtIndexPath(item(0));
    EXPECT_TRUE(items->log.empty());
}

// Updates read the data again; a selection that still exists stays; a new width moves the
// lines; an unregistered identifier is a programming error.
TEST_F(GridTest, UpdatesAndNewWidthsLayOutAgain) {
    flow->setItemSize(Size{100, 100});
    flow->setMinimumInteritemSpacing(0);
    grid->layoutIfNeeded();
    grid->selectItemAtIndexPath(item(4), false, UICollectionViewScrollPositionNone);
    bool done = false;
    grid->performBatchUpdates([&] {
        items->counts = {2};
        grid->deleteItemsAtIndexPaths({item(2), item(3), item(4)});
    }, [&](bool finished) { done = finished; });
    EXPECT_TRUE(done);
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->numberOfItemsInSection(0), 2);
    EXPECT_EQ(grid->visibleCells().size(), 2u);
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());

    EXPECT_EQ(frameOf(item(1)).origin, (Point{110, 0}));  // the columns of a full line of three over 320
    grid->setFrame(makeRect(0, 0, 200, 400));
    grid->layoutIfNeeded();
    EXPECT_EQ(frameOf(item(1)).origin, (Point{100, 0}));

    EXPECT_THROW(grid->dequeueReusableCellWithReuseIdentifier("Nobody", item(0)), std::logic_error);
}
