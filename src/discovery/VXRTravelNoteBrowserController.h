#pragma once
// One travel note as the web page of its content URL, with a bottom bar to favour the note,
// open its comments and share it, and a refresh button in the navigation bar that spins while
// the page loads. A link the reader clicks never replaces the note: the interception of the
// base page runs first, and whatever it lets through opens as a new screen.
//
// Opened with a note in hand (initWithItem) or by identifier (initWithId: the note is fetched
// from the service on the first appearance, then its page loads; anything but a note, or a
// failed request, shows the failed load with its retry).
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "discovery/VXRItemBrowserController.h"

namespace orv { class UIButton; }
namespace orv::store {
class TravelNoteItem;
}

namespace orv::discovery {

class VXRTravelNoteBrowserController : public VXRItemBrowserController {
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
    void voteTravelNote();
    void buttonCommentClicked();
    void buttonShareClicked();
    std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const override;

    // The share image: the first non-empty of img_big and img_banner, else the cover.
    static std::string shareImageUrl(const store::TravelNoteItem& item);

    std::shared_ptr<orv::UIButton> buttonComment() const { return buttonComment_.lock(); }

protected:
    std::shared_ptr<store::BaseUserFavoriteModel> favoriteModel() const override;
    std::shared_ptr<store::BaseItemWithId> pageItem() const override;
    std::string pageItemId() const override { return travelNoteId(); }
    void sendFavoriteEvent(const std::string& act) override;
    std::shared_ptr<app::VXRClickTrigger> favoriteTrigger() override;
    std::shared_ptr<app::VXRClickTrigger> linkTrigger() override;

private:
    void takeItem(const std::shared_ptr<store::TravelNoteItem>& item);

    std::weak_ptr<orv::UIButton> buttonComment_;
    std::string travelNoteId_;
    std::shared_ptr<store::TravelNoteItem> item_;
};

// The comment page of a travel note, with the same refresh button. It has no favourite, and
// its links load in place as on any web page.
class VXRTravelNoteCommentController : public VXRItemBrowserController {
    ORV_CLASS(VXRTravelNoteCommentController, VXRBaseBrowserController)
public:
    std::shared_ptr<VXRTravelNoteCommentController> initWithItem(const std::shared_ptr<store::TravelNoteItem>& item);
    void viewDidLoad() override;

    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;

    const std::shared_ptr<store::TravelNoteItem>& travelnoteItem() const { return item_; }

private:
    std::shared_ptr<store::TravelNoteItem> item_;
};

}  // namespace orv::discovery
