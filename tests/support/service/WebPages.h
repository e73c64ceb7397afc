#pragma once
// The web pages of the local service: a page of the site with links to native screens, a
// sign-in link, a page that redirects, a store link and a topic page, and the web sign-in
// interface ("/public/session.php/login" sets the site's cookie for a signed request,
// "/public/session.php/logout" clears it).
#include "support/service/LocalService.h"

namespace orv::test {

inline constexpr const char* kWebSitePage = "/h5/site.html";
// The maker's home page, where the site's address leads (the about screen's website button).
inline constexpr const char* kWebHomePage = "/";
inline constexpr const char* kWebTopicPage = "/h5/topic.html";
inline constexpr const char* kWebRedirectPage = "/h5/moved";
inline constexpr const char* kWebFloodPage = "/h5/flood.html";
// The user's messages on the mobile site (the debug menu's fixed page), with a link to the site.
inline constexpr const char* kWebMessagesPage = "/user/msg.php";
inline constexpr const char* kWebSessionLogin = "/public/session.php/login";
inline constexpr const char* kWebSessionLogout = "/public/session.php/logout";
inline constexpr const char* kWebSessionCookie = "orv_session";

void installWebPages(LocalService& service);

}  // namespace orv::test
