#pragma once
// VXRCommentViewController: every comment of one place ("Kesties评价"), a table of comment rows
// followed by one loading row. Each appearance asks the place-comment list for its first page;
// the loading row, once scrolled into view, asks for the next page until the place's comments
// are all held (its comment count, or the list saying there are no more), after which the row
// has no height. A right swipe goes back; a comment's travel-note line opens the note's page;
// a photo tap shows the photo (the comment view does) and records the usage event.
//
// A first page replaces the comments shown and a next page is added after them, so a return to
// the screen (which asks for the first page again) never shows a comment twice. Only replies
// for this place's comments count; the screen hears replies only while it is shown.
//
// The loading row says what became of the last request: a failure in the network's words (the
// session's when the service refused it), whose tap asks again (the first page while no
// comment is shown, else the next), and a first page without comments says there are none.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "places/VXRPOICommentView.h"
#include "platform/ui/UITableView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv::store { class PoiItem; class ListPoiCommentsModel; }

namespace orv::places {

class VXRCommentViewControllerCell : public orv::UITableViewCell {
    ORV_CLASS(VXRCommentViewControllerCell, orv::UITableViewCell)
public:
    VXRCommentViewControllerCell();
    const std::shared_ptr<VXRPOICommentView>& commentView() const { return commentView_; }
    void setCommentView(std::shared_ptr<VXRPOICommentView> view) { commentView_ = std::move(view); }

private:
    std::shared_ptr<VXRPOICommentView> commentView_;
};

class VXRCommentViewController : public app::VXRBaseViewController,
                                 public orv::UITableViewDataSource,
                                 public orv::UITableViewDelegate,
                                 public sdk::KSVDataObserver,
                                 public VXRPOICommentViewDelegate {
    ORV_CLASS(VXRCommentViewController, app::VXRBaseViewController)
public:
    using Items = std::vector<std::shared_ptr<store::PoiCommentItem>>;
    static constexpr double kLoadingRowHeight = 50;

    VXRCommentViewController();
    ~VXRCommentViewController() override;

    // Keeps the place (its "id" and "num_comment" are read); answers the screen.
    std::shared_ptr<VXRCommentViewController> initWithItem(std::shared_ptr<store::PoiItem> item);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void closeSwipe();
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldBegin(orv::UIGestureRecognizer& recognizer) override;

    // The first page / the next one (nothing while a page is on its way).
    void loadItems();
    void loadMore();
    // Every comment is held: the count is reached, or the list has no more.
    bool loadFinish() const;
    void appendItems(const Items& items);

    // ---- table ------------------------------------------------------------------------------
    int64_t numberOfSectionsInTableView(orv::UITableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& table, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                         const orv::NSIndexPath& path) override;
    double tableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    bool tableViewShouldHighlightRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    // The loading row, when no page is on its way: asks again.
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;

    // ---- data -------------------------------------------------------------------------------
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view, const std::shared_ptr<orv::UIImageView>& imageView,
                                            const std::string& originImage, uint64_t index) override;

    const std::shared_ptr<store::PoiItem>& poiItem() const { return poiItem_; }
    const Items& items() const { return items_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<orv::UITableViewCell>& loadingCell() const { return loadingCell_; }
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading);

private:
    std::shared_ptr<store::ListPoiCommentsModel> model() const;
    std::string dataId() const;
    orv::Json params() const;
    void replaceItems(const Items& items);
    // The loading row's text for the current state.
    std::string loadingRowText() const;
    void openNote(const std::string& noteId);
    std::shared_ptr<orv::UITableViewCell> commentCell(const orv::NSIndexPath& path);

    std::shared_ptr<store::PoiItem> poiItem_;
    Items items_;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<VXRPOICommentView> testCommentView_;
    std::shared_ptr<orv::UITableViewCell> loadingCell_;
    bool isLoading_ = false;
    bool observing_ = false;
    // What the loading row says while no page is on its way: "加载更多", the last failure's
    // words, or that the place has no comments.
    enum class RowSays { More, Failure, NoComments };
    RowSays rowSays_ = RowSays::More;
    std::string failureWords_;
};

}  // namespace orv::places
