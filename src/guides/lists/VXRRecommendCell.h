#pragma once
// Two ready rows for lists of guides. VXRRecommendCell shows one group of recommended guides:
// the group's name and subtitle over a strip of covers that scrolls sideways (a grid with a
// horizontal flow layout whose cells are _BookCell). A tap on a cover, or on the group's
// title, goes to the row's delegate. VXRSuggestBookCell is a plain row for a suggested guide
// title.
//
// The strip reads its covers again only when another group object is set; setting the same
// group keeps its offset. When a person starts dragging the strip of a row that the table
// shows only in part, the table first scrolls to show the whole row.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UITableViewCell.h"

namespace orv {
class UIButton;
class UILabel;
class UITableView;
}  // namespace orv
namespace orv::store {
class BookGroupItem;
class BookItem;
}  // namespace orv::store

namespace orv::guides {

class VXRBookBtnView;
class VXRRecommendCell;

// Both operations are required: the row calls them without asking.
class VXRRecommendCellDelegate {
public:
    virtual ~VXRRecommendCellDelegate() = default;
    virtual void groupCellClickedOnGroup(VXRRecommendCell& cell, const std::shared_ptr<store::BookGroupItem>& group) = 0;
    virtual void groupCellClickedOnBook(VXRRecommendCell& cell, const std::shared_ptr<store::BookItem>& book) = 0;
};

// One cover of the strip.
class _BookCell : public orv::UICollectionViewCell {
    ORV_CLASS(_BookCell, orv::UICollectionViewCell)
public:
    explicit _BookCell(const orv::Rect& frame);
    const std::shared_ptr<VXRBookBtnView>& bookView() const { return bookView_; }

private:
    std::shared_ptr<VXRBookBtnView> bookView_;
};

class VXRRecommendCell : public orv::UITableViewCell, public orv::UICollectionViewDataSource,
                         public orv::UICollectionViewDelegateFlowLayout {
    ORV_CLASS(VXRRecommendCell, orv::UITableViewCell)
public:
    static constexpr double kTitleHeight = 48;
    static constexpr double kStripHeight = 164;
    static constexpr double kHeight = kTitleHeight + kStripHeight;
    static constexpr const char* kBookCellIdentifier = "_BookCell";

    // The row with its title parts and strip; the strip asks the row for its covers.
    static std::shared_ptr<VXRRecommendCell> initWithFrame(const orv::Rect& frame);
    static std::shared_ptr<VXRRecommendCell> initWithStyle(orv::UITableViewCellStyle style,
                                                           const std::string& reuseIdentifier);
    VXRRecommendCell(orv::UITableViewCellStyle style, const std::string& reuseIdentifier);
    ~VXRRecommendCell() override;

    // Only another group object is taken.
    void setGroupItemData(const std::shared_ptr<store::BookGroupItem>& group);
    const std::shared_ptr<store::BookGroupItem>& groupItemData() const { return groupItemData_; }
    const std::vector<std::shared_ptr<store::BookItem>>& arrayBookItem() const { return arrayBookItem_; }

    void groupClicked();
    void bookClicked(const std::shared_ptr<VXRBookBtnView>& sender);

    std::shared_ptr<VXRRecommendCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRRecommendCellDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<orv::UITableView> parentTableview() const { return parentTableview_.lock(); }
    void setParentTableview(const std::shared_ptr<orv::UITableView>& table) { parentTableview_ = table; }

    // ---- The strip --------------------------------------------------------------------------
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView& collectionView, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        orv::UICollectionView& collectionView, const orv::NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(orv::UIScrollView& scrollView) override;

    // Parts of the layout.
    const std::shared_ptr<orv::UILabel>& groupNameLabel() const { return groupNameLabel_; }
    const std::shared_ptr<orv::UILabel>& groupSubTitleLabel() const { return groupSubTitleLabel_; }
    const std::shared_ptr<orv::UIView>& groupTitleView() const { return groupTitleView_; }
    const std::shared_ptr<orv::UIButton>& clickedBtn() const { return clickedBtn_; }
    const std::shared_ptr<orv::UICollectionView>& booksCollectionView() const { return booksCollectionView_; }

private:
    void buildTitle();
    void buildStrip();

    std::shared_ptr<orv::UILabel> groupNameLabel_, groupSubTitleLabel_;
    std::shared_ptr<orv::UIView> groupTitleView_;
    std::shared_ptr<orv::UIButton> clickedBtn_;
    std::shared_ptr<orv::UICollectionView> booksCollectionView_;
    std::shared_ptr<store::BookGroupItem> groupItemData_;
    std::vector<std::shared_ptr<store::BookItem>> arrayBookItem_;
    std::weak_ptr<VXRRecommendCellDelegate> delegate_;
    std::weak_ptr<orv::UITableView> parentTableview_;
};

// A suggested guide title; the platform row with one more label and the keyword it stands
// for.
class VXRSuggestBookCell : public orv::UITableViewCell {
    ORV_CLASS(VXRSuggestBookCell, orv::UITableViewCell)
public:
    VXRSuggestBookCell(orv::UITableViewCellStyle style, const std::string& reuseIdentifier);

    const std::string& suggestKeyword() const { return suggestKeyword_; }
    void setSuggestKeyword(std::string keyword) { suggestKeyword_ = std::move(keyword); }
    const std::shared_ptr<orv::UILabel>& bookNameLabel() const { return bookNameLabel_; }

private:
    std::string suggestKeyword_;
    std::shared_ptr<orv::UILabel> bookNameLabel_;
};

}  // namespace orv::guides
