/*
 * Brings the site's cookies into line with the kit's sign-in by loading signed sign-in or sign-out
 * URLs in one hidden page. An operation stores its callback, signs the URL and loads it; the page
 * reports the end to webViewLoadEnded, which finds the waiting callback by the URL. While a
 * sign-out's cookie deletion runs, the next load waits in a single slot, where a newer one
 * replaces it. The nonce of the load started last tells its end from that of a load it replaced.
 */
#include "sdk/login/WZKH5UserInfoBridge.h"

#include "platform/foundation/JsonValue.h"

#include <cctype>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WebSession.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/login/WZKXAuthHttpRequest.h"
#include "sdk/login/WZKXAuthUtils.h"

namespace orv::sdk {

namespace {

constexpr const char* kUserInfoBridgeTag = "WZKH5UserInfoBridge";
constexpr const char* kWebTrustedHostsKey = "WebTrustedHosts";

// The host of "scheme://host[:port][/...]"; "" when there is none.
std::string hostOf(const std::string& url) {
    const size_t start = url.find("://");
    if (start == std::string::npos) return "";
    std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // An IPv6 address holds colons itself, so the text between the brackets is taken instead:
    // "[::1]:80" gives "::1".
    if (!authority.empty() && authority.front() == '[') return orv::asciiLowercase(authority.substr(1, authority.find(']') - 1));
    return orv::asciiLowercase(authority.substr(0, authority.find(':')));
}

// A URL for the log: its query may hold tokens.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

bool contains(const std::string& text, const std::string& part) {
    // An empty part counts as not found, where find alone would report it at position 0.
    return !part.empty() && text.find(part) != std::string::npos;
}

// The nonce of a signed URL names its load ("" for none): the engine may write the rest of
// the URL otherwise than it was given.
std::string nonceOf(const std::string& url) {
    const std::string key = "oauth_nonce=";
    const size_t query = url.find('?');
    if (query == std::string::npos) return "";
    for (size_t at = url.find(key, query); at != std::string::npos; at = url.find(key, at + 1)) {
        // Passes over a longer key that merely ends in "oauth_nonce". The search starts at the
        // "?", so a match has at least one character before it.
        if (url[at - 1] != '?' && url[at - 1] != '&') continue;
        const size_t start = at + key.size();
        return url.substr(start, url.find_first_of("&#", start) - start);
    }
    return "";
}

}  // namespace

// ---- class operations ------------------------------------------------------------------------

const std::shared_ptr<WZKH5UserInfoBridge>& WZKH5UserInfoBridge::sharedInstance() {
    return orv::sharedSingleton<WZKH5UserInfoBridge>([] {
        // init() needs shared_from_this(), which works only once a shared_ptr owns the object, so
        // the constructor cannot do this work.
        auto bridge = std::make_shared<WZKH5UserInfoBridge>();
        bridge->init();
        return bridge;
    });
}

void WZKH5UserInfoBridge::updateH5UserCookie() {
    if (WZKLoginManager::sharedInstance()->hasLogin())
        sharedInstance()->setH5UserCookie(nullptr);
    else
        sharedInstance()->cleanH5UserCookie(nullptr);
}

void WZKH5UserInfoBridge::logPrintAllCookie() {
    auto session = orv::WebSession::shared();
    if (!session) return;
    session->allCookies([](std::vector<orv::WebCookie> cookies) {
        std::string text;
        for (const auto& c : cookies) text += c.name + " (" + c.domain + c.path + ")\n";
        orv::logInfo(kUserInfoBridgeTag, "allCookies>> \n " + text);
    });
}

void WZKH5UserInfoBridge::cleanAllCookies() { sharedInstance()->nativeCleanAllCookies(); }

std::string WZKH5UserInfoBridge::loginURL() {
    return orv::Bundle::mainBundle().infoString(orv::info_keys::kLoginHost) + kWZKWebSignInPath;
}

std::string WZKH5UserInfoBridge::logoutURL() {
    return orv::Bundle::mainBundle().infoString(orv::info_keys::kLoginHost) + kWZKWebSignOutPath;
}

std::vector<std::string> WZKH5UserInfoBridge::siteDomains() {
    std::vector<std::string> domains;
    if (std::string host = hostOf(loginURL()); !host.empty()) domains.push_back(host);
    // Entries that are not text, or are empty, are skipped; the others are lower-cased like the
    // result of hostOf, so that both sources compare alike.
    const orv::Json hosts = orv::Bundle::mainBundle().objectForInfoDictionaryKey(kWebTrustedHostsKey);
    if (hosts.is_array())
        for (const orv::Json& h : hosts)
            if (h.is_string() && !h.get<std::string>().empty()) domains.push_back(orv::asciiLowercase(h.get<std::string>()));
    return domains;
}

// ---- instance --------------------------------------------------------------------------------

WZKH5UserInfoBridge::WZKH5UserInfoBridge() = default;
WZKH5UserInfoBridge::~WZKH5UserInfoBridge() = default;

void WZKH5UserInfoBridge::init() {
    ORV_DCHECK_MAIN_THREAD();
    auto session = orv::WebSession::shared();
    if (!session) return;
    // The bridge owns the page, so the page's handler holds the bridge weakly; a strong pointer
    // would tie the two in a cycle.
    std::weak_ptr<WZKH5UserInfoBridge> weak = std::static_pointer_cast<WZKH5UserInfoBridge>(shared_from_this());
    webview_ = session->makeHiddenPage([weak](bool finished, const std::string& url) {
        if (auto self = weak.lock()) self->webViewLoadEnded(finished, url);
    });
}

void WZKH5UserInfoBridge::setH5UserCookie(CookieCallback callback) {
    ORV_DCHECK_MAIN_THREAD();
    // Stored before the load: a URL that cannot be signed ends inside loadSigned, and that end
    // already looks for this callback.
    loginCookieCallback_ = std::move(callback);
    loadSigned(loginURL());
}

void WZKH5UserInfoBridge::nativeCleanAllCookies() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto session = orv::WebSession::shared()) session->deleteAllCookies(nullptr);
}

void WZKH5UserInfoBridge::cleanH5UserCookie(CookieCallback callback) {
    ORV_DCHECK_MAIN_THREAD();
    logoutCookieCallbak_ = std::move(callback);
    if (!webview_) init();
    auto session = orv::WebSession::shared();
    if (session && webview_) {
        // Only the maker's sites are signed out: deleting every cookie here would also sign
        // the user out of the other sites' pages.
        deleting_ = true;
        std::weak_ptr<WZKH5UserInfoBridge> weak = std::static_pointer_cast<WZKH5UserInfoBridge>(shared_from_this());
        session->deleteCookiesOfDomains(siteDomains(), [weak](size_t) {
            auto self = weak.lock();
            if (!self) return;
            self->deleting_ = false;
            // A moved-from text has no defined content, so the slot is cleared by hand; empty
            // means that no load waits.
            std::string next = std::move(self->nextLoad_);
            self->nextLoad_.clear();
            if (!next.empty()) self->loadNow(next);
        });
    }
    // Comes after the deletion has been started: while deleting_ is set the signed URL is parked
    // in nextLoad_ and the deletion's handler loads it. If the deletion has already ended, the
    // load starts at once.
    loadSigned(logoutURL());
}

std::optional<std::string> WZKH5UserInfoBridge::urlWithRequest(const std::string& url, const orv::Json* params) const {
    ORV_DCHECK_MAIN_THREAD();
    std::string consumerKey, consumerSecret, token, secret;
    WZKLoginManager::getConsumerKey(consumerKey, consumerSecret);
    if (consumerKey.empty() || consumerSecret.empty() || url.empty()) return std::nullopt;
    // Gives the user's pair while there is one, else the default pair; a sign-out is therefore
    // signed with the default pair, because the kit clears the user's pair first.
    WZKLoginManager::getSignatureToken(token, secret);
    // The signature is added to a copy, so the caller's parameters stay as they are; a value that
    // is not an object counts as no parameters.
    orv::Json signedParams = params && params->is_object() ? *params : orv::Json::object();
    WZKXAuthUtils::signatureAuthParams(signedParams, url, false, consumerKey, consumerSecret, token, secret);
    const auto query = WZKXAuthHttpRequest::queryStringOfParameterDic(signedParams);
    if (!query) return std::nullopt;
    return url + "?" + *query;
}

void WZKH5UserInfoBridge::loadSigned(const std::string& url) {
    // A page installed after the bridge was made (the application installs the engine's
    // session at start) is taken up on the next load.
    if (!webview_) init();
    const auto signedUrl = webview_ ? urlWithRequest(url) : std::nullopt;
    if (!signedUrl) {
        if (webview_) orv::logWarning(kUserInfoBridgeTag, "cannot sign the web sign-in: the kit has no client credentials");
        // The unsigned URL still matches loginURL() or logoutURL() and carries no nonce, so the
        // waiting callback is found and told of the failure.
        webViewLoadEnded(false, url);
        return;
    }
    if (deleting_) {
        // One slot is enough because the last request decides: a sign-in asked for during a
        // sign-out's deletion replaces the parked sign-out URL.
        nextLoad_ = *signedUrl;
        return;
    }
    loadNow(*signedUrl);
}

void WZKH5UserInfoBridge::loadNow(const std::string& url) {
    // Noted before the load starts, so that the end of a load which this one cancels already
    // carries an outdated nonce.
    currentNonce_ = nonceOf(url);
    webview_->loadRequest(url);
}

void WZKH5UserInfoBridge::webViewLoadEnded(bool finished, const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    CookieCallback* waiting = nullptr;
    // The ended URL still has its signed query, so it is searched for the plain URL instead of
    // compared with it. Neither plain URL contains the other, as the paths part at "login" and
    // "logout".
    if (contains(url, loginURL()))
        waiting = &loginCookieCallback_;
    else if (contains(url, logoutURL()))
        waiting = &logoutCookieCallbak_;
    if (!waiting) {
        orv::logInfo(kUserInfoBridgeTag, "!!! unknow url >>> \n " + withoutQuery(url));
        return;
    }
    // A load without a callback, such as one from updateH5UserCookie, ends here in silence.
    if (!*waiting) return;
    // Mended: a load that a newer one replaced ends as cancelled, and that end took the
    // newer load's callback, telling it of a failure while its own load went on.
    if (const std::string nonce = nonceOf(url); !nonce.empty() && nonce != currentNonce_) return;
    // Taken out and cleared before the call, so that a callback which starts the next load can
    // store a new one, and no callback runs twice.
    CookieCallback callback = std::move(*waiting);
    *waiting = nullptr;
    callback(finished, url);
}

}  // namespace orv::sdk
