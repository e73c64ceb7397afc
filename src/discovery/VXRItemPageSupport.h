#pragma once
// Helpers of the item pages (VXRItemBrowserController): the refresh button of the
// navigation bar that spins while the page loads, the favourite toggle that signs the person
// in first, and the hand-over of clicked links to new screens.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "discovery/VXRBaseBrowserController.h"

namespace orv {
class UIActivityIndicatorView;
class UIButton;
class UIView;
}  // namespace orv
namespace orv::store {
class BaseItemWithId;
class BaseUserFavoriteModel;
}  // namespace orv::store

namespace orv::discovery {

// A call of the page's method that does nothing once the page is gone.
template <class Page, class Owner>
std::function<void()> weakCall(const std::shared_ptr<Page>& page, void (Owner::*method)()) {
    std::weak_ptr<Page> weak = page;
    return [weak, method] {
        if (auto self = weak.lock()) ((*self).*method)();
    };
}

// Favourite display states.
inline constexpr int32_t kVXRFavoriteNo = 0;
inline constexpr int32_t kVXRFavoriteYes = 1;
inline constexpr int32_t kVXRFavoriteRunning = 2;

// A separator of the item pages' bottom bars: 0.5 x 23 at (x, 14), RGB (229, 229, 229).
std::shared_ptr<orv::UIView> barSeparatorAt(double x);

// Calls `onTap` each time the button is tapped (a touch that ends inside it).
void onButtonTap(orv::UIButton& button, std::function<void()> onTap);

// The right-hand refresh button of the bar (36 x 36, "browser_btn_refresh.png").
std::shared_ptr<orv::UIButton> makeRefreshButton(std::function<void()> onTap);

// Spins the first plain button right of the middle of the page's navigation bar; nothing when
// there is none.
void spinNavigationBarButton(const orv::UIViewController& page, std::function<bool()> needStop);

// While the page's web view loads, spins the bar's refresh button until it has stopped.
void spinRefreshWhileLoading(VXRBaseBrowserController& page);

// A link a person clicked that the interception let through (answer true) opens as a new
// screen with the trigger, and the page stays: the answer becomes false. Other loads (a
// script's click too) keep the answer.
std::optional<bool> openClickedLinkAsScreen(VXRBaseBrowserController& page, std::optional<bool> answer,
                                            const orv::UIWebViewNavigation& navigation,
                                            const std::shared_ptr<app::VXRClickTrigger>& trigger);

// Nothing before the web view has a request; stops a loading one, reloads an idle one.
void refreshWebView(orv::UIWebView* webView);

// One favourite request of an item page: the display goes to "running", the event is sent
// with act "0" (removing) or "1" (adding), and when the request answers the tip says how it
// went and the display follows the favourite list again.
struct VXRFavoriteAction {
    std::shared_ptr<store::BaseUserFavoriteModel> model;
    std::shared_ptr<store::BaseItemWithId> item;
    std::string itemId;
    std::function<void(const std::string& act)> sendEvent;
    std::function<void(int32_t state)> showState;
    std::function<void(const std::string& tip)> showTip;
};
void runFavoriteAction(const VXRFavoriteAction& action);

// The favourite button and its spinner in a display state: the button is enabled exactly
// when there is an item; "running" hides it behind the spinner; other states than the three
// change nothing more.
void showFavoriteState(orv::UIButton* button, orv::UIActivityIndicatorView* indicator, bool hasItem, int32_t state);

// Runs the action at once when someone is signed in; otherwise after a successful sign-in,
// half a second after the sign-in screens have gone (a closed sign-in does nothing).
void afterSignIn(const std::shared_ptr<app::VXRClickTrigger>& trigger, std::function<void()> action);

// The favourite tip of the item pages: 160 x 44, 0.5 s, font 12, in the middle of the view.
void showFavoriteTip(orv::UIView& view, const std::string& text);

}  // namespace orv::discovery
