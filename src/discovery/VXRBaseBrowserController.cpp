#include "discovery/VXRBaseBrowserController.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/VXRNavigationController.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlCenter.h"
#include "app/VXRUrlRouter.h"
#include "app/click/VXRClickHelper.h"
#include "discovery/VXRWebTrust.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIScrollView.h"
#include "sdk/utils/QueryAdditions.h"
#include "sdk/utils/UIApplicationShowNetwork.h"
#include "views/VXRLoadingView.h"

namespace orv::discovery {

namespace {

const char kBrowserTag[] = "VXRBaseBrowserController";
// The App Store's web host and its legacy software-link host.
const char kAppStoreWebHost[] = "itunes.apple.com";
const char kLegacySoftwareLink[] = "phobos.apple.com/WebObjects/MZStore.woa/wa/viewSoftware?id=";
// How long after a native screen was pushed from any page no page's script may push another
// (a person's click may, once the screen its page pushed has gone).
constexpr double kBrowserNativePushWindow = 1.0;
// The engine's codes of loads that did not fail but were called off: cancelled (stopped, or
// replaced by another load) and turned away by the page's own navigation policy.
constexpr int64_t kBrowserLoadCancelled = 302;
constexpr int64_t kBrowserLoadInterruptedByPolicy = 102;

// When a page last pushed a native screen, or a script last asked to while held back: one
// stamp for the whole application, so that pages pushing one another (each new screen asking
// for the next) get no more than one screen a window between them. Main thread.
std::optional<double>& lastNativePushAt() {
    static std::optional<double> at;
    return at;
}

VXRBaseBrowserController::SignInPresenter& signInPresenter() {
    static VXRBaseBrowserController::SignInPresenter presenter;
    return presenter;
}

VXRBaseBrowserController::StorePagePresenter& storePagePresenter() {
    static VXRBaseBrowserController::StorePagePresenter presenter;
    return presenter;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The screen's view: each layout pass lays the web view out again (the bars may have moved).
class PageScreenView : public orv::UIView {
public:
    using UIView::UIView;
    std::function<void()> onLayout;
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
};

}  // namespace

VXRBaseBrowserController::VXRBaseBrowserController() = default;

VXRBaseBrowserController::~VXRBaseBrowserController() {
    sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, className());
    if (webView_) {
        webView_->setDelegate({});
        if (webView_->isLoading()) webView_->stopLoading();
    }
}

std::shared_ptr<VXRBaseBrowserController> VXRBaseBrowserController::initWithUrl(const Text& url) {
    ORV_DCHECK_MAIN_THREAD();
    url_ = url.value_or("");
    return init();
}

std::shared_ptr<VXRBaseBrowserController> VXRBaseBrowserController::initWithBlockLoadUrl(BlockLoadUrl block) {
    ORV_DCHECK_MAIN_THREAD();
    blockLoadUrl_ = std::move(block);
    return init();
}

void VXRBaseBrowserController::setSignInPresenter(SignInPresenter presenter) {
    signInPresenter() = std::move(presenter);
}

void VXRBaseBrowserController::presentSignIn(const std::shared_ptr<app::VXRClickTrigger>& trigger,
                                             std::function<void(bool)> result) {
    if (signInPresenter())
        signInPresenter()(trigger, std::move(result));
    else
        result(false);  // no sign-in screen in this build: as if it was closed
}

void VXRBaseBrowserController::setStorePagePresenter(StorePagePresenter presenter) {
    storePagePresenter() = std::move(presenter);
}

std::string VXRBaseBrowserController::getCurrentUrl() const {
    ORV_DCHECK_MAIN_THREAD();
    return webView_ ? webView_->request() : "";
}

std::string VXRBaseBrowserController::getCurrentTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    return webView_ ? webView_->stringByEvaluatingJavaScriptFromString("document.title") : "";
}

std::shared_ptr<app::VXRControllerDataItem> VXRBaseBrowserController::controllerDataItem() const {
    ORV_DCHECK_MAIN_THREAD();
    return nullptr;
}

void VXRBaseBrowserController::loadView() {
    ORV_DCHECK_MAIN_THREAD();
    auto root = std::make_shared<PageScreenView>(orv::UIScreen::mainScreen().bounds());
    root->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<VXRBaseBrowserController> weak = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
    root->onLayout = [weak] {
        if (auto self = weak.lock()) self->layoutWebView();
    };
    setView(root);
}

void VXRBaseBrowserController::layoutWebView() {
    const auto& root = viewIfLoaded();
    if (!webView_ || !root) return;
    const orv::Rect bounds = root->bounds();
    const double top = topLayoutGuide().length;
    const double bottom = bottomLayoutGuide().length + webViewBottomReserve_;
    const double height = std::max(0.0, bounds.size.height - top - bottom);
    const orv::Rect frame{orv::Point{0, top}, orv::Size{bounds.size.width, height}};
    if (webView_->frame() != frame) webView_->setFrame(frame);
}

void VXRBaseBrowserController::setWebViewBottomReserve(double points) {
    webViewBottomReserve_ = points;
    layoutWebView();
}

void VXRBaseBrowserController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    layoutWebView();
}

void VXRBaseBrowserController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    webView_ = std::make_shared<orv::UIWebView>(view()->bounds());
    webView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    webView_->setScalesPageToFit(true);
    webView_->scrollView()->setBackgroundColor(orv::UIColor::colorWithWhite(1, 1));
    webView_->setDelegate(std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this()));
    view()->addSubview(webView_);
}

void VXRBaseBrowserController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidAppear(animated);
    if (!urlAlreadyLoaded_) {
        loadUrl();
        urlAlreadyLoaded_ = true;
    }
}

void VXRBaseBrowserController::loadText(const std::string& text) {
    // Whatever named the address (a list's item, a banner, a page), the browser shows web
    // pages only: never a file, a script or a data: page.
    std::string address;
    bool storeLink = false;
    if (!text.empty()) {
        app::VXRUrlRouting routing = app::VXRUrlRouter::route(text);
        if (routing.route == app::VXRUrlRoute::Browser) {
            address = std::move(routing.url);
        } else if (routing.route == app::VXRUrlRoute::AppStore) {
            // A page opened on a store link shows the store page.
            storeLink = true;
            showStorePage(routing.url);
        } else {
            app::VXRUrlRouter::logNotOpened(routing, kBrowserTag);
        }
    }
    if (!address.empty() && webView_) webView_->loadRequest(address);
    // No address to load (the item that names it could not be had, or it is no web page): a
    // failure, not a blank page that looks as if it were loading.
    if (text.empty()) showLoadFailure("", noAddressFailureText_);
    else if (address.empty() && !storeLink) showLoadFailure("");
    url_ = text;
    if (blockEventLoad_) blockEventLoad_(*this, text);
    app::VXRClickHelper::event_default_browser_load_at_trigger(triggerPrevious(), text);
}

void VXRBaseBrowserController::loadUrl() {
    ORV_DCHECK_MAIN_THREAD();
    if (blockLoadUrl_) {
        // The block may answer after the page was left; the page stays until it has.
        auto self = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
        blockLoadUrl_([self](const Text& url) { self->loadText(url.value_or("")); });
        return;
    }
    if (url_.empty()) return;
    loadText(url_);
}

bool VXRBaseBrowserController::showsLoadFailure() const {
    ORV_DCHECK_MAIN_THREAD();
    return webView_ && views::errReloadButton(*webView_) != nullptr;
}

void VXRBaseBrowserController::showLoadFailure(const std::string& failedUrl, const std::string& failureText) {
    if (!webView_) return;
    std::weak_ptr<VXRBaseBrowserController> weak = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
    failedUrl_ = failedUrl;
    views::addSubErrorButtonWithBlock(*webView_, [weak] {
        if (auto self = weak.lock()) self->retryLoad();
    }, failureText);
    if (auto button = views::errReloadButton(*webView_)) button->setAccessibilityLabel("重新加载");
}

void VXRBaseBrowserController::retryLoad() {
    ORV_DCHECK_MAIN_THREAD();
    if (!showsLoadFailure()) return;
    views::removeSubErrorButton(*webView_);
    const std::string failed = failedUrl_;
    failedUrl_.clear();
    if (!failed.empty())
        webView_->loadRequest(failed);
    else
        loadUrl();
}

bool VXRBaseBrowserController::isLoginURL(const std::string& text) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(text);
    return url.scheme() == "orvianta" && url.host() == "page" && url.path() == "/login";
}

bool VXRBaseBrowserController::isShareURL(const std::string& text) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(text);
    return url.scheme() == "orvianta" && url.host() == "page" && url.path() == "/share";
}

bool VXRBaseBrowserController::isAppStoreLink(const std::string& text) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(text);
    if (url.scheme() == "itms-apps" || url.scheme() == "itms-appss") return true;
    if (startsWith(url.absoluteString(), "http") && url.host() == kAppStoreWebHost) {
        const std::string& path = url.path();
        return path.size() >= 6 && path.compare(3, 5, "/app/") == 0;
    }
    return startsWith(text, std::string("http://") + kLegacySoftwareLink) ||
           startsWith(text, std::string("https://") + kLegacySoftwareLink);
}

std::optional<int64_t> VXRBaseBrowserController::getAppID(const std::string& text) {
    for (std::string part : app::VXRUrl::URLWithString(text).pathComponents()) {
        if (!startsWith(part, "id")) continue;
        std::string digits;
        for (size_t i = 0; i < part.size();) {
            if (part.compare(i, 2, "id") == 0) {
                i += 2;
            } else if (part[i] == '=') {
                ++i;
            } else {
                digits += part[i++];
            }
        }
        char* end = nullptr;
        const long long n = std::strtoll(digits.c_str(), &end, 10);
        if (n != 0) return n;
    }
    return std::nullopt;
}

void VXRBaseBrowserController::openAppStoreLink() {
    ORV_DCHECK_MAIN_THREAD();
    if (!orv::RunLoop::isMainThread()) {
        auto self = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
        orv::dispatchMain([self] { self->openAppStoreLink(); });
        return;
    }
    orv::logInfo(kBrowserTag, "openAppStoreLink:" + appStoreURL_);
    const auto id = getAppID(appStoreURL_);
    if (id && storePagePresenter()) {
        storePagePresenter()(*id, [](bool loaded) {
            if (loaded) return;
            auto alert = std::make_shared<orv::UIAlertView>();
            alert->setMessage("打开AppStore失败");
            alert->addButtonWithTitle("确定");
            alert->show();
        });
        return;
    }
    orv::UIApplication::sharedApplication()->openURL(appStoreURL_);
}

void VXRBaseBrowserController::productViewControllerDidFinish() {
    ORV_DCHECK_MAIN_THREAD();
    if (!getCurrentUrl().empty()) return;
    if (auto nav = navigationContext())
        nav->popViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true, nullptr);
}

void VXRBaseBrowserController::addCountLoad() {
    ORV_DCHECK_MAIN_THREAD();
    if (!orv::RunLoop::isMainThread()) {
        auto self = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
        orv::dispatchMain([self] { self->addCountLoad(); });
        return;
    }
    ++countLoad_;
    sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(true, className());
}

void VXRBaseBrowserController::minusCountLoad() {
    ORV_DCHECK_MAIN_THREAD();
    if (!orv::RunLoop::isMainThread()) {
        auto self = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
        orv::dispatchMain([self] { self->minusCountLoad(); });
        return;
    }
    --countLoad_;
    if (countLoad_ <= 0) sdk::UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, className());
}

bool VXRBaseBrowserController::mayDriveApplication(const orv::UIWebViewNavigation& navigation) {
    return navigation.fromApplication || VXRWebTrust::areAllTrusted(navigation.initiators);
}

bool VXRBaseBrowserController::isFromPerson(const orv::UIWebViewNavigation& navigation) {
    return navigation.fromApplication || navigation.userGesture;
}

bool VXRBaseBrowserController::isAppSchemeURL(const std::string& link) {
    return app::VXRUrl::URLWithString(link).URLWithLowercaseScheme().scheme() == app::kVXRAppUrlScheme;
}

void VXRBaseBrowserController::refuseUnaskedNativeScreen(const std::string& link) {
    // Once a page: a page that keeps asking would fill the log.
    if (refusedUnasked_) return;
    refusedUnasked_ = true;
    orv::logWarning(kBrowserTag, "refused: the page asked for a screen of the application without a person's "
                                 "gesture (further such asks of this page are refused silently): " + link);
}

void VXRBaseBrowserController::refuseOutsidePageLink(const std::string& link,
                                                     const orv::UIWebViewNavigation& navigation) {
    if (isFromPerson(navigation)) {
        // The person tapped something that does nothing: say why, each time.
        if (const auto& shown = viewIfLoaded()) views::showTip(*shown, kPageCannotOpenApplicationTip);
        orv::logWarning(kBrowserTag, "refused: a page outside the site cannot open the application's screens: " +
                                         link.substr(0, 160));
        return;
    }
    // Once a page: a page that keeps asking would fill the log.
    if (refusedOutsideUnasked_) return;
    refusedOutsideUnasked_ = true;
    orv::logWarning(kBrowserTag, "refused: a page outside the site asked for the application's screens (further "
                                 "such asks of this page are refused silently): " + link.substr(0, 160));
}

void VXRBaseBrowserController::showStorePage(const std::string& link) {
    if (webView_) webView_->stopLoading();
    appStoreURL_ = link;
    openAppStoreLink();
    if (title().empty()) setTitle("跳转到AppStore");
}

void VXRBaseBrowserController::handSystemLink(const std::string& link, const orv::UIWebViewNavigation& navigation) {
    // The engine cannot load a call, a mail or a message: the system takes it, and the page
    // stays as it was. A page's script, timer or redirect does not send the person out of the
    // application (logged once a page: a page that keeps asking would fill the log).
    if (isFromPerson(navigation)) {
        orv::UIApplication::sharedApplication()->openURL(link);
        return;
    }
    if (refusedUnaskedSystemLink_) return;
    refusedUnaskedSystemLink_ = true;
    orv::logWarning(kBrowserTag, "refused: the page asked to hand a link to the system without a person's gesture "
                                 "(further such asks of this page are refused silently): " + link.substr(0, 160));
}

bool VXRBaseBrowserController::openSignIn(const std::string& link) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(link);
    const Json params = sdk::decodedParametersForQuery(url.query().value_or(""));
    std::string callback;
    if (params.is_object() && params.contains("callback") && params["callback"].is_string())
        callback = params["callback"].get<std::string>();
    if (!callback.empty() && !VXRWebTrust::isTrustedUrl(callback)) {
        // Only the maker's own pages may be loaded after sign-in: anything else would send the
        // freshly signed-in user wherever a link chose.
        orv::logWarning(kBrowserTag, "sign-in callback refused: not a page of the site");
        callback.clear();
    }
    auto self = std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this());
    auto result = [self, callback](bool signedIn) {
        // Closed by the person: the page's scripts do not bring it back.
        if (!signedIn) self->signInClosed_ = true;
        app::VXRClickHelper::event_h5_login_at_trigger(self->triggerAtPoint(std::nullopt, nullptr),
                                                       std::string(signedIn ? "1" : "0"), self->getCurrentUrl(),
                                                       self->getCurrentTitle(), self->url_);
        if (signedIn && !callback.empty() && self->webView_) self->webView_->loadRequest(callback);
    };
    presentSignIn(triggerAtPoint(std::string("H5登录"), nullptr), result);
    return true;
}

bool VXRBaseBrowserController::scriptMayOpenSignIn(const std::string& link) {
    if (!signInClosed_ && !scriptSignInThisLoad_) {
        scriptSignInThisLoad_ = true;
        return true;
    }
    // Once a page: a page that keeps asking would fill the log.
    if (!refusedScriptSignIn_) {
        refusedScriptSignIn_ = true;
        orv::logWarning(kBrowserTag, "refused: the page's script asked for sign-in again without a person's gesture "
                                     "(further such asks of this page are refused silently): " + link);
    }
    return false;
}

bool VXRBaseBrowserController::showsToPerson() const {
    const auto& shown = viewIfLoaded();
    if (!shown || !shown->window() || isMovingFromParentViewController() || isBeingDismissed()) return false;
    if (auto nav = navigationController(); nav && nav->topViewController().get() != this) return false;
    return presentedViewController() == nullptr;
}

void VXRBaseBrowserController::refuseHiddenSignIn(const std::string& link) {
    auto over = presentedViewController();
    if (over) {
        if (refusedUnder_.lock() == over) return;
        refusedUnder_ = over;
    } else {
        if (refusedHiddenSignIn_) return;
        refusedHiddenSignIn_ = true;
    }
    orv::logWarning(kBrowserTag, std::string("refused: the page asked for sign-in while ") +
                                     (over ? over->className() + " covers it" : "it does not show") +
                                     " (further such asks are refused silently meanwhile): " + link.substr(0, 160));
}

bool VXRBaseBrowserController::nativePushHeldBack(const orv::UIWebViewNavigation& navigation) {
    const double now = orv::RunLoop::main().now();
    // Under way: the screen this page pushed is still in the stack it was pushed on.
    bool held = false;
    auto last = lastNativePush_.lock();
    if (auto nav = lastNativeStack_.lock(); last && nav) {
        const auto& stack = nav->viewControllers();
        held = std::find(stack.begin(), stack.end(), last) != stack.end();
    }
    // A person's click, or the server's redirect of one: only the screen under way holds it.
    if (navigation.navigationType == orv::UIWebViewNavigationType::LinkClicked ||
        (navigation.redirect && navigation.userGesture))
        return held;
    auto& lastAt = lastNativePushAt();
    held = held || (lastAt && now - *lastAt < kBrowserNativePushWindow && now >= *lastAt);
    // A script that keeps asking holds every page's scripts back until all have been quiet for
    // the window, so a person going back from the pushed screen is not sent straight into
    // another, and a screen pushed by a script cannot push the next at once.
    if (held) lastAt = now;
    return held;
}

bool VXRBaseBrowserController::pushNativeScreen(const std::string& link, const orv::UIWebViewNavigation& navigation) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(link);
    auto center = app::VXRUrlCenter::defaultCenter();
    if (!center->canOpenUrl(url)) return false;
    auto item = center->controllerDataForUrl(url);
    if (!item) return false;
    auto own = controllerDataItem();
    if (own && item->isEqual(own.get())) return false;
    // A page that sends a frame to native screens over and over (a thousand times a second)
    // would stack screens without end and hold the application up: one at a time, the rest
    // dropped.
    if (nativePushHeldBack(navigation)) return true;
    auto trigger = triggerAtPoint(std::nullopt, nullptr);
    auto screen = app::VXRControllerManager::shareManager()->controllerWithDataItem(item);
    auto controller = std::dynamic_pointer_cast<orv::UIViewController>(screen);
    if (!controller) return false;
    auto base = std::dynamic_pointer_cast<app::VXRBaseViewController>(controller);
    app::VXRClickHelper::event_convert2page_at_trigger(trigger, base ? base->pageName() : controller->className());
    if (auto nav = app::AppDelegate::sharedInstance()->curNavigationController()) {
        // Held from the push's start: the push itself runs the screens' appearance steps.
        lastNativePush_ = controller;
        lastNativeStack_ = nav;
        lastNativePushAt() = orv::RunLoop::main().now();
        nav->pushViewControllerWithTrigger(trigger, controller, true);
    }
    return true;
}

std::optional<bool> VXRBaseBrowserController::webViewShouldStartLoadWithRequest(
    orv::UIWebView& webView, const orv::UIWebViewNavigation& navigation) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string& link = navigation.url;
    if (navigation.navigationType == orv::UIWebViewNavigationType::LinkClicked) {
        if (blockEventClick_) blockEventClick_(*this, link);
        app::VXRClickHelper::event_default_browser_click_at_trigger(triggerAtPoint(std::nullopt, nullptr), url_,
                                                                   getCurrentUrl(), getCurrentTitle(), link);
    }
    const app::VXRUrlRouting routing = app::VXRUrlRouter::route(link);
    if (mayDriveApplication(navigation)) {
        // Sign-in links keep working from a page's script too (the site's pages send them so),
        // once a page load, and never again once the person closed sign-in.
        if (isLoginURL(link)) {
            if (!showsToPerson())
                refuseHiddenSignIn(link);
            else if (isFromPerson(navigation) || scriptMayOpenSignIn(link))
                openSignIn(link);
            return false;
        }
        if (isFromPerson(navigation)) {
            if (pushNativeScreen(link, navigation)) return false;
        } else if (isAppSchemeURL(link)) {
            refuseUnaskedNativeScreen(link);
            return false;
        }
        if (isAppStoreLink(link)) {
            showStorePage(link);
            return false;
        }
    } else if (isAppSchemeURL(link) || routing.route == app::VXRUrlRoute::AppStore) {
        // Refused here, not left to the engine: it cannot load them, and the failed load would
        // be said as the network's and retried as the application's own load, which opens them.
        refuseOutsidePageLink(link, navigation);
        return false;
    } else if (isAppStoreLink(link)) {
        orv::logWarning(kBrowserTag, "a page outside the site cannot open store pages: the link loads as a web page");
    }
    if (routing.route == app::VXRUrlRoute::System) {
        handSystemLink(routing.url, navigation);
        return false;
    }
    if (auto d = webViewDelegate_.lock())
        if (auto answer = d->webViewShouldStartLoadWithRequest(webView, navigation)) return answer;
    if (isAppSchemeURL(link)) {
        // A link of the application's own that no screen of it opens: the engine cannot load it,
        // and its failed load would be said as the network's. Said as what it is; the page stays.
        orv::logWarning(kBrowserTag, "no screen of the application opens " + link.substr(0, 160));
        if (isFromPerson(navigation))
            if (const auto& shown = viewIfLoaded()) views::showTip(*shown, app::kNoScreenForLinkText);
        return false;
    }
    return true;
}

void VXRBaseBrowserController::webViewDidStartLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    scriptSignInThisLoad_ = false;
    addCountLoad();
    views::removeSubErrorButton(webView);
    if (auto d = webViewDelegate_.lock()) d->webViewDidStartLoad(webView);
}

void VXRBaseBrowserController::webViewDidFinishLoad(orv::UIWebView& webView) {
    ORV_DCHECK_MAIN_THREAD();
    webView.evaluateJavaScript("document.body.style.webkitTouchCallout='none'", {});
    minusCountLoad();
    if (auto d = webViewDelegate_.lock()) d->webViewDidFinishLoad(webView);
}

void VXRBaseBrowserController::webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    minusCountLoad();
    const bool calledOff = error && (error->code == kBrowserLoadCancelled || error->code == kBrowserLoadInterruptedByPolicy);
    if (!calledOff) {
        std::string failed = error ? error->infoString(orv::kUIWebViewErrorFailingURLKey) : "";
        if (failed.empty()) failed = webView.request();
        showLoadFailure(failed);
    }
    if (auto d = webViewDelegate_.lock()) d->webViewDidFailLoadWithError(webView, error);
}

}  // namespace orv::discovery
