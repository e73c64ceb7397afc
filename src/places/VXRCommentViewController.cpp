/*
 * Shows the comments on one place as a table that grows page by page. Section 0 has a row for each
 * comment held, and section 1 has one loading row that also tells of a failure or an empty list.
 * Each appearance registers the screen as a data observer and asks for the first page; the reply
 * comes to requestFinishedForTask, which replaces or extends items_. Reaching or tapping the
 * loading row asks for more. isLoading_ holds back further page requests, while rowSays_ picks the
 * row's words and keeps it in view when it has something to say.
 */
#include "places/VXRCommentViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "places/PlaceViews.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "views/UIViewAdditions.h"

namespace orv::places {

namespace {
constexpr const char* kTitle = "Kesties评价";
constexpr const char* kNoCommentsText = "暂无评价";
// The leading space parts these words from the failure text they are joined to.
constexpr const char* kRetryText = " 点击重试";
}  // namespace

VXRCommentViewControllerCell::VXRCommentViewControllerCell()
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::string()) {
    // commentCell lays out its subviews against this starting size, before the table gives the
    // cell its real height; the autoresizing masks carry the layout over.
    setFrame(orv::makeRect(0, 0, 320, 40));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
}

VXRCommentViewController::VXRCommentViewController() {
    // viewDidLoad sets the 64-point top inset by hand; an automatic inset on top of it would push
    // the list down twice.
    setAutomaticallyAdjustsScrollViewInsets(false);
}

VXRCommentViewController::~VXRCommentViewController() {
    // Covers a screen destroyed without viewWillDisappear. The observer is removed by plain
    // pointer, since shared_from_this no longer works in a destructor.
    if (observing_) store::ListPoiCommentsModel::removeDataObserver(this);
    if (tableView_) {
        // The table can outlive the screen if something else still holds it, so its links back are
        // cut here.
        tableView_->setDelegate(std::weak_ptr<orv::UITableViewDelegate>());
        tableView_->setDataSource(std::weak_ptr<orv::UITableViewDataSource>());
    }
}

// Second step of construction: the object must already be owned by a shared_ptr, because it
// returns itself through shared_from_this. A null item is accepted, and the model is then asked
// with no place id.
std::shared_ptr<VXRCommentViewController> VXRCommentViewController::initWithItem(std::shared_ptr<store::PoiItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    poiItem_ = std::move(item);
    items_.clear();
    return std::static_pointer_cast<VXRCommentViewController>(shared_from_this());
}

std::shared_ptr<store::ListPoiCommentsModel> VXRCommentViewController::model() const {
    return store::ListPoiCommentsModel::managedModelInstance();
}

// The key by which a reply is matched to this place. It is built from the same place id as params,
// so the two must change together.
std::string VXRCommentViewController::dataId() const {
    return model()->dataIdOfPoiId(poiItem_ ? std::optional<std::string>(poiItem_->id()) : std::nullopt);
}

orv::Json VXRCommentViewController::params() const {
    return model()->argParamsOfPoiId(poiItem_ ? std::optional<std::string>(poiItem_->id()) : std::nullopt);
}

void VXRCommentViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    tableView_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setContentInset(orv::EdgeInsets{64, 0, 0, 0});
    // The first comment starts under the navigation bar, not behind it.
    tableView_->setContentOffset(orv::Point{0, -64});
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityLabel(kTitle);
    auto self = std::static_pointer_cast<VXRCommentViewController>(shared_from_this());
    tableView_->setDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(self));
    root->addSubview(tableView_);

    auto swipe = std::make_shared<orv::UISwipeGestureRecognizer>();
    swipe->setDirection(orv::UISwipeGestureRecognizerDirectionRight);
    swipe->addTarget(self, &VXRCommentViewController::closeSwipe);
    orv::addGestureRecognizer(*root, swipe);
}

bool VXRCommentViewController::shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer&) {
    ORV_DCHECK_MAIN_THREAD();
    // The screen's own right swipe goes back; the base's would pop a second screen with it.
    return false;
}

bool VXRCommentViewController::gestureRecognizerShouldBegin(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    // The base's swipe steps aside, so that the screen's own can take the touch.
    if (&recognizer == swipeToPopRecognizer().get()) return false;
    return app::VXRBaseViewController::gestureRecognizerShouldBegin(recognizer);
}

void VXRCommentViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    setTitle(kTitle);
    // The flag keeps the screen from being added twice if it appears again without having
    // disappeared. Registration comes before loadItems so that even an immediate reply finds the
    // observer in place.
    if (!observing_) {
        store::ListPoiCommentsModel::addDataObserver(
            std::static_pointer_cast<sdk::KSVDataObserver>(
                std::static_pointer_cast<VXRCommentViewController>(shared_from_this())));
        observing_ = true;
    }
    loadItems();
}

void VXRCommentViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // A reply that arrives while the screen is away is not seen, and isLoading_ can stay true
    // until then; the next appearance asks for the first page whatever the flag says.
    if (observing_) store::ListPoiCommentsModel::removeDataObserver(this);
    observing_ = false;
    app::VXRBaseViewController::viewWillDisappear(animated);
}

void VXRCommentViewController::closeSwipe() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto nav = navigationContext()) nav->popViewControllerAnimated(true);
}

// Starting a load wipes an earlier failure or empty notice. When a load ends, rowSays_ and
// failureWords_ must be set before this call, because the label's text is worked out here. Before
// the loading cell exists only the state changes.
void VXRCommentViewController::setIsLoading(bool loading) {
    ORV_DCHECK_MAIN_THREAD();
    isLoading_ = loading;
    if (loading) rowSays_ = RowSays::More;
    if (loadingCell_) loadingCell_->textLabel()->setText(loadingRowText());
}

std::string VXRCommentViewController::loadingRowText() const {
    if (isLoading_) return "加载中...";
    switch (rowSays_) {
    case RowSays::Failure: return failureWords_;
    case RowSays::NoComments: return kNoCommentsText;
    case RowSays::More: break;
    }
    return "加载更多";
}

// Unlike loadMore, this does not look at isLoading_, so an appearance refreshes the list even
// while another request is under way.
void VXRCommentViewController::loadItems() {
    ORV_DCHECK_MAIN_THREAD();
    setIsLoading(true);
    model()->requestRefresh(params());
}

void VXRCommentViewController::loadMore() {
    ORV_DCHECK_MAIN_THREAD();
    // Scrolling calls this again and again while the loading row is in view; the check lets one
    // request through until its reply clears the flag.
    if (isLoading_) return;
    setIsLoading(true);
    model()->requestGetMore(params());
}

bool VXRCommentViewController::loadFinish() const {
    ORV_DCHECK_MAIN_THREAD();
    // A failure or an empty answer is said in the loading row, which stays in view for it.
    if (rowSays_ != RowSays::More) return false;
    if (!model()->canGetMoreForDataId(dataId())) return true;
    const int32_t total = poiItem_ ? orv::intValue(poiItem_->num_comment()) : 0;
    // With a count of 25 and 20 comments held, 25 <= 20 is false and more are expected; at 25 held
    // the list is finished. Without a place the total is 0, which counts as finished.
    return total <= static_cast<int64_t>(items_.size());
}

void VXRCommentViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>&,
                                                      const std::shared_ptr<sdk::KSVDataModel>&,
                                                      const std::string& dataId, int32_t requestType,
                                                      const sdk::KSVItemArray& itemArray, bool,
                                                      const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // Observers are registered with the model's class, not for one place, so replies about other
    // places can arrive here and are dropped before they touch any state.
    if (dataId != this->dataId()) return;
    if (requestType != sdk::KSVDataRequestRefresh && requestType != sdk::KSVDataRequestGetMore) return;
    if (error) {
        // Nothing is appended; the row says so, and its tap asks again.
        rowSays_ = RowSays::Failure;
        failureWords_ = views::failureTipOf(error) + kRetryText;
        setIsLoading(false);
        if (tableView_) tableView_->reloadData();
        return;
    }
    // Objects of another type are left out, so the page holds no null comments. A first page with
    // nothing left after this counts as having no comments.
    Items page;
    for (const auto& object : itemArray)
        if (auto comment = std::dynamic_pointer_cast<store::PoiCommentItem>(object)) page.push_back(comment);
    const bool firstPage = requestType == sdk::KSVDataRequestRefresh;
    // Only an empty first page says there are no comments; an empty next page leaves the words for
    // more, and loadFinish then decides whether the row stays.
    rowSays_ = firstPage && page.empty() ? RowSays::NoComments : RowSays::More;
    setIsLoading(false);
    // A first page starts the list again (each appearance asks for it); only a next page adds.
    if (firstPage) {
        replaceItems(page);
    } else {
        appendItems(page);
    }
}

void VXRCommentViewController::tableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (path.section != 1 || isLoading_) return;
    // What is asked for depends on whether comments are held: with none, the first page; otherwise
    // the next one.
    if (items_.empty())
        loadItems();
    else
        loadMore();
}

void VXRCommentViewController::replaceItems(const Items& items) {
    items_ = items;
    if (tableView_) tableView_->reloadData();
}

// Adds the rows to section 0 without rebuilding those already shown. Without a table the comments
// are still stored, and the table reads them when it is made.
void VXRCommentViewController::appendItems(const Items& items) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<orv::NSIndexPath> rows;
    for (const auto& item : items) {
        // A null must not get into items_, since commentCell reads the comment's note id without
        // checking.
        if (!item) continue;
        // The row number is taken before the push: with 20 comments held, three new ones get rows
        // 20, 21 and 22.
        rows.push_back(orv::NSIndexPath{0, static_cast<int64_t>(items_.size())});
        items_.push_back(item);
    }
    if (!tableView_) return;
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths(rows, orv::UITableViewRowAnimation::Automatic);
    // The loading row is reloaded in the same batch because its height may have just become 0.
    // items_ has already grown by now, so the row count the table asks for agrees with the rows
    // inserted.
    tableView_->reloadSections({1}, orv::UITableViewRowAnimation::Automatic);
    tableView_->endUpdates();
}

int64_t VXRCommentViewController::tableViewNumberOfRowsInSection(orv::UITableView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    return section == 0 ? static_cast<int64_t>(items_.size()) : 1;
}

// The path must point at a comment that is held; tableViewCellForRowAtIndexPath checks that first.
std::shared_ptr<orv::UITableViewCell> VXRCommentViewController::commentCell(const orv::NSIndexPath& path) {
    // Each row gets a cell and a comment view of its own: a comment view shows one comment.
    auto cell = std::make_shared<VXRCommentViewControllerCell>();
    const auto& content = cell->contentView();
    const orv::Size size = content->bounds().size;
    auto commentView = std::make_shared<VXRPOICommentView>(orv::makeRect(0, 1, size.width, size.height - 1));
    commentView->setDelegate(std::static_pointer_cast<VXRPOICommentViewDelegate>(
        std::static_pointer_cast<VXRCommentViewController>(shared_from_this())));
    const auto& comment = items_[static_cast<size_t>(path.row)];
    commentView->setItem(comment);
    // The screen holds the table, which holds the cells and their comment views, so a strong
    // reference in the click handler would close a cycle. The note id is copied, so the handler
    // does not depend on the row's place in items_.
    std::weak_ptr<VXRCommentViewController> weakSelf =
        std::static_pointer_cast<VXRCommentViewController>(shared_from_this());
    const std::string noteId = comment->travelnote_id();
    commentView->setOnClickNoteName([weakSelf, noteId] {
        if (auto self = weakSelf.lock()) self->openNote(noteId);
    });
    commentView->sizeToFit();
    content->addSubview(commentView);
    cell->setCommentView(commentView);
    // In a content view of 320 by 40 the line lies at y 39 and is 276 wide, with 22 free at each
    // side.
    content->addSubview(lineImageView(orv::makeRect(22, size.height - 1, size.width - 44, 1), "line_bg"));
    // This replaces the mask that lineImageView set; the flexible top margin keeps the line at the
    // bottom edge as the cell grows. back() is the line only because it was added last.
    content->subviews().back()->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth |
                                                     orv::UIViewAutoresizingFlexibleTopMargin);
    return cell;
}

std::shared_ptr<orv::UITableViewCell> VXRCommentViewController::tableViewCellForRowAtIndexPath(
    orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (path.section == 0 && path.row >= 0 && static_cast<size_t>(path.row) < items_.size()) return commentCell(path);
    // One loading cell is kept and reused, so that setIsLoading can rewrite its label in place. A
    // section 0 path beyond the held comments also ends up here.
    if (!loadingCell_) {
        loadingCell_ = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, "loadingCell");
        const auto& label = loadingCell_->textLabel();
        label->setTextAlignment(orv::NSTextAlignment::Center);
        label->setTextColor(orv::UIColor::colorWithIntRed(120, 120, 120, 255));
        label->setFont(orv::UIFont::systemFontOfSize(12));
        // At height 0 the row still exists, and clipping keeps its text from showing over the
        // neighbouring row.
        loadingCell_->setClipsToBounds(true);
        // Passing the current value changes no state; it only gives the new label its first text.
        setIsLoading(isLoading_);
    }
    return loadingCell_;
}

double VXRCommentViewController::tableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The loading row is hidden by height, not removed, so section 1 keeps its single row and row
    // counts stay simple.
    if (path.section != 0) return loadFinish() ? 0 : kLoadingRowHeight;
    if (path.row < 0 || static_cast<size_t>(path.row) >= items_.size()) return 0;
    // One comment view outside the table measures the rows, so asking for heights builds no cells.
    if (!testCommentView_) testCommentView_ = std::make_shared<VXRPOICommentView>(
        orv::makeRect(0, 0, view()->bounds().size.width, 20));
    testCommentView_->setItem(items_[static_cast<size_t>(path.row)]);
    // The 2 points are the one above the comment view and the one for the line below it: a comment
    // measured at 80 gives a row of 82.
    return testCommentView_->sizeThatFits(testCommentView_->bounds().size).height + 2;
}

bool VXRCommentViewController::tableViewShouldHighlightRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    return path.section == 1;
}

void VXRCommentViewController::scrollViewDidScroll(orv::UIScrollView&) {
    ORV_DCHECK_MAIN_THREAD();
    // A list that said it has no comments waits for a tap.
    if (loadFinish() || rowSays_ == RowSays::NoComments || !tableView_) return;
    const auto visible = tableView_->indexPathsForVisibleRows();
    // The loading row is the table's last, so it is in view exactly when the last visible path
    // lies in section 1.
    if (!visible.empty() && visible.back().section == 1) loadMore();
}

void VXRCommentViewController::openNote(const std::string& noteId) {
    // The note screen is found by name in the registry, so this code needs no header of it; if the
    // name gives no screen, the tap does nothing.
    auto screen = orv::ClassRegistry::create<app::VXRBaseViewController>("VXRTravelNoteBrowserController");
    auto nav = navigationContext();
    if (!screen || !nav) return;
    auto page = app::VXRCallInitialiser(*screen, "initWithId:", app::VXRInitArguments{orv::Json(noteId)});
    // What is pushed is the page the initialiser returns, not the object created above, and a null
    // result pushes nothing.
    if (page) nav->pushViewControllerWithTrigger(triggerAtPoint(std::nullopt, poiItem_), page, true);
}

void VXRCommentViewController::VXRPOICommentViewDidClickImageView(VXRPOICommentView& view,
                                                                  const std::shared_ptr<orv::UIImageView>&,
                                                                  const std::string& originImage, uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRClickHelper::event_open_poi_comment_image_at_trigger(triggerAtPoint(std::nullopt, poiItem_), poiItem_,
                                                                 view.item(), originImage, static_cast<int32_t>(index));
}

}  // namespace orv::places
