#pragma once
// The web sign-in bridge. The maker's web pages know who is signed in by the site's own
// cookies, not by the kit's tokens; whenever the sign-in may have changed, the bridge loads a
// signed URL of the site's web sign-in interface in one hidden page: while a user is signed in
// "/public/session.php/login" (the site sets its cookies), else, once the site's cookies are
// deleted, "/public/session.php/logout". Every web view shares the cookie store, so each page
// opened afterwards sees the kit's user.
//
// Only the cookies of the maker's sites go at sign-out (siteDomains()): those of other sites
// belong to the user's other pages. The signed URLs carry the user's token: they are loaded
// from the kit's host (https in the settings) and never written to the log, nor are cookie
// values.
//
// The class operations that act on the shared instance
// (setH5UserCookie, cleanH5UserCookie) are its instance operations here:
// `sharedInstance()->setH5UserCookie(...)`.
//
// The hidden page and the cookie store come from the installed WebSession; without one, each
// load ends at once as a failure and nothing is deleted.
//
// Thread-safety: main thread only; sharedInstance() may be first called from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv { class HiddenWebPage; }

namespace orv::sdk {

inline constexpr const char* kWZKWebSignInPath = "/public/session.php/login";
inline constexpr const char* kWZKWebSignOutPath = "/public/session.php/logout";

class WZKH5UserInfoBridge : public orv::Object {
    ORV_CLASS(WZKH5UserInfoBridge, orv::Object)

public:
    // (success, the URL of the load that ended); called once.
    using CookieCallback = std::function<void(bool success, const std::string& url)>;

    // ---- class operations ----------------------------------------------------------------
    // Signs the web pages in while the kit has a user, else out; no callbacks.
    static void updateH5UserCookie();
    // Writes the name, domain and path of every cookie to the log (values are secrets).
    static void logPrintAllCookie();
    // Deletes every cookie of the store, whatever its site.
    static void cleanAllCookies();
    static const std::shared_ptr<WZKH5UserInfoBridge>& sharedInstance();

    // The web sign-in and sign-out URLs, unsigned: the kit's host and the paths.
    static std::string loginURL();
    static std::string logoutURL();
    // The maker's sites, whose cookies the sign-out deletes: the host of the kit's URLs and the
    // bundle's "WebTrustedHosts".
    static std::vector<std::string> siteDomains();

    // Use sharedInstance(); init() makes the hidden page.
    WZKH5UserInfoBridge();
    ~WZKH5UserInfoBridge() override;
    void init();

    // ---- instance operations -------------------------------------------------------------
    // Keeps the callback (replacing one that waits) and loads the signed sign-in URL.
    void setH5UserCookie(CookieCallback callback);
    // Deletes every cookie of the store.
    void nativeCleanAllCookies();
    // Keeps the callback, deletes the cookies of the maker's sites, then loads the signed
    // sign-out URL.
    void cleanH5UserCookie(CookieCallback callback);
    // The URL text, "?" and the query of the parameters signed as a GET with the kit's
    // consumer pair and signature token; nothing when the kit has no client credentials.
    std::optional<std::string> urlWithRequest(const std::string& url, const orv::Json* params = nullptr) const;
    // The end of a load of the hidden page: calls the callback waiting for that URL.
    void webViewLoadEnded(bool finished, const std::string& url);

    const std::shared_ptr<orv::HiddenWebPage>& webview() const { return webview_; }
    const CookieCallback& loginCookieCallback() const { return loginCookieCallback_; }
    void setLoginCookieCallback(CookieCallback c) { loginCookieCallback_ = std::move(c); }
    const CookieCallback& logoutCookieCallbak() const { return logoutCookieCallbak_; }
    void setLogoutCookieCallbak(CookieCallback c) { logoutCookieCallbak_ = std::move(c); }

private:
    // Loads the signed URL once no deletion of cookies is under way (a sign-in must not lose
    // the cookies it sets to a sign-out's deletion that ends after it).
    void loadSigned(const std::string& url);
    void loadNow(const std::string& url);

    std::shared_ptr<orv::HiddenWebPage> webview_;
    CookieCallback loginCookieCallback_;
    CookieCallback logoutCookieCallbak_;
    bool deleting_ = false;
    std::string nextLoad_;
    std::string currentNonce_;  // of the signed URL loading last
};

}  // namespace orv::sdk
