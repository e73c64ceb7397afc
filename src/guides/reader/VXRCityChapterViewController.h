#pragma once
// VXRCityChapterViewController ("read"): reads one guide book page by page. The pages of its
// catalog are section web views held by the three-page pager, turned by a sideways pan; over
// them lie the navigation bar (back, share), the catalog (collapsed to a bar with the current
// title) and the bottom bar (catalog and error report). An installed guide is read from its
// package with no request; any other guide asks the service for its item first. A guide that
// gives no page to show (its package refused for its size, a catalog that does not read, none
// online) shows the failed state, with the retry button "re_load", not a blank page.
//
// Pages load one at a time, current first, then next, then previous; a page that fails shows
// a refresh button and holds the others back until it loads.
//
// Links: only a person's click leaves a page. Web links (http, https) open as a pushed screen;
// "tel", "mailto", "sms" and store links are handed to the system; any other scheme is
// ignored. A file link to another page of the same guide turns to that page.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "guides/Namespace.h"
#include "guides/reader/KSVSectionWebView.h"
#include "guides/reader/VXRCatalogView.h"
#include "guides/reader/VXRChapterItem.h"
#include "platform/ui/UIScrollView.h"
#include "views/KSVBufferScrollView.h"

namespace orv {
class UIButton;
class UILabel;
class UIPanGestureRecognizer;
}  // namespace orv
namespace orv::store { class BookItem; }

namespace orv::guides {

class VXRCityChapterBottomView : public orv::UIView {
    ORV_CLASS(VXRCityChapterBottomView, orv::UIView)
public:
    explicit VXRCityChapterBottomView(const orv::Rect& frame = orv::Rect{});
    static std::shared_ptr<VXRCityChapterBottomView> initWithFrame(const orv::Rect& frame);

    std::function<void()> onChapterClick;
    std::function<void()> onReportClick;
    const std::shared_ptr<orv::UIButton>& catalogButton() const { return catalogButton_; }
    const std::shared_ptr<orv::UIButton>& reportButton() const { return reportButton_; }

private:
    std::shared_ptr<orv::UIButton> catalogButton_, reportButton_;
};

class VXRCityChapterViewController : public app::VXRBaseViewController,
                                     public orv::views::KSVBufferScrollViewDateSource,
                                     public KSVSectionWebViewDelegate,
                                     public VXRCatalogViewDelegate,
                                     public orv::UIScrollViewDelegate {
    ORV_CLASS(VXRCityChapterViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    enum State : int32_t { StateError = 0, StateRead = 1, StateLoading = 2 };
    enum PanMode : int32_t { PanUndecided = 0, PanPaging = 1, PanScrolling = 2 };
    VXRCityChapterViewController();
    ~VXRCityChapterViewController() override;
    // Through the registered initialiser (so the screen registry sees the call).
    std::shared_ptr<VXRCityChapterViewController> initWithBookID(const Text& bookID, const Text& title);
    // The initialiser's body.
    std::shared_ptr<VXRCityChapterViewController> setUpWithBookID(const Text& bookID, const Text& title);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return !showMenu_; }
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override { return false; }

    const std::string& bookID() const { return bookID_; }
    const std::shared_ptr<orv::store::BookItem>& bookItem() const { return bookItem_; }
    void setBookItem(const std::shared_ptr<orv::store::BookItem>& item);
    const std::shared_ptr<VXRChapterItemManager>& chapters() const { return chapters_; }
    const std::shared_ptr<orv::views::KSVBufferScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<VXRCatalogView>& catalogView() const { return catalogView_; }
    const std::shared_ptr<VXRCityChapterBottomView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<orv::UIPanGestureRecognizer>& panGest() const { return panGest_; }
    bool showMenu() const { return showMenu_; }
    int32_t state() const { return state_; }
    static int32_t panMode();

    void loadBook(const std::string& bookID);
    void setState(int32_t state);
    void loadIndex(int32_t index);
    void tryLoadWebView();
    void curPageDidChange();
    void updateTitle();
    std::shared_ptr<KSVSectionWebView> curPage() const;
    std::shared_ptr<VXRChapterItem> curChapterItem() const;
    Text getCurTitle() const;

    void onPanMoveWithPoint(double dx);
    void tryPageDown();
    void tryPageUp();
    void setShowMenu(bool show);
    void setCatalogShow(bool show, int64_t index, double animationTime);
    void chapterBtnClick();
    void popClick();
    void shareClick();
    // The share-jump page of the guide on the main web host, and the text the share button sends.
    std::string shareUrl() const;
    std::string shareText() const;
    // The share sheet with a selection's text or picture.
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image);
    void reportErrorWithClickTrigger(const std::shared_ptr<app::VXRClickTrigger>& trigger);
    orv::EdgeInsets getInset() const;
    // Where the pages lie: between the navigation bar (getInset's top) and the bottom bar
    // while the bars show, the whole screen while they are hidden.
    orv::Rect pageArea();
    // The tip shown now (null when none).
    const std::shared_ptr<orv::UILabel>& tip() const { return tip_; }
    void showTip(const std::string& text);

    // ---- pager ----
    int32_t KSVBufferScorllViewNumberOfPage(orv::views::KSVBufferScrollView& pager) override;
    std::shared_ptr<orv::UIView> KSVBufferScrollView_pageAtIndex(orv::views::KSVBufferScrollView& pager,
                                                                  int32_t index) override;
    // ---- pages ----
    void KSVSectionView_didClickReportErrorRect(KSVSectionWebView& view, const orv::Rect& rect) override;
    void KSVSectionView_didShareString(KSVSectionWebView& view, const std::string& text) override;
    // "已复制" as a tip once the selection is on the pasteboard.
    void KSVSectionViewCopyAction(KSVSectionWebView& view) override;
    void KSVSectionView_didOpenImage(KSVSectionWebView& view, const std::string& path, const std::string& imageID,
                                     const orv::Rect& rect) override;
    void KSVSectionView_didOpenPOI(KSVSectionWebView& view, const std::string& poiID) override;
    void KSVSectionView_didShareImage(KSVSectionWebView& view, const std::shared_ptr<orv::UIImage>& image) override;
    void KSVSectionView_willOpenTelWithCCode(KSVSectionWebView& view, const Text& cCode, const Text& aCode,
                                             const Text& number, const Text& ext) override;
    void KSVSectionView_willOpenUnkonwUrl(KSVSectionWebView& view, const std::string& url) override;
    void KSVSectionViewFinishLoad(KSVSectionWebView& view) override;
    void KSVSectionViewLoadFailed(KSVSectionWebView& view) override;
    // ---- catalog ----
    void VXRCatalogView_didSelectIndex(VXRCatalogView& view, uint32_t index) override;
    // ---- gestures and page scrolling ----
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        orv::UIGestureRecognizer& recognizer, orv::UIGestureRecognizer& other) override;
    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;
    void scrollViewWillBeginDragging(orv::UIScrollView& scrollView) override;
    void scrollViewWillEndDragging(orv::UIScrollView& scrollView, orv::Point velocity,
                                   orv::Point* targetContentOffset) override;

private:
    void panGestAction(orv::UIGestureRecognizer& recognizer);
    void clearOtherPanGest(bool cancel);
    void setView(orv::UIView& view, double dx);
    // Gives the pager and its pages the page area (after the bars came or went).
    void layoutPageArea();
    void animatePan(double target, std::function<void()> then);
    void turnPage(bool forward);
    void pagesAround(const std::function<void(const std::shared_ptr<KSVSectionWebView>&)>& each) const;
    void readEvent(const std::string& switchType, const std::optional<std::string>& point);
    std::shared_ptr<app::VXRClickTrigger> trigger(const std::optional<std::string>& point) const;
    void pushScreen(const std::shared_ptr<orv::UIViewController>& screen,
                    const std::shared_ptr<app::VXRClickTrigger>& trigger);
    bool turnToFile(const std::string& path);
    std::string bookTitle() const;
    void share(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
               const std::optional<std::string>& imageUrl, const std::string& title, const std::string& point);

    std::string bookID_;
    std::shared_ptr<orv::store::BookItem> bookItem_;
    std::shared_ptr<VXRChapterItemManager> chapters_;
    uint32_t index_ = 0;
    std::shared_ptr<orv::views::KSVBufferScrollView> scrollView_;
    std::shared_ptr<VXRCatalogView> catalogView_;
    std::shared_ptr<VXRCityChapterBottomView> bottomView_;
    std::shared_ptr<orv::UIPanGestureRecognizer> panGest_;
    std::vector<std::weak_ptr<orv::UIGestureRecognizer>> conflictPanGests_;
    bool showMenu_ = false;
    bool appeared_ = false;
    bool layingOutPages_ = false;
    int32_t state_ = StateRead;
    double scrollViewMoveOffset_ = std::numeric_limits<double>::max();
    std::shared_ptr<orv::UILabel> tip_;
};

}  // namespace orv::guides
