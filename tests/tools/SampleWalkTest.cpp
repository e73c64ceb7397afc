// A walk through everything the local service's sample content names: every item of its lists
// (destinations, places of every place list, travel notes, sales, topics), every link of the
// application's scheme in its replies, in the pages it serves and in its guides' pages. Each
// one is opened in the launched application as a link opens it, and must end as a screen that
// shows its content: a title, no loading overlay, no spinner in place of the place, no retry.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "discovery/VXRBaseBrowserController.h"
#include "places/VXRPOIDetailViewController.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "support/service/ContentFixtures.h"
#include "support/service/GuidePackages.h"
#include "support/service/WebPages.h"
#include "views/VXRLoadingView.h"

namespace orviantatest {
namespace {

using orv::Json;

// The kinds of screens the content names, by the registry's short name of the link.
const std::map<std::string, std::string> kItemLinks = {
    {"/nb/orvianta/mdd.php", "mdd"},     {"/nb/orvianta/poi.php", "poi"},
    {"/nb/orvianta/travelnote.php", "travelnote"}, {"/nb/orvianta/sale.php", "sale"},
    {"/nb/orvianta/theme.php", "topic"},
};

// How long one screen may take to show on a loaded machine (a bound, not a measure).
constexpr double kScreenBound = 30;

std::string linkOfItem(const std::string& kind, const Json& item) {
    const std::string id = item.value("id", "");
    if (id.empty()) return "";
    if (kind == "mdd") return "orvianta://mdd?Id=" + id + "&title=" + item.value("name", "");
    if (kind == "poi") return "orvianta://poi?POIID=" + id;
    if (kind == "topic") return "orvianta://topic?TopicId=" + id;
    return "orvianta://" + kind + "?Id=" + id;
}

std::string kindOf(const std::string& link) {
    const std::string rest = link.substr(std::string("orvianta://").size());
    return rest.substr(0, rest.find_first_of("?/"));
}

std::string paramOf(const std::string& link, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(link, found, std::regex("[?&]" + name + "=([^&]*)"))) return "";
    return found[1];
}

class SampleLinks : public OrviantaSession {
protected:
    void SetUp() override {
        sample_.service.setVerifySignatures(false);
        OrviantaSession::SetUp();
    }

    std::string get(const std::string& url, std::vector<std::pair<std::string, std::string>> params = {}) {
        orv::HttpRequest request;
        request.url = url;
        request.parameters = std::move(params);
        std::string body;
        bool done = false;
        orv::HttpClient::shared().send(std::move(request), [&](const orv::HttpResponse& r) {
            body = r.status == 200 ? r.body : "";
            done = true;
        });
        EXPECT_TRUE(spin([&] { return done; })) << url;
        return body;
    }

    // Links of the application's scheme and addresses of the service's pages in a reply.
    void scan(const Json& json) {
        if (json.is_string()) {
            const std::string& text = json.get_ref<const std::string&>();
            if (text.rfind("orvianta://", 0) == 0) links.insert(text);
            if (text.rfind(sample_.baseUrl(), 0) == 0) pages.insert(text);
        } else if (json.is_structured()) {
            for (const auto& value : json) scan(value);
        }
    }

    // Every page of a list: its items as links of their screens, and what its replies name.
    void scanList(const std::string& path, const std::vector<std::pair<std::string, std::string>>& params) {
        auto kind = kItemLinks.find(path);
        for (size_t start = 0;;) {
            auto withStart = params;
            withStart.push_back({"start", std::to_string(start)});
            const Json json = Json::parse(get(sample_.service.url(path), withStart), nullptr, false);
            if (!json.is_object() || !json.contains("data") || !json["data"].is_object()) return;
            const Json& data = json["data"];
            scan(data);
            const Json list = data.contains("list") && data["list"].is_array() ? data["list"] : Json::array();
            if (kind != kItemLinks.end())
                for (const auto& item : list)
                    if (item.is_object()) links.insert(linkOfItem(kind->second, item));
            if (data.value("has_more", 0) != 1 || list.empty()) return;
            start += list.size();
        }
    }

    // Links in the service's HTML (its own pages, the guides' pages).
    void scanHtml(const std::string& html) {
        static const std::regex href("(orvianta|ksvsrb)://[^\"'<> ]+");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
            std::string link = it->str();
            for (size_t at; (at = link.find("&amp;")) != std::string::npos;) link.replace(at, 5, "&");
            if (link.rfind("ksvsrb://poi?", 0) == 0)
                links.insert("orvianta://poi?POIID=" + paramOf(link, "poiid"));
            else if (link.rfind("orvianta://poi?", 0) == 0)
                links.insert("orvianta://poi?POIID=" + paramOf(link, "POIID"));
            else if (link.rfind("orvianta://", 0) == 0)
                links.insert(link);
        }
    }

    void collect() {
        for (const auto& request : orv::test::sampleContentRequests()) scanList(request.path, request.params);
        // The lists other fixtures answer: the discovery tab's, and the topics and sales by kind.
        scanList("/nb/public/ads.php", {});
        scanList("/nb/orvianta/recommend_group.php", {});
        scanList("/nb/orvianta/theme.php", {{"type", "1"}});
        for (const char* type : {"0", "1"}) scanList("/nb/orvianta/sale.php", {{"type", type}});
        // A destination's own page (its modules), and the places of every place list they name.
        std::set<std::string> seen;
        for (bool more = true; more;) {
            more = false;
            const std::set<std::string> now = links;
            for (const std::string& link : now) {
                if (!seen.insert(link).second) continue;
                more = true;
                const std::string kind = kindOf(link);
                if (kind == "mdd")
                    scanList("/nb/orvianta/mdd.php", {{"type", "7"}, {"ids", paramOf(link, "Id")}});
                else if (kind == "pois")
                    scanList("/nb/orvianta/poi.php",
                             {{"type", "2"}, {"mddid", paramOf(link, "MddID")}, {"type_id", paramOf(link, "poiType")}});
            }
        }
        // The service's pages and the guides' pages.
        for (const std::string& page : std::set<std::string>(pages)) scanHtml(get(page));
        for (const char* path : {orv::test::kWebSitePage, orv::test::kWebHomePage, orv::test::kWebTopicPage})
            scanHtml(get(sample_.service.url(path)));
        ASSERT_TRUE(sample_.guidePackages);
        for (const auto& package : sample_.guidePackages->packages())
            for (const auto& entry : package.entries) scanHtml(entry.content);
    }

    std::set<std::string> links;
    std::set<std::string> pages;
};

// The screens of some kinds of links; with shards, every shards-th of them from `shard` on.
struct WalkGroup {
    const char* name;
    std::vector<std::string> kinds;
    size_t shard = 0;
    size_t shards = 1;
};

void PrintTo(const WalkGroup& group, std::ostream* out) { *out << group.name; }

class SampleWalk : public SampleLinks, public ::testing::WithParamInterface<WalkGroup> {
protected:
    // The screen's title, or the text its navigation bar shows in the title's place.
    static std::string titleOf(orv::UIViewController& screen) {
        if (!screen.title().empty()) return screen.title();
        const auto& item = screen.navigationItem();
        if (!item) return "";
        if (!item->title().empty()) return item->title();
        std::string shown;
        std::function<void(const orv::UIView&)> walk = [&](const orv::UIView& view) {
            if (auto label = dynamic_cast<const orv::UILabel*>(&view); label && shown.empty()) shown = label->text();
            for (const auto& sub : view.subviews()) walk(*sub);
        };
        if (item->titleView()) walk(*item->titleView());
        return shown;
    }

    // Why the screen does not show its content yet; "" once it does.
    static std::string notDrawn(orv::UIViewController& screen) {
        if (!screen.isViewLoaded()) return "no view";
        std::string failure;
        bool overlay = false;
        std::function<void(orv::UIView&)> walk = [&](orv::UIView& view) {
            if (auto button = orv::views::errReloadButton(view)) failure = "a retry: " + button->currentTitle();
            if (dynamic_cast<orv::views::VXRLoadingView*>(&view)) overlay = true;
            for (const auto& sub : view.subviews()) walk(*sub);
        };
        walk(*screen.view());
        if (!failure.empty()) return failure;
        if (overlay) return "a loading overlay";
        if (auto place = dynamic_cast<orv::places::VXRPOIDetailViewController*>(&screen)) {
            if (!place->item()) return "no place";
            if (place->loadingView()) return "a spinner";
        }
        if (auto page = dynamic_cast<orv::discovery::VXRBaseBrowserController*>(&screen)) {
            if (!page->webView() || page->webView()->request().empty()) return "no page";
            if (page->webView()->isLoading()) return "a page loading";
        }
        if (titleOf(screen).empty()) return "no title";
        return "";
    }
};

TEST_P(SampleWalk, EveryScreenItNamesOpensAndShowsItsContent) {
    launch();
    collect();
    const WalkGroup& group = GetParam();
    std::set<std::string> kinds(group.kinds.begin(), group.kinds.end());
    // The places that only a place list or a guide names, and the topic only a page names.
    if (kinds.count("poi") && group.shard == 0) {
        for (const char* id : {"5036", "5037", "5043", "5024"})
            EXPECT_TRUE(links.count("orvianta://poi?POIID=" + std::string(id))) << id;
    }
    if (kinds.count("topic") && group.shard == 0) {
        EXPECT_TRUE(links.count("orvianta://topic?TopicId=77"));
    }
    std::vector<std::string> walked;
    size_t index = 0;
    for (const std::string& link : links)
        if (kinds.count(kindOf(link)) && index++ % group.shards == group.shard) walked.push_back(link);
    ASSERT_FALSE(walked.empty());
    for (const std::string& link : walked) {
        SCOPED_TRACE(link);
        DeviceDriver::Result opened = run("url " + link);
        ASSERT_TRUE(opened.ok) << opened.error;
        settle();
        auto navigation = AppDelegate::sharedInstance()->curNavigationController();
        ASSERT_TRUE(navigation && navigation->topViewController());
        auto screen = navigation->topViewController();
        std::string why;
        spin([&] {
            why = notDrawn(*screen);
            return why.empty();
        }, kScreenBound);
        EXPECT_EQ(why, "") << screen->className() << " of " << link;
        if (navigation->viewControllers().size() > 1) {
            ASSERT_TRUE(run("back all").ok);
            settle();
        }
    }
}

std::string walkGroupName(const ::testing::TestParamInfo<WalkGroup>& info) { return info.param.name; }

// In groups, so that each walk stays well within a test's time on a loaded machine.
INSTANTIATE_TEST_SUITE_P(ByKind, SampleWalk,
                         ::testing::Values(WalkGroup{"PlacesFirstHalf", {"poi"}, 0, 2},
                                           WalkGroup{"PlacesSecondHalf", {"poi"}, 1, 2},
                                           WalkGroup{"DestinationsFirstHalf", {"mdd"}, 0, 2},
                                           WalkGroup{"DestinationsSecondHalf", {"mdd"}, 1, 2},
                                           WalkGroup{"PlaceLists", {"pois"}},
                                           WalkGroup{"TravelNotesFirstHalf", {"travelnote"}, 0, 2},
                                           WalkGroup{"TravelNotesSecondHalf", {"travelnote"}, 1, 2},
                                           WalkGroup{"Sales", {"sale"}}, WalkGroup{"Topics", {"topic"}},
                                           WalkGroup{"OtherLists", {"notes", "mddbooks", "msgcenter"}}),
                         walkGroupName);

}  // namespace
}  // namespace orviantatest
