// The section web view: which navigations pass, how page links are routed, and pages kept
// inside their guide's folder.
#include <gtest/gtest.h>

#include "ReaderFixture.h"

namespace {

using namespace orv::guides;
using readertest::ReaderFixture;

// Turns each delegate call into one line of text, so a test can compare kind, arguments and order
// with plain strings. Load results are only counted, which leaves `heard` empty after a load that
// reported no link.
struct Recorder : KSVSectionWebViewDelegate {
    std::vector<std::string> heard;
    int finished = 0;
    int failed = 0;
    // A missing text prints as nil and a present one in quotes, so an absent value cannot pass for
    // an empty one.
    static std::string show(const Text& t) { return t ? "\"" + *t + "\"" : "nil"; }
    void KSVSectionView_willOpenTelWithCCode(KSVSectionWebView&, const Text& c, const Text& a, const Text& n,
                                             const Text& e) override {
        heard.push_back("tel " + show(c) + " " + show(a) + " " + show(n) + " " + show(e));
    }
    // The id is a plain string, not an optional text, so a link without a poiid shows up here as
    // `poi ""` rather than as nil.
    void KSVSectionView_didOpenPOI(KSVSectionWebView&, const std::string& id) override { heard.push_back("poi \"" + id + "\""); }
    void KSVSectionView_didOpenImage(KSVSectionWebView&, const std::string& path, const std::string& id,
                                     const orv::Rect&) override {
        heard.push_back("image " + path + " " + id);
    }
    void KSVSectionView_willOpenUnkonwUrl(KSVSectionWebView&, const std::string& url) override {
        heard.push_back("url " + url);
    }
    void KSVSectionViewFinishLoad(KSVSectionWebView&) override { ++finished; }
    void KSVSectionViewLoadFailed(KSVSectionWebView&) override { ++failed; }
};

// A navigation as a person's tap makes it: link type and user gesture both set. The tests contrast
// it with one that carries only a url.
orv::UIWebViewNavigation click(const std::string& url) {
    orv::UIWebViewNavigation n;
    n.url = url;
    n.navigationType = orv::UIWebViewNavigationType::LinkClicked;
    n.userGesture = true;
    return n;
}

// Asks the view's decision method directly and starts no load; the test creates neither the folder
// nor the page it names.
TEST(SectionWebViewLinks, OnlyTheFirstNavigationPassesAndClicksAreRouted) {
    auto view = std::make_shared<KSVSectionWebView>(orv::makeRect(0, 0, 320, 480));
    auto recorder = std::make_shared<Recorder>();
    view->setKSVDelegate(recorder);
    view->setConfinedFolder("/tmp/guide/pkg");
    view->setDelayLoadRequest("file:///tmp/guide/pkg/a.html");
    orv::UIWebViewNavigation script;
    script.url = "http://127.0.0.1/";
    // The pass goes by order, not by address: this url differs from the request set above and
    // still gets through. The same navigation asked again is refused, as the one pass is spent.
    EXPECT_EQ(view->webViewShouldStartLoadWithRequest(*view, script), true);  // the page itself
    EXPECT_EQ(view->webViewShouldStartLoadWithRequest(*view, script), false);
    EXPECT_TRUE(recorder->heard.empty()) << "a navigation nobody clicked is refused without a word";

    // The scheme must be lower case (KSVSRB falls through as an ordinary url), while the action
    // after it may be in capitals (TEL). Values are trimmed, so "num= 65131892 " gives "65131892"
    // and an "ext" of two blanks gives nil. A piece without "=" is dropped, and "poiid=7=8" keeps
    // just 7. An empty expectation means that none of the Recorder's link callbacks ran.
    struct Case {
        const char* url;
        const char* heard;  // "" for nothing
    } cases[] = {
        {"ksvsrb://TEL?c_code=86&a_code=010&num= 65131892 &ext=  ", R"(tel "86" "010" "65131892" nil)"},
        {"ksvsrb://tel?num=1", R"(tel nil nil "1" nil)"},
        {"KSVSRB://tel?num=1", "url KSVSRB://tel?num=1"},
        {"ksvsrb://poi?x=1", R"(poi "")"},
        {"ksvsrb://poi?poiid=7&odd", R"(poi "7")"},
        {"ksvsrb://poi?poiid=7=8", R"(poi "7")"},
        {"ksvsrb://page?file=index", ""},
        {"ksvsrb://image?id=pic&url=../../../etc/passwd", ""},
        {"http://127.0.0.1:9/x.html", "url http://127.0.0.1:9/x.html"},
        {"mailto:a@b.c", "url mailto:a@b.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        recorder->heard.clear();
        // A click is refused even when it is routed: the view stays on its page and the delegate
        // decides what opens.
        EXPECT_EQ(view->webViewShouldStartLoadWithRequest(*view, click(c.url)), false);
        if (*c.heard) {
            // Stops here on a wrong count, since reading the first entry of an empty list would be
            // undefined.
            ASSERT_EQ(recorder->heard.size(), 1u);
            EXPECT_EQ(recorder->heard[0], c.heard);
        } else {
            EXPECT_TRUE(recorder->heard.empty());
        }
    }
}

// Splitting does not decode: "%20" stays as written. Trimming turns an all-blank text into no text
// but keeps inner blanks.
TEST(SectionWebViewLinks, QueryPiecesAndTexts) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(KSVSectionQueryPairs("a=1&b=2"), (Pairs{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(KSVSectionQueryPairs("a=1&b"), (Pairs{{"a", "1"}}));
    EXPECT_EQ(KSVSectionQueryPairs("a=%20"), (Pairs{{"a", "%20"}}));
    EXPECT_EQ(KSVSectionQueryPairs(""), Pairs{});
    EXPECT_EQ(KSVSectionWebView::trimString(std::string(" \t\n ")), std::nullopt);
    EXPECT_EQ(KSVSectionWebView::trimString(std::string(" 1 2 ")), "1 2");
    const std::string path = "/a/概览 overview#?.html";
    // Left raw, "#" would start a fragment and "?" a query, cutting the file name short. The round
    // trip must give back exactly the same path.
    EXPECT_EQ(KSVFileURLForPath(path).find_first_of(" #?"), std::string::npos);
    EXPECT_EQ(KSVPathOfFileURL(KSVFileURLForPath(path)), path);
    EXPECT_EQ(KSVPathOfFileURL("http://a/b"), std::nullopt);
}

// One view goes through three loads in turn, so the recorder's counts and lines add up across
// them.
TEST_F(ReaderFixture, SectionPageOnTheEngineTakesClicksNotScripts) {
    installGuide("104");
    std::string pkg = folder("104") + "/pkg";
    auto view = KSVSectionWebView::initWithFrame(orv::makeRect(0, 0, 320, 480));
    root->view()->addSubview(view);
    auto recorder = std::make_shared<Recorder>();
    view->setKSVDelegate(recorder);
    view->setConfinedFolder(pkg);

    // A file outside the package never loads.
    view->setDelayLoadRequest(KSVFileURLForPath(folder("104") + "/../104/pkg/../secret.html"));
    // The path names pkg but climbs out of it again with "..", so the folder's name appearing in
    // the path is not enough to pass.
    view->loadRequest();
    // Each poll drains the main run loop before it reads the count, so that work queued there has
    // run.
    ASSERT_TRUE(orv::webtest::waitFor([&] { orv::RunLoop::main().runUntilIdle(); return recorder->failed == 1; }));
    EXPECT_EQ(view->state(), 1);

    view->setDelayLoadRequest(KSVFileURLForPath(pkg + "/data/pages/景点.html"));
    view->loadRequest();
    ASSERT_TRUE(orv::webtest::waitFor([&] { orv::RunLoop::main().runUntilIdle(); return view->state() == 2; }));
    // Still one: the refused load before it counted as failed, not as finished.
    EXPECT_EQ(recorder->finished, 1);

    // A script's navigation is refused and not reported; a click on the place link is.
    view->stringByEvaluatingJavaScriptFromString("location.href='ksvsrb://poi?poiid=9'");
    // The page itself tells the link's centre as "x y", so the click lands on it whatever the
    // layout.
    std::string centre = view->stringByEvaluatingJavaScriptFromString(
        "(function(){var r=document.getElementById('poi').getBoundingClientRect();"
        "return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(centre.c_str(), "%lf %lf", &x, &y), 2) << centre;
    view->clickAtPoint(orv::Point{x, y});
    ASSERT_TRUE(orv::webtest::waitFor([&] { orv::RunLoop::main().runUntilIdle(); return !recorder->heard.empty(); }));
    // Gives a late second report time to arrive; the exact comparison below would then show the
    // script's poiid 9 beside the clicked 5024.
    settle();
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{R"(poi "5024")"}));
    EXPECT_EQ(view->state(), 2);

    // What the page loads stays in its guide's folder: its own picture loads; a picture of
    // another guide's folder, one by an absolute file path and a script from outside do not.
    const std::string outside = folder("104") + "/../other-guide";
    std::string picture;
    // The outside copy has the bytes of a picture from the package, so a width of 0 comes from
    // where it lies and not from a bad image.
    for (const auto& entry : packages->package("104")->entries)
        if (entry.name == "data/images/cover 1.png") picture = entry.content;
    ASSERT_EQ(orv::makeDirectories(outside), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(outside + "/x.png", picture), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(outside + "/s.js", "window.leaked = 1;"), nullptr);
    // From pkg, "../.." leads to the folder that holds the guides, so "../../other-guide" is the
    // same place as `outside`.
    ASSERT_EQ(orv::writeFileAtomically(pkg + "/confined.html",
                                       "<html><body><img id='own' src='data/images/cover%201.png'>"
                                       "<img id='up' src='../../other-guide/x.png'>"
                                       "<img id='abs' src='" + KSVFileURLForPath(outside + "/x.png") + "'>"
                                       "<script src='../../other-guide/s.js'></script></body></html>"),
              nullptr);
    // The widths of the three pictures, and whether the outside script ran.
    auto reached = [](KSVSectionWebView& page) {
        // naturalWidth is 0 for a picture that did not load, and typeof gives "undefined" for a
        // name never set instead of throwing. Had the script run, the last word would be "number".
        return page.stringByEvaluatingJavaScriptFromString(
            "['own','up','abs'].map(function(id){return document.getElementById(id).naturalWidth;}).join(' ')"
            " + ' ' + (typeof window.leaked)");
    };
    view->setDelayLoadRequest(KSVFileURLForPath(pkg + "/confined.html"));
    view->loadRequest();
    ASSERT_TRUE(orv::webtest::waitFor([&] { orv::RunLoop::main().runUntilIdle(); return view->state() == 2; }));
    EXPECT_EQ(reached(*view), "8 0 0 undefined");

    // A page of the reader's kind (in the process local files share) confined to the same
    // folder takes the rules compiled for the first, and they hold the same.
    auto shared = KSVSectionWebView::initWithFrame(orv::makeRect(0, 0, 320, 480), orv::UIWebViewProcess::LocalFiles);
    root->view()->addSubview(shared);
    // Both views now add to the same counts, so the wait below goes by this view's own state.
    shared->setKSVDelegate(recorder);
    shared->setConfinedFolder(pkg);
    shared->setDelayLoadRequest(KSVFileURLForPath(pkg + "/confined.html"));
    shared->loadRequest();
    ASSERT_TRUE(orv::webtest::waitFor([&] { orv::RunLoop::main().runUntilIdle(); return shared->state() == 2; }));
    EXPECT_EQ(reached(*shared), "8 0 0 undefined");
}

}  // namespace
