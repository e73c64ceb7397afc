#pragma once
// VXRPOIDetailViewController: the page of one place ("poi"). A vertical scroll view stacks the
// head (photo, rating, counts, phone and address), the recommended reason, the hotel prices
// for chosen nights, the description, the tickets, the hotel facilities and the latest
// comments. The place shows from the local catalog at once when the catalog has it, and again
// when the service's copy arrives; until one of them is there only a spinner shows.
//
// The screen registry names it "poi" and "3" with the required parameter "POIID" ("id" is
// accepted for it) and the optional "BookID" and "FromPage". The place id comes from links
// and push messages as well as from the application's own lists, so the screen is made only
// for an id of decimal digits: any other text makes no screen.
//
// Every section view is made once and then refilled. A section that a later copy of the place
// no longer calls for (tickets, facilities, hotel prices) is hidden, so that it never covers
// the sections stacked under it.
//
// Service replies that arrive after the screen has gone change nothing: every completion holds
// the screen weakly.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "places/VXRPOICommentGroupView.h"
#include "places/VXRTicketView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv {
class UILabel;
class UIScrollView;
}  // namespace orv
namespace orv::app {
class VXRClickTrigger;
}
namespace orv::sdk {
class KSVHttpTask;
}
namespace orv::store {
class PoiItem;
class PoiCommentItem;
}  // namespace orv::store
namespace orv::views {
class VXRActivityIndicatorView;
}

namespace orv::places {

// What a place screen says when the service answers without the place.
inline constexpr const char* kPlaceNotFoundText = "没有找到这个地点";

class VXRPOIHeadImage;
class VXRRecommendedView;
class VXRPOIHotelOrder;
class VXRPOIHotelPriceLoader;
class VXRPOIDescriptionView;
class VXRHotelFacilitieView;

// Favourite display states of the bar button.
inline constexpr int32_t kVXRPoiFavoriteNo = 0;
inline constexpr int32_t kVXRPoiFavoriteYes = 1;
inline constexpr int32_t kVXRPoiFavoriteRunning = 2;

class VXRPOIDetailViewController : public app::VXRBaseViewController,
                                   public VXRTicketViewDelegate,
                                   public VXRPOICommentGroupViewDelegate,
                                   public sdk::KSVDataObserver {
    ORV_CLASS(VXRPOIDetailViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    using Items = std::vector<std::shared_ptr<store::PoiCommentItem>>;
    // Presents the sign-in screens and answers once: YES signed in, NO closed. The account
    // layer beside this one brings it; without one the favourite waits for nobody (as closed).
    using SignInPresenter =
        std::function<void(const std::shared_ptr<app::VXRClickTrigger>& trigger, std::function<void(bool)> result)>;
    static void setSignInPresenter(SignInPresenter presenter);

    static constexpr double kHeadHeight = 240;
    static constexpr double kVisitedTipSeconds = 3.0;

    // The class, its registered initialiser and the screen registry's link to it.
    static void registerScreen();
    // A non-empty text of the digits 0-9 only.
    static bool isPlaceId(const std::string& text);

    VXRPOIDetailViewController();
    ~VXRPOIDetailViewController() override;

    // Keeps the three texts; null (no screen) unless the place id is a place id.
    std::shared_ptr<VXRPOIDetailViewController> initWithPOIID(const Text& poiID, const Text& bookID,
                                                              const Text& fromPage);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- the place ------------------------------------------------------------------------------
    // The catalog's copy first (when there is no place yet), then the service's.
    void loadItem();
    // The place could not be had (no copy here, the request failed or found nothing): the
    // spinner stops and the "re_load" button covers the screen with the words of the failure,
    // the network's when the request failed, else kPlaceNotFoundText; its tap asks again.
    void showLoadFailure(const orv::ErrorPtr& error);
    bool showsLoadFailure() const;
    // Shows the place; "poi" is recorded when it is a new place (none held, or another id).
    void setItem(std::shared_ptr<store::PoiItem> item);
    const std::shared_ptr<store::PoiItem>& item() const { return item_; }
    // Builds the sections a place calls for and stacks them (the spinner without a place).
    void layoutViews();
    void statrLoading();
    void stopLoading();
    void headImageClick() {}

    // ---- comments, visitors, prices, tickets ----------------------------------------------------
    void loadComments();
    void setComments();
    void setCommentItems(Items items);
    const Items& commentItems() const { return commentItems_; }
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;
    void loadVisitedNumber();
    void removeLabelVisited();
    void loadHotelPrice();
    void loadPoiProduct();

    void VXRTicketViewDidSelectSection(VXRTicketView& view, uint64_t section) override;
    void VXRTicketViewDidSelectIndex(VXRTicketView& view, const orv::NSIndexPath& indexPath) override;
    void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view, const std::shared_ptr<orv::UIImageView>& imageView,
                                            const std::string& originImage, uint64_t index) override;

    // ---- favourite --------------------------------------------------------------------------
    void updateFavoriteStatus(int32_t status);
    void update2RecentlyFavoriteStatus();
    void buttonFavoriteClicked();
    // Removes the place from the favourites when it is one, else adds it.
    void favoriteItem();
    // The request a tap asked for: `add` adds whatever the list says by now (a tap made while
    // signed out, on the empty star, asked to add; the account's list may have arrived since).
    void favoriteItem(bool add);

    // ---- head actions -----------------------------------------------------------------------
    void openPhotos();
    void openMap();
    void openPhones();
    void openComments();

    // ---- state ------------------------------------------------------------------------------
    const Text& poiID() const { return poiID_; }
    const Text& bookID() const { return bookID_; }
    const Text& fromPage() const { return fromPage_; }
    const std::shared_ptr<sdk::KSVHttpTask>& commentRefreshTask() const { return commentRefreshTask_; }
    const std::shared_ptr<orv::UILabel>& labelVisited() const { return labelVisited_; }
    bool alreadyShowedLabelVisited() const { return alreadyShowedLabelVisited_; }
    const std::shared_ptr<orv::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<VXRPOIHeadImage>& headImageView() const { return headImageView_; }
    const std::shared_ptr<VXRRecommendedView>& recommendView() const { return recommendView_; }
    const std::shared_ptr<VXRPOIHotelOrder>& hotelView() const { return hotelView_; }
    const std::shared_ptr<VXRPOIHotelPriceLoader>& hotelPriceLoader() const { return hotelPriceLoader_; }
    const std::shared_ptr<VXRPOIDescriptionView>& despView() const { return despView_; }
    const std::shared_ptr<VXRTicketView>& ticketView() const { return ticketView_; }
    const std::shared_ptr<VXRHotelFacilitieView>& hotelDevice() const { return hotelDevice_; }
    const std::shared_ptr<VXRPOICommentGroupView>& commentView() const { return commentView_; }
    const std::shared_ptr<views::VXRActivityIndicatorView>& loadingView() const { return loadingView_; }

private:
    std::shared_ptr<VXRPOIDetailViewController> keepArguments(const Text& poiID, const Text& bookID,
                                                              const Text& fromPage);
    std::shared_ptr<VXRPOIDetailViewController> self();
    std::weak_ptr<VXRPOIDetailViewController> weakSelf();
    std::shared_ptr<app::VXRClickTrigger> trigger(const std::optional<std::string>& point = std::nullopt);
    void push(const std::shared_ptr<orv::UIViewController>& screen, const std::shared_ptr<app::VXRClickTrigger>& trigger);
    void openURL(const std::string& url, const std::shared_ptr<app::VXRClickTrigger>& trigger);
    void layoutViewsAnimated();
    void makeSections(double width);
    void showVisitedTip(const std::string& count);

    Text poiID_, bookID_, fromPage_;
    std::shared_ptr<store::PoiItem> item_;
    Items commentItems_;
    bool hasCommentItems_ = false;
    std::shared_ptr<sdk::KSVHttpTask> commentRefreshTask_;
    std::shared_ptr<orv::UILabel> labelVisited_;
    bool alreadyShowedLabelVisited_ = false;
    // A visitor count that came while no place showed, for when one does.
    std::optional<std::string> pendingVisitedCount_;
    bool observing_ = false;
    // A favourite request of this screen is on its way (its spinner shows).
    bool favoriteRunning_ = false;
    std::shared_ptr<orv::UIScrollView> scrollView_;
    std::shared_ptr<VXRPOIHeadImage> headImageView_;
    std::shared_ptr<VXRRecommendedView> recommendView_;
    std::shared_ptr<VXRPOIHotelOrder> hotelView_;
    std::shared_ptr<VXRPOIHotelPriceLoader> hotelPriceLoader_;
    std::shared_ptr<VXRPOIDescriptionView> despView_;
    std::shared_ptr<VXRTicketView> ticketView_;
    std::shared_ptr<VXRHotelFacilitieView> hotelDevice_;
    std::shared_ptr<VXRPOICommentGroupView> commentView_;
    std::shared_ptr<views::VXRActivityIndicatorView> loadingView_;
};

}  // namespace orv::places
