#pragma once
// One travel note as the web page of its content URL, with a bottom bar to favour the note,
// open its comments and share it, and a refresh button in the navigation bar that spins while
// the page loads. A link the reader clicks never replaces the note: the interception of the
// base page runs first, and whatever it lets through opens as a new screen.
//
// Opened with a note in hand (initWithItem) or by identifier (initWithId: the note is fetched
// from the service on the first appearance, then its page loads; anything but a note leaves
// the page empty).
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "discovery/VXRBaseBrowserController.h"

namespace orv {
class UIActivityIndicatorView;
class UIButton;
class UIView;
}  // namespace orv
namespace orv::store {
class TravelNoteItem;
}

namespace orv::discovery {

class VXRTravelNoteBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRTravelNoteBrowserController, VXRBaseBrowserController)
public:
    std::shared_ptr<VXRTravelNoteBrowserController> initWithId(const Text& noteId);
    std::shared_ptr<VXRTravelNoteBrowserController> initWithItem(const std::shared_ptr<store::TravelNoteItem>& item);

    std::string getBaseUrl() const override;
    // The item's id once there is an item, else the identifier given.
    std::string travelNoteId() const;
    const std::shared_ptr<store::TravelNoteItem>& travelnoteItem() const { return item_; }

    void viewDidLoad() override;
    void initToolBar();
    void initRefreshButton();
    void buttonRefreshClicked();
    void updateFavoriteStatus(int32_t state);
    void update2RecentlyFavoriteStatus();
    void buttonFavoriteClicked();
    void favoriteItem();
    void voteTravelNote();
    void buttonCommentClicked();
    void buttonShareClicked();
    void updateButtonStatus();
    void startRefreshButtonAnimationWithNeedStopBlock(std::function<bool()> needStop);

    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;
    std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const override;

    // The share image: the first non-empty of img_big and img_banner, else the cover.
    static std::string shareImageUrl(const store::TravelNoteItem& item);

    std::shared_ptr<orv::UIButton> buttonRefresh() const { return buttonRefresh_.lock(); }
    std::shared_ptr<orv::UIView> toolBarView() const { return toolBarView_.lock(); }
    std::shared_ptr<orv::UIButton> buttonFavorite() const { return buttonFavorite_.lock(); }
    std::shared_ptr<orv::UIButton> buttonComment() const { return buttonComment_.lock(); }
    std::shared_ptr<orv::UIButton> buttonShare() const { return buttonShare_.lock(); }
    std::shared_ptr<orv::UIActivityIndicatorView> activityViewFavorite() const { return activityViewFavorite_.lock(); }
    bool refreshAnimationNeedStop() const { return refreshAnimationNeedStop_; }

private:
    void takeItem(const std::shared_ptr<store::TravelNoteItem>& item);

    std::weak_ptr<orv::UIButton> buttonRefresh_, buttonFavorite_, buttonComment_, buttonShare_;
    std::weak_ptr<orv::UIView> toolBarView_;
    std::weak_ptr<orv::UIActivityIndicatorView> activityViewFavorite_;
    std::string travelNoteId_;
    std::shared_ptr<store::TravelNoteItem> item_;
    bool refreshAnimationNeedStop_ = false;
};

// The comment page of a travel note, with the same refresh button.
class VXRTravelNoteCommentController : public VXRBaseBrowserController {
    ORV_CLASS(VXRTravelNoteCommentController, VXRBaseBrowserController)
public:
    std::shared_ptr<VXRTravelNoteCommentController> initWithItem(const std::shared_ptr<store::TravelNoteItem>& item);
    void viewDidLoad() override;
    void initRefreshButton();
    void buttonRefreshClicked();
    void updateButtonStatus();

    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;

    const std::shared_ptr<store::TravelNoteItem>& travelnoteItem() const { return item_; }
    std::shared_ptr<orv::UIButton> buttonRefresh() const { return buttonRefresh_.lock(); }

private:
    std::weak_ptr<orv::UIButton> buttonRefresh_;
    std::shared_ptr<store::TravelNoteItem> item_;
};

}  // namespace orv::discovery
