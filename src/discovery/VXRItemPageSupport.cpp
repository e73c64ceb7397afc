/*
 * Holds the parts of the item pages that need no state of their own: making buttons, spinning the
 * refresh button, handing links over, and the favourite request with its display. Nothing is kept
 * between calls; functions passed in live on in the button, spin, sign-in or request that runs
 * them later, so they must cope with a page that has gone. A favourite passes through afterSignIn
 * and runFavoriteAction, whose callbacks lead the page to showFavoriteState and showFavoriteTip.
 */
#include "discovery/VXRItemPageSupport.h"

#include "app/VXRNavigationController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/web/UIWebView.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIViewAdditions.h"

namespace orv::discovery {

// No owner is named as the target, so the button does not check for one: `onTap` itself has to
// notice that its page has gone, as the functions made by weakCall do.
void onButtonTap(orv::UIButton& button, std::function<void()> onTap) {
    button.addTarget(orv::WeakReference(),
                     [onTap = std::move(onTap)](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) { onTap(); },
                     orv::UIControlEventTouchUpInside);
}

std::shared_ptr<orv::UIButton> makeRefreshButton(std::function<void()> onTap) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setImage(orv::UIImage::imageNamed("browser_btn_refresh.png"), orv::UIControlStateNormal);
    button->setFrame(orv::Rect{orv::Point{0, 0}, orv::Size{36, 36}});
    button->setAccessibilityLabel("刷新");
    onButtonTap(*button, std::move(onTap));
    return button;
}

void spinNavigationBarButton(const orv::UIViewController& page, std::function<bool()> needStop) {
    auto nav = page.navigationController();
    if (!nav) return;
    const auto& bar = nav->navigationBar();
    if (!bar) return;
    const double middle = bar->bounds().size.width / 2;
    for (const auto& sub : bar->subviews()) {
        // Finds the button by class and place, not by identity. In a bar 320 wide the middle is
        // 160: a button centred at 302 is taken, one centred at 160 or further left is passed
        // over. The class name must match exactly, so kinds derived from UIButton do not count.
        if (sub->className() != "UIButton" || sub->center().x <= middle) continue;
        // `needStop` is moved away inside a loop, which works only because the return follows at
        // once. Spinning more than one button would need a copy for each.
        orv::startSpinWithNeedStopBlock(sub, std::move(needStop));
        return;
    }
}

void spinRefreshWhileLoading(VXRBaseBrowserController& page) {
    const auto& web = page.webView();
    if (!web || !web->isLoading()) return;
    // The spin must not keep the web view alive; one that has gone counts as stopped.
    std::weak_ptr<orv::UIWebView> weakWeb = web;
    spinNavigationBarButton(page, [weakWeb] {
        auto w = weakWeb.lock();
        return !w || !w->isLoading();
    });
}

// A missing answer passes the first test as if it were true, but goes back as missing when the
// load is not a person's click. An answer of false goes straight back, so a URL the interception
// has dealt with opens no second screen.
std::optional<bool> openClickedLinkAsScreen(VXRBaseBrowserController& page, std::optional<bool> answer,
                                            const orv::UIWebViewNavigation& navigation,
                                            const std::shared_ptr<app::VXRClickTrigger>& trigger) {
    // A click made by a script stays in the page: only a person opens screens.
    if (!answer.value_or(true) || navigation.navigationType != orv::UIWebViewNavigationType::LinkClicked ||
        !VXRBaseBrowserController::isFromPerson(navigation))
        return answer;
    if (auto nav = page.navigationContext()) nav->pushViewControllerWithURL(navigation.url, trigger);
    // False with or without a navigation to push on, so a person's click does not replace the page
    // itself.
    return false;
}

void refreshWebView(orv::UIWebView* webView) {
    if (!webView || webView->request().empty()) return;
    if (webView->isLoading())
        webView->stopLoading();
    else
        webView->reload();
}

void runFavoriteAction(const VXRFavoriteAction& action) {
    if (!action.model) return;
    action.showState(kVXRFavoriteRunning);
    // The direction is settled once, before the request can change the list. For an item in the
    // list `removing` is true: the event carries "0", requestRemove runs, and the tip speaks of a
    // removal even though the list may no longer hold the item by then.
    const bool removing = action.model->isFavorite(action.itemId);
    action.sendEvent(removing ? "0" : "1");
    // The action is copied whole because the caller's struct may be gone when the request answers.
    // The copy also keeps the model and the item alive until then.
    auto done = [action, removing](bool success, const orv::ErrorPtr& error) {
        if (success)
            action.showTip(removing ? "已取消收藏" : "收藏成功");
        else
            action.showTip(views::failureTipOf(error, removing ? views::kRemoveFavoriteFailedTip
                                                               : views::kAddFavoriteFailedTip));
        // Read afresh from the list and shown after a failure too; otherwise the spinner of the
        // running state would stay.
        action.showState(action.model->isFavorite(action.itemId) ? kVXRFavoriteYes : kVXRFavoriteNo);
    };
    if (removing)
        action.model->requestRemove(action.item, done);
    else
        action.model->requestAdd(action.item, done);
}

void showFavoriteState(orv::UIButton* button, orv::UIActivityIndicatorView* indicator, bool hasItem, int32_t state) {
    if (!button) return;
    button->setEnabled(hasItem);
    if (state == kVXRFavoriteRunning) {
        button->setHidden(true);
        if (indicator) {
            indicator->setHidden(false);
            indicator->startAnimating();
        }
        return;
    }
    // Without this test an unknown state would be drawn as "not a favourite", since the image
    // below knows only two cases.
    if (state != kVXRFavoriteYes && state != kVXRFavoriteNo) return;
    button->setHidden(false);
    button->setImage(orv::UIImage::imageNamed(state == kVXRFavoriteYes ? "travelnote_favorite_true"
                                                                       : "travelnote_favorite_false"),
                     orv::UIControlStateNormal);
    if (indicator) {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
}

std::shared_ptr<orv::UIView> barSeparatorAt(double x) {
    // From 14 down to 37: in a bar 50 high this leaves 14 points above the line and 13 below.
    auto line = std::make_shared<orv::UIView>(orv::Rect{orv::Point{x, 14}, orv::Size{0.5, 23}});
    line->setBackgroundColor(orv::UIColor::colorWithRed(229 / 255.0, 229 / 255.0, 229 / 255.0, 1));
    return line;
}

void afterSignIn(const std::shared_ptr<app::VXRClickTrigger>& trigger, std::function<void()> action) {
    if (sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) {
        // Here the action runs before afterSignIn returns, in the other case long after it;
        // callers must be ready for both.
        action();
        return;
    }
    VXRBaseBrowserController::presentSignIn(trigger, [action = std::move(action)](bool signedIn) {
        if (!signedIn) return;
        // The sign-in screens are still leaving; the request waits until they have gone.
        orv::RunLoop::main().postDelayed(0.5, action);
    });
}

void showFavoriteTip(orv::UIView& view, const std::string& text) {
    // Only the size counts, not the origin: a view of 320 x 480 puts the tip at (160, 240).
    const orv::Rect frame = view.frame();
    views::showTip(view, text, orv::Size{160, 44}, true, 0.5, 12,
                   orv::Point{frame.size.width / 2, frame.size.height / 2});
}

}  // namespace orv::discovery
