// The recommended-books row in a table on the key window: its strip of covers, what setting
// the same group keeps, the taps it hands to its delegate, and the table it scrolls when a
// person starts dragging the strip of a row shown only in part.
#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/lists/VXRBookBtnView.h"
#include "guides/lists/VXRRecommendCell.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "store/items/BookItem.h"

namespace liststest {
namespace {

using orv::store::BaseItem;
using orv::store::BookGroupItem;
using orv::store::BookItem;

std::shared_ptr<BookGroupItem> group(const std::string& id, int books) {
    orv::Json list = orv::Json::array();
    for (int i = 0; i < books; ++i)
        list.push_back({{"id", id + "-" + std::to_string(i)}, {"title", "攻略" + id + std::to_string(i)}});
    return BaseItem::withDictionary<BookGroupItem>(
        orv::Json{{"id", id}, {"name", "推荐" + id}, {"subtitle", "副标题" + id}, {"books", list}});
}

// A table of groups, one row each; it records what its rows hand to their delegate.
class GroupList : public orv::UITableViewDataSource, public orv::UITableViewDelegate,
                  public VXRRecommendCellDelegate, public std::enable_shared_from_this<GroupList> {
public:
    int64_t tableViewNumberOfRowsInSection(orv::UITableView&, int64_t) override {
        return static_cast<int64_t>(groups.size());
    }
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                         const orv::NSIndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<VXRRecommendCell>(table.dequeueReusableCellWithIdentifier("group"));
        if (!cell) cell = VXRRecommendCell::initWithStyle(orv::UITableViewCellStyle::Default, "group");
        cell->setParentTableview(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
        cell->setDelegate(shared_from_this());
        cell->setGroupItemData(groups.at(static_cast<size_t>(path.row)));
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return VXRRecommendCell::kHeight;
    }
    void groupCellClickedOnGroup(VXRRecommendCell&, const std::shared_ptr<BookGroupItem>& g) override {
        clicks.push_back("group " + (g ? g->id() : ""));
    }
    void groupCellClickedOnBook(VXRRecommendCell&, const std::shared_ptr<BookItem>& b) override {
        clicks.push_back("book " + (b ? b->id() : ""));
    }

    std::vector<std::shared_ptr<BookGroupItem>> groups;
    std::vector<std::string> clicks;
};

class RecommendRowTest : public GuideListFixture {
protected:
    void SetUp() override {
        GuideListFixture::SetUp();
        list = std::make_shared<GroupList>();
        list->groups = {group("g1", 5), group("g2", 2), group("g3", 1)};
        // Below the navigation bar, room for one row and a part of the next.
        table = std::make_shared<orv::UITableView>(orv::makeRect(0, 64, 320, 300), orv::UITableViewStyle::Plain);
        table->setDataSource(list);
        table->setDelegate(list);
        root->view()->addSubview(table);
        settle();
    }
    std::shared_ptr<VXRRecommendCell> row(int64_t r) {
        return std::dynamic_pointer_cast<VXRRecommendCell>(table->cellForRowAtIndexPath({0, r}));
    }
    static std::vector<std::string> shownBooks(orv::UICollectionView& strip) {
        std::vector<std::string> ids;
        for (const auto& path : strip.indexPathsForVisibleItems()) {
            auto cell = std::dynamic_pointer_cast<_BookCell>(strip.cellForItemAtIndexPath(path));
            ids.push_back(cell && cell->bookView()->bookData() ? cell->bookView()->bookData()->id() : "?");
        }
        return ids;
    }

    std::shared_ptr<GroupList> list;
    std::shared_ptr<orv::UITableView> table;
};

TEST_F(RecommendRowTest, TheStripShowsTheGroupsCoversAndTheSameGroupKeepsItsOffset) {
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->groupNameLabel()->text(), "推荐g1");
    EXPECT_EQ(first->groupSubTitleLabel()->text(), "副标题g1");
    auto strip = first->booksCollectionView();
    ASSERT_EQ(strip->superview().get(), first.get());
    EXPECT_EQ(strip->frame(), orv::makeRect(0, 48, 320, 164));
    // Covers 78 x 110 from x 16 at steps of 78 + 26; three fit in 320 points.
    EXPECT_EQ(strip->layoutAttributesForItemAtIndexPath({0, 1})->frame, orv::makeRect(120, 27, 78, 110));
    EXPECT_EQ(strip->contentSize().width, 16 + 5 * 78 + 4 * 26 + 16);
    EXPECT_EQ(shownBooks(*strip), (std::vector<std::string>{"g1-0", "g1-1", "g1-2"}));

    strip->setContentOffset({150, 0}, false);
    settle();
    const auto g1 = list->groups[0];
    g1->setBooks(std::make_shared<std::vector<std::shared_ptr<BookItem>>>());
    first->setGroupItemData(g1);
    settle();
    EXPECT_EQ(strip->contentOffset().x, 150);
    EXPECT_EQ(strip->numberOfItemsInSection(0), 5);

    first->setGroupItemData(list->groups[1]);
    settle();
    EXPECT_EQ(strip->contentOffset().x, 0);
    EXPECT_EQ(shownBooks(*strip), (std::vector<std::string>{"g2-0", "g2-1"}));
    EXPECT_EQ(first->groupNameLabel()->text(), "推荐g2");
}

TEST_F(RecommendRowTest, ACoverTapAndTheGroupTitleReachTheDelegate) {
    auto first = row(0);
    ASSERT_TRUE(first);
    auto cover = std::dynamic_pointer_cast<_BookCell>(first->booksCollectionView()->cellForItemAtIndexPath({0, 1}));
    ASSERT_TRUE(cover);
    ASSERT_TRUE(orv::DeviceInput::tapView(cover->bookView()));
    ASSERT_TRUE(orv::DeviceInput::tapView(first->clickedBtn()));
    EXPECT_EQ(list->clicks, (std::vector<std::string>{"book g1-1", "group g1"}));
    // A cover handed out again for another group answers with its new guide, once.
    list->clicks.clear();
    first->setGroupItemData(list->groups[2]);
    settle();
    cover = std::dynamic_pointer_cast<_BookCell>(first->booksCollectionView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cover);
    ASSERT_TRUE(orv::DeviceInput::tapView(cover->bookView()));
    EXPECT_EQ(list->clicks, std::vector<std::string>{"book g3-0"});
}

TEST_F(RecommendRowTest, DraggingTheStripOfAPartlyHiddenRowFirstShowsTheWholeRow) {
    auto second = row(1);
    ASSERT_TRUE(second);
    ASSERT_EQ(table->contentOffset().y, 0);
    orv::DeviceInput::dragScrollView(*second->booksCollectionView(), {-40, 0});
    settle();
    // The row spans 212 to 424 in a table 300 high.
    EXPECT_EQ(table->contentOffset().y, 2 * VXRRecommendCell::kHeight - 300);
    // A row already in full view leaves the table where it is.
    orv::DeviceInput::dragScrollView(*second->booksCollectionView(), {-40, 0});
    settle();
    EXPECT_EQ(table->contentOffset().y, 2 * VXRRecommendCell::kHeight - 300);
}

}  // namespace
}  // namespace liststest
