/*
 * Builds the row of recommended guides and the plain row for a suggested title. The constructor
 * lays out only the title area; initWithStyle and initWithFrame add the strip afterwards, because
 * the strip needs a shared pointer to the row. setGroupItemData copies the group's books into
 * arrayBookItem_, and the strip then asks the row for their count and covers through the data
 * source methods. Taps on the title or a cover pass through groupClicked and bookClicked to a
 * weakly held delegate, and are dropped if it is gone.
 */
#include "guides/lists/VXRRecommendCell.h"

#include "guides/lists/VXRBookBtnView.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/BookItem.h"

namespace orv::guides {

namespace {
// Starting width only: the parts are placed for 320 points, and their autoresizing masks adapt
// them when the row gets its real width.
constexpr double kWidth = 320;
}  // namespace

// ---- _BookCell --------------------------------------------------------------------------------

_BookCell::_BookCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    // The cover takes the cell's size but a zero origin, because it is placed in the content
    // view's coordinates and not in those of the strip.
    bookView_ = std::make_shared<VXRBookBtnView>(orv::Rect{{0, 0}, frame.size});
    bookView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(bookView_);
}

// ---- VXRRecommendCell -----------------------------------------------------------------------

VXRRecommendCell::VXRRecommendCell(orv::UITableViewCellStyle style, const std::string& reuseIdentifier)
    : orv::UITableViewCell(style, reuseIdentifier) {
    setFrame(orv::makeRect(0, 0, kWidth, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    // Only the title is built here. buildStrip calls shared_from_this(), which throws until a
    // shared_ptr owns the row, so it waits for initWithStyle; a row made by the constructor alone
    // has a null booksCollectionView_.
    buildTitle();
}

VXRRecommendCell::~VXRRecommendCell() = default;

std::shared_ptr<VXRRecommendCell> VXRRecommendCell::initWithStyle(orv::UITableViewCellStyle style,
                                                                  const std::string& reuseIdentifier) {
    auto cell = std::make_shared<VXRRecommendCell>(style, reuseIdentifier);
    cell->buildStrip();
    return cell;
}

// The title and strip exist before the frame is applied, so their masks take up the change from
// the 320-point starting width.
std::shared_ptr<VXRRecommendCell> VXRRecommendCell::initWithFrame(const orv::Rect& frame) {
    auto cell = initWithStyle(orv::UITableViewCellStyle::Default, "");
    cell->setFrame(frame);
    return cell;
}

void VXRRecommendCell::buildTitle() {
    groupTitleView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, kWidth, kTitleHeight));
    groupTitleView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    groupTitleView_->setBackgroundColor(orv::UIColor::clearColor());
    groupNameLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(16, 8, 240, 20));
    groupNameLabel_->setFont(orv::UIFont::boldSystemFontOfSize(16));
    groupNameLabel_->setTextColor(orv::UIColor::colorWithRGB(0x333333));
    groupNameLabel_->setBackgroundColor(orv::UIColor::clearColor());
    groupTitleView_->addSubview(groupNameLabel_);
    groupSubTitleLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(16, 29, 240, 14));
    groupSubTitleLabel_->setFont(orv::UIFont::systemFontOfSize(12));
    groupSubTitleLabel_->setTextColor(orv::UIColor::colorWithRGB(0xA4A4A4));
    groupSubTitleLabel_->setBackgroundColor(orv::UIColor::clearColor());
    groupTitleView_->addSubview(groupSubTitleLabel_);
    auto arrow = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("poi_arrow_icon"));
    // Leaves 16 points to the right edge and centres the arrow in the title: x is 320 - 16 - 8 =
    // 296, y is (48 - 14) / 2 = 17. The flexible left margin keeps the right gap when the row
    // widens.
    arrow->setFrame(orv::makeRect(kWidth - 16 - 8, (kTitleHeight - 14) / 2, 8, 14));
    arrow->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    groupTitleView_->addSubview(arrow);
    // The whole title answers a tap: the group's own list.
    clickedBtn_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    clickedBtn_->setFrame(groupTitleView_->bounds());
    clickedBtn_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    clickedBtn_->setAccessibilityLabel("推荐攻略组");
    // The constructor runs this method, so no weak pointer to the row itself can be had yet. The
    // title view stands in for it, which requires that nothing keeps that view alive longer than
    // the row.
    std::weak_ptr<orv::UIView> alive = groupTitleView_;
    clickedBtn_->addTarget({}, [this, alive](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (alive.lock()) groupClicked();
    }, orv::UIControlEventTouchUpInside);
    // Added after the labels and the arrow, so the button lies over them and receives the touches.
    groupTitleView_->addSubview(clickedBtn_);
    contentView()->addSubview(groupTitleView_);
}

void VXRRecommendCell::buildStrip() {
    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    layout->setScrollDirection(orv::UICollectionViewScrollDirection::Horizontal);
    // One line of covers fits exactly: 164 - 27 - 27 leaves 110. When scrolling sideways the line
    // spacing is the gap between neighbours, so covers start at x = 16, 120 and 224, 78 + 26 = 104
    // apart.
    layout->setItemSize({78, 110});
    layout->setMinimumLineSpacing(26);
    layout->setSectionInset(orv::EdgeInsets{27, 16, 27, 16});
    booksCollectionView_ =
        std::make_shared<orv::UICollectionView>(orv::makeRect(0, kTitleHeight, kWidth, kStripHeight), layout);
    booksCollectionView_->setAutoresizingMask(kResizesInEveryDirection);
    booksCollectionView_->setBackgroundColor(orv::UIColor::clearColor());
    booksCollectionView_->setShowsHorizontalScrollIndicator(false);
    booksCollectionView_->setAccessibilityLabel("推荐攻略");
    auto self = std::static_pointer_cast<VXRRecommendCell>(shared_from_this());
    booksCollectionView_->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(self));
    booksCollectionView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    // Must use the identifier that collectionViewCellForItemAtIndexPath dequeues, as that method
    // expects a _BookCell back.
    booksCollectionView_->registerClassForCellWithReuseIdentifier<_BookCell>(kBookCellIdentifier);
    // On the row itself, over the content view.
    addSubview(booksCollectionView_);
}

void VXRRecommendCell::setGroupItemData(const std::shared_ptr<store::BookGroupItem>& group) {
    ORV_DCHECK_MAIN_THREAD();
    // Compared by pointer, so a group whose contents changed in place is not read again.
    if (group == groupItemData_) return;
    groupItemData_ = group;
    groupNameLabel_->setText(group ? group->name() : "");
    auto books = group ? group->books() : nullptr;
    // Replaced before reloadData(), since the strip reads its count and covers from this list. A
    // null group or a null book list leaves it empty.
    arrayBookItem_ = books ? *books : std::vector<std::shared_ptr<store::BookItem>>{};
    if (booksCollectionView_) {
        booksCollectionView_->reloadData();
        booksCollectionView_->setContentOffset({0, 0}, false);
    }
    groupSubTitleLabel_->setText(group ? group->subtitle() : "");
}

void VXRRecommendCell::groupClicked() {
    ORV_DCHECK_MAIN_THREAD();
    // Keeps the row alive for the whole call, as the delegate may drop the last other reference to
    // it while handling the tap.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->groupCellClickedOnGroup(*this, groupItemData_);
}

void VXRRecommendCell::bookClicked(const std::shared_ptr<VXRBookBtnView>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // A null sender is reported as a null book, just like a cover that has no guide.
    if (auto d = delegate()) d->groupCellClickedOnBook(*this, sender ? sender->bookData() : nullptr);
}

int64_t VXRRecommendCell::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(arrayBookItem_.size());
}

std::shared_ptr<orv::UICollectionViewCell> VXRRecommendCell::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& collectionView, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<_BookCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(kBookCellIdentifier, indexPath));
    const auto& button = cell->bookView();
    const auto item = static_cast<size_t>(indexPath.item());
    // An index past the end clears the cover instead of reading outside the list; a reused cell
    // also loses its former guide here.
    button->setBookData(item < arrayBookItem_.size() ? arrayBookItem_[item] : nullptr);
    button->setAccessibilityLabel(button->bookData() ? "攻略封面" + button->bookData()->title() : "");
    // A reused cover keeps the target it was given the first time.
    if (button->actionCount(orv::UIControlEventTouchUpInside) == 0) {
        // Held weakly because the row owns the strip, and a strong reference from a cover inside
        // it would close a cycle. The guide is read from the sender at the time of the tap, so a
        // reused cell needs no new target.
        std::weak_ptr<VXRRecommendCell> weak = std::static_pointer_cast<VXRRecommendCell>(shared_from_this());
        button->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
            if (auto me = weak.lock()) me->bookClicked(std::dynamic_pointer_cast<VXRBookBtnView>(sender));
        }, orv::UIControlEventTouchUpInside);
    }
    return cell;
}

void VXRRecommendCell::scrollViewWillBeginDragging(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    if (&scrollView != booksCollectionView_.get()) return;
    // The table is held weakly; without one the drag simply moves the strip.
    if (auto table = parentTableview()) table->scrollRectToVisible(frame(), true);
}

// ---- VXRSuggestBookCell ---------------------------------------------------------------------

VXRSuggestBookCell::VXRSuggestBookCell(orv::UITableViewCellStyle style, const std::string& reuseIdentifier)
    : orv::UITableViewCell(style, reuseIdentifier) {
    // Leaves equal margins in a 320-point row, 15 + 290 + 15, which the flexible width keeps in a
    // wider one.
    bookNameLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(15, 0, 290, 44));
    bookNameLabel_->setFont(orv::UIFont::systemFontOfSize(15));
    bookNameLabel_->setTextColor(orv::UIColor::colorWithRGB(0x333333));
    bookNameLabel_->setBackgroundColor(orv::UIColor::clearColor());
    bookNameLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(bookNameLabel_);
}

}  // namespace orv::guides
