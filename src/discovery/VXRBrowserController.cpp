/*
 * Puts browser chrome around the base page screen: a back button, a share button, a close button
 * that joins after the first clicked link, the document's title, and usage logging. Page loads
 * stay with the base class; the web view callbacks here call through to it and only refresh the
 * bar around that call. Sharing collects its content from optional blocks set on the screen, falls
 * back to the page itself, and goes out through one handler shared by all instances. That handler
 * has to be installed before a share, or the share ends at once with an error result. Everything
 * runs on the main thread.
 */
#include "discovery/VXRBrowserController.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "sdk/click/KSVClick.h"
#include "views/UIImageEffects.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kAccent = 0xF39C11;

// Built on first use, so it can be set at any point of start-up. It stays empty until
// setShareHandler fills it, and share() tests for that.
VXRBrowserController::ShareHandler& shareHandler() {
    static VXRBrowserController::ShareHandler handler;
    return handler;
}

// The block must be set, since calling an empty one throws; callers test it first. A block that
// answers nothing gives "", not the page's own value.
std::string orEmpty(const VXRBrowserController::TextBlock& block) { return block().value_or(""); }

}  // namespace

void VXRBrowserController::setShareHandler(ShareHandler handler) { shareHandler() = std::move(handler); }

void VXRBrowserController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::viewDidLoad();
    initNavigationBar();
    // The blocks are stored in this controller, so a strong capture would keep it alive for good.
    // The weak one is locked at each call, and a call after the screen is gone does nothing.
    std::weak_ptr<VXRBrowserController> weak = std::static_pointer_cast<VXRBrowserController>(shared_from_this());
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string& url) {
        if (auto self = weak.lock()) app::VXRClickHelper::event_general_browser_load_at_trigger(self->triggerPrevious(), url);
    });
    setBlockEventClick([weak](VXRBaseBrowserController&, const std::string& toUrl) {
        auto self = weak.lock();
        if (!self) return;
        app::VXRClickHelper::event_general_browser_click_at_trigger(self->triggerAtPoint(std::nullopt, nullptr),
                                                                   self->getBaseUrl(), self->getCurrentUrl(),
                                                                   self->getCurrentTitle(), toUrl);
    });
}

void VXRBrowserController::initNavigationBar() {
    ORV_DCHECK_MAIN_THREAD();
    // A live share button means the bar is already built, so a second call changes nothing.
    // showButtonClose sets that button, which is why it runs in here.
    if (buttonShare_.lock()) return;
    showButtonClose(false);
    auto back = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    back->setImage(orv::UIImage::imageNamed("icon_back.png"), orv::UIControlStateNormal);
    back->setAccessibilityLabel("返回");
    back->sizeToFit();
    std::weak_ptr<VXRBrowserController> weak = std::static_pointer_cast<VXRBrowserController>(shared_from_this());
    // The navigation item keeps the button and its action, so the action holds the screen weakly
    // to avoid an ownership cycle.
    back->addTarget(orv::WeakReference(), [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto self = weak.lock()) self->buttonBackClicked();
    }, orv::UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(orv::UIBarButtonItem::initWithCustomView(back));
}

// Gives the common look only; the caller adds the title and the action. The frame is fixed at 44
// by 24 points, so a title has to be short to fit.
std::shared_ptr<orv::UIButton> VXRBrowserController::createBtn() {
    ORV_DCHECK_MAIN_THREAD();
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(orv::Rect{orv::Point{0, 0}, orv::Size{44, 24}});
    button->layer()->setCornerRadius(4);
    button->layer()->setBorderWidth(0.5);
    button->layer()->setBorderColor(orv::UIColor::colorWithRGB(kAccent));
    button->setTitleColor(orv::UIColor::colorWithRGB(kAccent), orv::UIControlStateNormal);
    button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(14));
    return button;
}

// Rebuilds the whole right side each time instead of adding to it, so repeated calls never stack
// up buttons. The fields hold the buttons weakly: the navigation item owns them, and replacing its
// items lets the old ones go.
void VXRBrowserController::showButtonClose(bool show) {
    ORV_DCHECK_MAIN_THREAD();
    std::weak_ptr<VXRBrowserController> weak = std::static_pointer_cast<VXRBrowserController>(shared_from_this());
    auto share = createBtn();
    share->setTitle(std::string("分享"), orv::UIControlStateNormal);
    share->addTarget(orv::WeakReference(), [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto self = weak.lock()) self->buttonShareClicked();
    }, orv::UIControlEventTouchUpInside);
    buttonShare_ = share;
    std::vector<std::shared_ptr<orv::UIBarButtonItem>> items{orv::UIBarButtonItem::initWithCustomView(share)};
    if (show) {
        auto close = createBtn();
        close->setTitle(std::string("关闭"), orv::UIControlStateNormal);
        close->addTarget(orv::WeakReference(), [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto self = weak.lock()) self->buttonCloseClicked();
        }, orv::UIControlEventTouchUpInside);
        buttonClose_ = close;
        items.push_back(orv::UIBarButtonItem::initWithCustomView(close));
    }
    navigationItem()->setRightBarButtonItems(items);
}

// Opens a page view that viewDidDisappear closes under pageName(), so coming back to the screen
// starts a new one.
void VXRBrowserController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::viewDidAppear(animated);
    sdk::KSVClick::beginLogPageView(pageName());
}

void VXRBrowserController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::viewDidDisappear(animated);
    sdk::KSVClick::endLogPageView(pageName());
}

std::optional<bool> VXRBrowserController::webViewShouldStartLoadWithRequest(
    orv::UIWebView& webView, const orv::UIWebViewNavigation& navigation) {
    ORV_DCHECK_MAIN_THREAD();
    // Only a clicked link brings the close button; other navigation types leave the bar alone. It
    // happens before the base class decides, so a link that is then refused or opened elsewhere
    // brings it too.
    if (navigation.navigationType == orv::UIWebViewNavigationType::LinkClicked) showButtonClose(true);
    return VXRBaseBrowserController::webViewShouldStartLoadWithRequest(webView, navigation);
}

void VXRBrowserController::webViewDidStartLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidStartLoad(webView);
    updateButtonStatus();
}

void VXRBrowserController::webViewDidFinishLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidFinishLoad(webView);
    updateButtonStatus();
    // Read only once the load has finished, when the document is there to ask. A failed load
    // leaves the earlier title in place.
    setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
}

void VXRBrowserController::webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseBrowserController::webViewDidFailLoadWithError(webView, error);
    updateButtonStatus();
}

void VXRBrowserController::updateButtonStatus() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& web = webView();
    if (!web) return;
    if (auto b = buttonBack_.lock()) b->setEnabled(web->canGoBack());
    if (auto b = buttonForward_.lock()) b->setEnabled(web->canGoForward());
}

// Walks the page history first and leaves the screen only when there is none. After two followed
// links, for example, two taps return to the first page and the third pops the screen.
void VXRBrowserController::buttonBackClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (webView() && webView()->canGoBack())
        webView()->goBack();
    else
        buttonCloseClicked();
}

// Leaves at once, however much page history remains. Without a navigation stack it does nothing.
void VXRBrowserController::buttonCloseClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto nav = navigationContext()) nav->popViewControllerAnimated(true);
}

void VXRBrowserController::buttonForwardClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (webView() && webView()->canGoForward()) webView()->goForward();
}

// One action serves both ways: during a load it stops the load, otherwise it reloads.
void VXRBrowserController::buttonRefreshClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!webView()) return;
    if (webView()->isLoading())
        webView()->stopLoading();
    else
        webView()->reload();
}

std::string VXRBrowserController::getValidShareTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    return blockShareTitle_ ? orEmpty(blockShareTitle_) : getCurrentTitle();
}

std::string VXRBrowserController::getValidShareUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    return blockShareUrl_ ? orEmpty(blockShareUrl_) : getCurrentUrl();
}

// A text block replaces the whole sentence. Otherwise the title and URL come through their own
// getters, so their blocks shape this text too; a title block that answers nothing leaves it
// starting with a space.
std::string VXRBrowserController::getValidShareText() const {
    ORV_DCHECK_MAIN_THREAD();
    if (blockShareText_) return orEmpty(blockShareText_);
    return getValidShareTitle() + " " + getValidShareUrl() + " （分享自Kestrova@OrviantaApp家族）";
}

// A set block has the last word, even when it answers null. Null also comes back when there is no
// web view to draw from.
std::shared_ptr<orv::UIImage> VXRBrowserController::getValidShareImage() const {
    ORV_DCHECK_MAIN_THREAD();
    if (blockShareImage_) return blockShareImage_();
    return webView() ? views::saveImage(*webView()) : nullptr;
}

std::optional<std::string> VXRBrowserController::getValidShareImageUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    return blockShareImageUrl_ ? blockShareImageUrl_() : std::nullopt;
}

void VXRBrowserController::buttonShareClicked() {
    ORV_DCHECK_MAIN_THREAD();
    VXRShareContent content;
    content.title = getValidShareTitle();
    content.url = getValidShareUrl();
    content.text = getValidShareText();
    content.imageUrl = getValidShareImageUrl();
    // The image is made only when no image URL was given. The test is for presence, so an image
    // URL that is present but empty still skips it.
    if (!content.imageUrl) content.image = getValidShareImage();
    auto self = std::static_pointer_cast<VXRBrowserController>(shared_from_this());
    // Holds the screen strongly, so it lives until the handler drops the callback. A set
    // blockEventShare_ takes the place of the click event rather than adding to it. The URL and
    // title logged are those at the time of the result, not of the tap.
    ShareResult result = [self](int32_t type, int32_t state, const std::string& error) {
        if (self->blockEventShare_) {
            self->blockEventShare_(*self, type, state, error);
            return;
        }
        app::VXRClickHelper::event_general_browser_share_at_trigger(
            self->triggerAtPoint(std::nullopt, nullptr), type, state, error, self->getBaseUrl(),
            self->getCurrentUrl(), self->getCurrentTitle());
    };
    share(content, self, std::move(result));
}

// `result` must be callable: without a handler it is called here, before share() returns, so the
// caller still hears of the failure.
void VXRBrowserController::share(const VXRShareContent& content,
                                 const std::shared_ptr<orv::UIViewController>& controller, ShareResult result) {
    if (!shareHandler()) {
        orv::logWarning("VXRBrowserController", "no share wrapper in this build");
        result(0, 2, "no share wrapper");
        return;
    }
    shareHandler()(content, controller, std::move(result));
}

}  // namespace orv::discovery
