/*
 * Serves fixed HTML pages, a redirect and a cookie-based sign-in and sign-out through handlers put
 * on the local service. The page texts are constants in which __BASE__ stands for the service's
 * address; it is filled in at each request, so the address need not be known at install. The pages
 * and the redirect switch the signature check off for their paths, while the session paths leave
 * it alone. Signing in makes a cookie from the request's token, and signing out expires that same
 * cookie.
 */
#include "support/service/WebPages.h"

#include <string>

namespace orv::test {

namespace {

// The sign-in link's callback leads back to this page with signed=1. Its ? and = are
// percent-encoded so that they stay part of the callback value instead of being read as part of
// the outer address.
const char kSitePage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>北京旅行指南</title>
<style>
body { margin: 0; font-family: sans-serif; background: #fff; }
h1 { font-size: 20px; margin: 0; padding: 12px; background: #F39C11; color: #fff; }
a { display: block; height: 44px; line-height: 44px; padding: 0 12px; border-bottom: 1px solid #ddd;
    color: #333; text-decoration: none; font-size: 16px; }
</style></head>
<body>
<h1>北京 · 精选</h1>
<a id="mdd" href="orvianta://mdd?Id=10065&amp;title=%E5%8C%97%E4%BA%AC">目的地：北京</a>
<a id="poi" href="orvianta://poi?POIID=5024">景点：故宫</a>
<a id="login" href="orvianta://page/login?type=h5&amp;callback=__BASE__/h5/site.html%3Fsigned%3D1">登录</a>
<a id="moved" href="/h5/moved">跳转的页面</a>
<a id="store" href="itms-apps://itunes.apple.com/cn/app/id712406597">应用商店</a>
<a id="topic" href="/h5/topic.html">专题</a>
</body></html>
)HTML";

const char kHomePage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>Kestrova</title>
<style>
body { margin: 0; font-family: sans-serif; background: #fff; }
h1 { font-size: 20px; margin: 0; padding: 12px; background: #F39C11; color: #fff; }
p { font-size: 14px; color: #666; padding: 0 12px; }
a { display: block; height: 44px; line-height: 44px; padding: 0 12px; border-bottom: 1px solid #ddd;
    color: #333; text-decoration: none; font-size: 16px; }
</style></head>
<body>
<h1>Kestrova</h1>
<p>带上攻略去旅行</p>
<a id="beijing" href="orvianta://mdd?Id=10065&amp;title=%E5%8C%97%E4%BA%AC">目的地：北京</a>
<a id="japan" href="orvianta://mdd?Id=10183&amp;title=%E6%97%A5%E6%9C%AC">目的地：日本</a>
<a id="topic" href="/h5/topic.html">专题：秋天的北京</a>
</body></html>
)HTML";

const char kTopicPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>秋天的北京</title></head>
<body style="margin:0"><h1 style="font-size:20px">秋天的北京</h1>
<a id="same" href="orvianta://topic?TopicId=77" style="display:block;height:44px">同一个专题</a>
<a id="site" href="/h5/site.html" style="display:block;height:44px">北京旅行指南</a></body></html>
)HTML";

const char kMessagesPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>我的消息</title></head>
<body style="margin:0"><h1 style="font-size:20px">我的消息</h1>
<p>暂无新消息</p>
<a id="site" href="/h5/site.html" style="display:block;height:44px">北京旅行指南</a></body></html>
)HTML";

// Each tick points the hidden frame at a native address ten times, so the page itself stays loaded
// and its script goes on. The counter in `n` makes each address differ from the last, and the
// title shows the total: 30 after three ticks. Browsers may stretch the 1 ms interval, so the rate
// is not exact.
const char kFloodPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>0</title></head>
<body><iframe id="frame" style="display:none"></iframe>
<script>
var asks = 0;
setInterval(function () {
  for (var i = 0; i < 10; ++i) document.getElementById('frame').src = 'orvianta://poi?POIID=5024&n=' + (++asks);
  document.title = String(asks);
}, 1);
</script></body></html>
)HTML";

// The handler keeps the bare pointer `html`, so the text must live as long as the handler does, as
// the constant arrays above do.
void htmlPage(LocalService& service, const std::string& path, const char* html) {
    // A page opened by a plain link carries no signature, so the check has to be off for its path.
    service.setVerifySignature(path, false);
    service.on("GET", path, [html, &service](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = replacedEverywhere(html, "__BASE__", service.baseUrl());
    });
}

}  // namespace

void installWebPages(LocalService& service) {
    htmlPage(service, kWebSitePage, kSitePage);
    htmlPage(service, kWebHomePage, kHomePage);
    htmlPage(service, kWebTopicPage, kTopicPage);
    htmlPage(service, kWebFloodPage, kFloodPage);
    htmlPage(service, kWebMessagesPage, kMessagesPage);
    service.setVerifySignature(kWebRedirectPage, false);
    service.on("GET", kWebRedirectPage, [](const ServiceRequest&, ServiceReply& reply) {
        reply.status = 302;
        // Written out here, so it must be changed together with kWebTopicPage for the redirect to
        // go on reaching the topic page.
        reply.headers.push_back({"Location", "/h5/topic.html"});
        reply.body.clear();
    });
    // The web sign-in: a signed request (the signature is checked like any other) sets the
    // site's session cookie; the sign-out clears it.
    service.on("GET", kWebSessionLogin, [](const ServiceRequest& request, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        // An oauth_token of "abc" gives "orv_session=abc; Path=/; HttpOnly". Without Path=/ the
        // browser would send the cookie only to addresses below /public/session.php; HttpOnly
        // keeps it from page scripts.
        reply.headers.push_back({"Set-Cookie", std::string(kWebSessionCookie) + "=" +
                                                   request.param("oauth_token") + "; Path=/; HttpOnly"});
        reply.body = "<html><title>signed in</title></html>";
    });
    service.on("GET", kWebSessionLogout, [](const ServiceRequest&, ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        // Max-Age=0 makes the browser drop the cookie at once. Name and path must equal those set
        // at sign-in, because a cookie with another path is a separate one and the session would
        // remain.
        reply.headers.push_back({"Set-Cookie", std::string(kWebSessionCookie) + "=; Path=/; Max-Age=0"});
        reply.body = "<html><title>signed out</title></html>";
    });
}

}  // namespace orv::test
