#pragma once
// The base of every web page screen: one page in the platform web view, and the page's loads
// put through the link interception in this order: a person's click is recorded; a sign-in
// link ("orvianta://page/login?callback=...") opens sign-in; a link the URL centre maps to
// another screen pushes that screen; an App Store link opens the store page; anything else
// loads in place.
//
// Only a page of the maker's own sites drives the application: sign-in, native screens and
// store pages are opened only when every document that may have started the navigation is
// trusted (VXRWebTrust: the clicked frame, else the page and all its frames; a load the
// application itself asked for counts as trusted), and a sign-in "callback" is loaded only
// when it is an http(s) URL of a trusted site. A link of the application's scheme or a store
// link (itms-apps) that any other page asks for is refused at once, the page staying as it was:
// a person's tap is told so in a tip, never as a failed load (the engine cannot load such a
// link, and a failed load's retry is the application's own load, which would open it).
// Everything else loads in place.
//
// A native screen is pushed only for a person: a gesture in the page (the engine tells), or
// the application's own load. A trusted page's script, timer or redirect that asks for a URL
// of the application's scheme is refused (logged once a page), so pages cannot send one
// another on without end. Its sign-in links still open sign-in, once a page load; after the
// person closed sign-in, only a person's gesture opens it again from this screen (the script's
// further asks are refused, logged once a page). Sign-in opens only over the page the person
// sees: a page left (popped, on its way out, in a tab not shown) or covered by a screen
// presented over it (sign-in itself) opens none, and says so once while that lasts. A web link that would map to a screen loads
// in place when no person asked for it; a server's redirect carries the gesture of the
// navigation it redirects (UIWebView), so a person's click redirected to a screen opens it.
//
// A load that fails (the page, or the item that names it) is shown: the web view is covered by
// the application's "re_load" button, whose tap (or retryLoad) loads the failed page again;
// a new load takes it down. A load that was only cancelled or turned away shows nothing.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "discovery/Namespace.h"
#include "platform/web/UIWebView.h"
#include "views/UIViewAdditions.h"

namespace orv {
class UINavigationController;
}  // namespace orv

namespace orv::discovery {

// What a person is told whose tap on a page off the maker's sites asked for a screen of the
// application (its scheme, sign-in, a store page).
inline constexpr const char* kPageCannotOpenApplicationTip = "此网页无法打开应用内的页面";

class VXRBaseBrowserController : public app::VXRBaseViewController, public orv::UIWebViewDelegate {
    ORV_CLASS(VXRBaseBrowserController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    using UrlCompletion = std::function<void(const Text& url)>;
    using BlockLoadUrl = std::function<void(UrlCompletion completion)>;
    using BlockEventLoad = std::function<void(VXRBaseBrowserController& page, const std::string& url)>;
    using BlockEventClick = std::function<void(VXRBaseBrowserController& page, const std::string& toUrl)>;
    // Presents sign-in and calls back once: true after signing in or registering.
    using SignInPresenter = std::function<void(const std::shared_ptr<app::VXRClickTrigger>& trigger,
                                               std::function<void(bool)> result)>;
    // Shows the store page of an app identifier; calls back with false when it cannot load.
    using StorePagePresenter = std::function<void(int64_t appId, std::function<void(bool loaded)> result)>;

    VXRBaseBrowserController();
    ~VXRBaseBrowserController() override;

    std::shared_ptr<VXRBaseBrowserController> init() { return std::static_pointer_cast<VXRBaseBrowserController>(shared_from_this()); }
    std::shared_ptr<VXRBaseBrowserController> initWithUrl(const Text& url);
    std::shared_ptr<VXRBaseBrowserController> initWithBlockLoadUrl(BlockLoadUrl block);

    std::string getCurrentUrl() const;
    std::string getCurrentTitle() const;
    virtual std::string getBaseUrl() const { return url_; }
    void loadUrl();
    // Whether the page shows a failed load, and loading it again (nothing when it does not).
    bool showsLoadFailure() const;
    void retryLoad();

    // Whether a person asked for the navigation: a gesture in the page, or the application's
    // own load. Only such a navigation may open a new screen.
    static bool isFromPerson(const orv::UIWebViewNavigation& navigation);
    // Whether the URL is of the application's own scheme (in any case).
    static bool isAppSchemeURL(const std::string& url);
    static bool isLoginURL(const std::string& url);
    static bool isShareURL(const std::string& url);
    static bool isAppStoreLink(const std::string& url);
    static std::optional<int64_t> getAppID(const std::string& url);
    void openAppStoreLink();
    void productViewControllerDidFinish();

    void addCountLoad();
    void minusCountLoad();
    int32_t countLoad() const { return countLoad_; }

    // The screen's own data item (the URL centre's item of its own screen); none by default.
    virtual std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const;

    // ---- UIWebViewDelegate ----
    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer& recognizer) override { return false; }

    const std::shared_ptr<orv::UIWebView>& webView() const { return webView_; }
    void setWebViewDelegate(std::weak_ptr<orv::UIWebViewDelegate> d) { webViewDelegate_ = std::move(d); }
    const BlockLoadUrl& blockLoadUrl() const { return blockLoadUrl_; }
    void setBlockLoadUrl(BlockLoadUrl b) { blockLoadUrl_ = std::move(b); }
    void setBlockEventLoad(BlockEventLoad b) { blockEventLoad_ = std::move(b); }
    void setBlockEventClick(BlockEventClick b) { blockEventClick_ = std::move(b); }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    bool urlAlreadyLoaded() const { return urlAlreadyLoaded_; }
    const std::string& appStoreURL() const { return appStoreURL_; }

    // Device facts the platform lacks here: the sign-in screens and the store page.
    static void setSignInPresenter(SignInPresenter presenter);
    static void setStorePagePresenter(StorePagePresenter presenter);
    // Presents sign-in through the installed presenter; without one it answers as if closed.
    static void presentSignIn(const std::shared_ptr<app::VXRClickTrigger>& trigger, std::function<void(bool)> result);

protected:
    // Whether the navigation may open sign-in, a native screen or a store page.
    static bool mayDriveApplication(const orv::UIWebViewNavigation& navigation);

    // Keeps the web view this many points above the screen's bottom (a screen's own bottom bar),
    // at every later layout too; lays it out at once.
    void setWebViewBottomReserve(double points);
    double webViewBottomReserve() const { return webViewBottomReserve_; }
    // Covers the web view with the retry button and the words of the failure; `failedUrl` is
    // what a retry loads ("": the page's own URL, through the load block when it has one).
    void showLoadFailure(const std::string& failedUrl, const std::string& failureText = views::kNetworkFailedTip);
    // What the page says when its load block answers no address (kNetworkFailedTip unless set).
    void setNoAddressFailureText(std::string text) { noAddressFailureText_ = std::move(text); }

private:
    // The web view fills the screen between the bars: a page does not move under a bar's
    // insets as a table's rows do, so under the navigation bar its top would be hidden.
    void layoutWebView();
    void loadText(const std::string& text);
    bool openSignIn(const std::string& link);
    bool pushNativeScreen(const std::string& link, const orv::UIWebViewNavigation& navigation);
    // Logs the first navigation to the application's scheme that no person asked for.
    void refuseUnaskedNativeScreen(const std::string& link);
    // Refuses a link of the application's scheme or a store link that a page off the maker's
    // sites asked for: a person's tap is told so (kPageCannotOpenApplicationTip) and logged,
    // the first ask no person made logged. The page stays as it was.
    void refuseOutsidePageLink(const std::string& link, const orv::UIWebViewNavigation& navigation);
    // Shows the store page for a store link (the page itself loads nothing for it).
    void showStorePage(const std::string& link);
    // A call, mail or message link (as the URL rule reads it): handed to the system when a
    // person asked for it, the first one no person asked for logged; the page stays as it was
    // either way.
    void handSystemLink(const std::string& link, const orv::UIWebViewNavigation& navigation);
    // Whether a sign-in link that no person asked for opens sign-in (the page load's first,
    // before the person closed sign-in), logging the first refusal.
    bool scriptMayOpenSignIn(const std::string& link);
    // Whether the person sees this page now: its view on the screen, the top of its stack
    // (not on its way out), nothing presented over it. Sign-in opens only over a page shown.
    bool showsToPerson() const;
    // Logs a sign-in link refused while the page does not show: once while a screen (sign-in,
    // say) is presented over it, once while it is hidden otherwise.
    void refuseHiddenSignIn(const std::string& link);
    // Whether a native screen pushed from this page now would pile onto the one it pushed,
    // still under way, or, for a script's asks, onto one any page pushed within the window
    // (each held-back ask restarts that window, for every page).
    bool nativePushHeldBack(const orv::UIWebViewNavigation& navigation);

    std::shared_ptr<orv::UIWebView> webView_;
    double webViewBottomReserve_ = 0;
    std::weak_ptr<orv::UIWebViewDelegate> webViewDelegate_;
    BlockLoadUrl blockLoadUrl_;
    BlockEventLoad blockEventLoad_;
    BlockEventClick blockEventClick_;
    int32_t countLoad_ = 0;
    std::string url_;
    std::string noAddressFailureText_ = views::kNetworkFailedTip;
    bool urlAlreadyLoaded_ = false;
    std::string appStoreURL_;
    std::string failedUrl_;
    bool refusedUnasked_ = false;
    bool refusedUnaskedSystemLink_ = false;
    bool refusedOutsideUnasked_ = false;
    bool scriptSignInThisLoad_ = false;  // a script of the page load shown opened sign-in
    bool signInClosed_ = false;          // the person closed sign-in opened from this screen
    bool refusedScriptSignIn_ = false;
    bool refusedHiddenSignIn_ = false;                   // told while no screen covered the page
    std::weak_ptr<orv::UIViewController> refusedUnder_;  // the covering screen it was told for
    std::weak_ptr<orv::UIViewController> lastNativePush_;
    std::weak_ptr<orv::UINavigationController> lastNativeStack_;
};

}  // namespace orv::discovery
