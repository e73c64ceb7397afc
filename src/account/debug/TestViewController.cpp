/*
 * Builds a small developer menu whose three buttons each push a further screen: a block of
 * application facts, one fixed web page, and a tester that opens typed or sample links. Menu taps
 * go through pushTest and the tester's links through testSchemeUrl; both ask the screen for its
 * navigation context and do nothing without one. Pages of the mobile site get their address from
 * webMobilePage, which joins the host named in the bundle's info to a path. The tester can also
 * start requests on the shared travel note model, whose answers come back through
 * requestFinishedForTask once the tester is registered as an observer.
 */
#include "account/debug/TestViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/models/ListModels.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::account {

namespace {

std::shared_ptr<app::VXRClickTrigger> debugTrigger(const std::string& page, const std::string& point) {
    return app::VXRClickTrigger::triggerWithPage(page, point, nullptr, nullptr);
}

// The button is added to the parent before it is returned, so the parent's view tree holds it and
// a caller may drop the result after adding a target. Only the height on the screen varies: a
// button at 90 ends at 126, and the next one at 140 leaves a gap of 14.
std::shared_ptr<orv::UIButton> menuButton(orv::UIView& parent, const std::string& title, double y) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::RoundedRect);
    button->setFrame(orv::makeRect(20, y, 280, 36));
    button->setTitle(title, orv::UIControlStateNormal);
    parent.addSubview(button);
    return button;
}

// The paths given to this function start with a slash, so one slash at the end of the host is
// dropped: "host/" and "/user/msg.php" give "host/user/msg.php". An empty host is left alone, as
// back() must not be called on an empty string, and the result is then the bare path.
std::string webMobilePage(const std::string& path) {
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMobileHost);
    if (!host.empty() && host.back() == '/') host.pop_back();
    return host + path;
}

}  // namespace

// ---- Menu -----------------------------------------------------------------------------------

void TestViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("Test");
    indicator_ = std::make_shared<orv::views::VXRActivityIndicatorView>();
    // The targets are member functions of this class, so the shared pointer is cast down to it. A
    // shared pointer must already own the screen at this point.
    auto self = std::static_pointer_cast<TestViewController>(shared_from_this());
    menuButton(*view(), "App Infos", 90)->addTarget(self, &TestViewController::appInfoClicked, orv::UIControlEventTouchUpInside);
    menuButton(*view(), "H5", 140)->addTarget(self, &TestViewController::h5Clicked, orv::UIControlEventTouchUpInside);
    menuButton(*view(), "Scheme", 190)->addTarget(self, &TestViewController::schemeClicked, orv::UIControlEventTouchUpInside);
}

void TestViewController::pushTest(const std::shared_ptr<orv::UIViewController>& screen) {
    // Without a navigation context nothing is pushed, and the screen the caller has just made is
    // released when the call ends.
    if (auto nav = navigationContext()) nav->pushViewControllerWithTrigger(debugTrigger("test", "test"), screen, true);
}

void TestViewController::appInfoClicked() {
    ORV_DCHECK_MAIN_THREAD();
    pushTest(std::make_shared<TestAppInfoViewController>());
}

void TestViewController::h5Clicked() {
    ORV_DCHECK_MAIN_THREAD();
    pushTest(std::make_shared<TestH5PageViewController>());
}

void TestViewController::schemeClicked() {
    ORV_DCHECK_MAIN_THREAD();
    pushTest(std::make_shared<TestSchemeURLViewController>());
}

// ---- Application facts ----------------------------------------------------------------------

std::string TestAppInfoViewController::maskedSecret(const std::string& secret) {
    if (secret.empty()) return "";
    // A secret of ten characters, "abcdefghij", becomes "****ghij". One of four characters or
    // fewer becomes "****" alone, because its last four characters would be the whole secret.
    return "****" + (secret.size() > 4 ? secret.substr(secret.size() - 4) : std::string());
}

// A fact the environment does not have is written as empty text, so its line still appears with
// the name alone.
std::string TestAppInfoViewController::appInfoText() {
    auto env = sdk::KSVSdkEnvironment::sharedInstance();
    std::string text;
    text += "Bundle Id: " + env->appCode().value_or("") + "\n";
    text += "Appstore Id: " + env->appId().value_or("") + "\n";
    text += "Channel Id: " + env->channelId().value_or("") + "\n";
    text += "App Version: " + env->appVersion().value_or("") + "\n";
    text += "\n";
    text += "Ksv UserAgent: " + env->ksvUserAgent() + "\n";
    // The token addresses pushes to this device: a screenshot of the screen must not leak it.
    text += "Push Token: " + maskedSecret(env->pushDeviceToken()) + "\n";
    text += "System Version: " + env->systemVersion().value_or("") + "\n";
    return text;
}

void TestAppInfoViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("App Infos");
    // The inset takes 10 points from each side and 70 from the top and the bottom: a view of 320
    // by 480 gives a label of 300 by 340.
    textView_ = std::make_shared<orv::UILabel>(orv::rectInset(view()->bounds(), 10, 70));
    // Zero lifts the limit on lines; with the default of one line the text would be cut after its
    // first fact.
    textView_->setNumberOfLines(0);
    textView_->setFont(orv::UIFont::systemFontOfSize(12));
    textView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    textView_->setText(appInfoText());
    view()->addSubview(textView_);
}

// ---- Fixed web page ---------------------------------------------------------------------------

std::string TestH5PageViewController::pageUrl() { return webMobilePage("/user/msg.php"); }

void TestH5PageViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    auto web = std::make_shared<orv::UIWebView>(view()->bounds());
    web->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    view()->addSubview(web);
    // The member is a weak pointer, so it is the view tree that keeps the web view alive, and
    // webview() gives null once the tree has let it go.
    webview_ = web;
    // The delegate is set before the load starts, so that the first request is put to
    // webViewShouldStartLoadWithRequest as well.
    web->setDelegate(std::dynamic_pointer_cast<orv::UIWebViewDelegate>(shared_from_this()));
    web->loadRequest(pageUrl());
}

std::optional<bool> TestH5PageViewController::webViewShouldStartLoadWithRequest(orv::UIWebView&,
                                                                                const orv::UIWebViewNavigation&) {
    ORV_DCHECK_MAIN_THREAD();
    return true;
}

// ---- Link tester ----------------------------------------------------------------------------

void TestSchemeURLViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("测试跳转");
    inputView_ = std::make_shared<orv::UITextField>(orv::makeRect(10, 74, 300, 60));
    inputView_->setText("");
    view()->addSubview(inputView_);
    auto self = std::static_pointer_cast<TestSchemeURLViewController>(shared_from_this());
    menuButton(*view(), "Test", 140)->addTarget(self, &TestSchemeURLViewController::testClicked, orv::UIControlEventTouchUpInside);
    // Eight buttons in two rows of four. For 6 the column is 5 % 4 = 1 and the row 5 / 4 = 1,
    // which puts the button at x 85, y 220. The frame set here replaces the wide one that
    // menuButton gave.
    for (int32_t n = 1; n <= 8; ++n) {
        auto button = menuButton(*view(), std::to_string(n), 180 + 40 * ((n - 1) / 4));
        button->setFrame(orv::makeRect(10 + 75 * ((n - 1) % 4), 180 + 40 * ((n - 1) / 4), 70, 36));
        // The tag carries the sample's number to targetPageClicked, so the loop's range has to
        // match the cases of schemeSample.
        button->setTag(n);
        button->addTarget(self, &TestSchemeURLViewController::targetPageClicked, orv::UIControlEventTouchUpInside);
    }
}

void TestSchemeURLViewController::testClicked() {
    ORV_DCHECK_MAIN_THREAD();
    testSchemeUrl(inputView_ ? inputView_->text() : "");
}

void TestSchemeURLViewController::targetPageClicked(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (sender) schemeClicked(static_cast<int32_t>(sender->tag()));
}

void TestSchemeURLViewController::testSchemeUrl(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    // Stops an empty field, and also a number without a sample, for which schemeSample returns "".
    if (text.empty()) return;
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(text, debugTrigger("测试", "testSchemeUrl"));
}

std::string TestSchemeURLViewController::schemeSample(int32_t n) {
    switch (n) {
    case 1: return "orvianta://page/travelnote?id=31001";
    case 2: return "orvianta://page/poi?poiid=5024";
    case 3: return "orvianta://page/groupbooks?groupid=1&gtype=1&groupname=热门";
    case 4: return "orvianta://page/mddbooks?mddid=10065&mddname=北京";
    // The one sample put together at run time: its page is the root of the host that the bundle's
    // info names.
    case 5: return "orvianta://page/webapp?url=" + webMobilePage("/");
    case 6: return "orvianta://page/topic?topicid=77&title=专题&topicurl=&topicimg=";
    case 7: return "orvianta://page/keywordbooks?keyword=北京";
    case 8: return "orvianta://page/msgcenter";
    default: return "";
    }
}

void TestSchemeURLViewController::schemeClicked(int32_t n) {
    ORV_DCHECK_MAIN_THREAD();
    const std::string sample = schemeSample(n);
    // The field shows the sample before it is opened, so it can be edited afterwards and opened
    // again with the "Test" button. A number without a sample clears the field.
    if (inputView_) inputView_->setText(sample);
    testSchemeUrl(sample);
}

void TestSchemeURLViewController::shareJumpClicked(int32_t n) {
    ORV_DCHECK_MAIN_THREAD();
    // Number 1 stands for a page of the mobile site; other numbers share the samples of
    // schemeSample, so 2 gives the poi link.
    const std::string sample = n == 1 ? webMobilePage("/mobile/public/sharejump.php?type=1&id=416") : schemeSample(n);
    if (inputView_) inputView_->setText(sample);
    testShareJumpUrl(sample);
}

void TestSchemeURLViewController::testH5() {
    ORV_DCHECK_MAIN_THREAD();
    // The same page as TestH5PageViewController shows, but opened by its address through the
    // navigation controller instead of in a web view made here.
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(webMobilePage("/user/msg.php"), debugTrigger("测试", "testH5"));
}

void TestSchemeURLViewController::travelNoteRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<TestSchemeURLViewController>(shared_from_this());
    // Registered before the request goes out, so that its answer can reach requestFinishedForTask.
    store::ListTravelNoteModel::addDataObserver(self);
    auto model = store::ListTravelNoteModel::managedModelInstance();
    model->requestRefresh(model->argParamsOfMddid(std::string("14458")));
}

// Registers no observer of its own: a travelNoteRefresh made earlier does that. Both build their
// arguments from the same id, so change the two together.
void TestSchemeURLViewController::travelNoteGetMore() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = store::ListTravelNoteModel::managedModelInstance();
    model->requestGetMore(model->argParamsOfMddid(std::string("14458")));
}

void TestSchemeURLViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>&,
                                                         const std::shared_ptr<sdk::KSVDataModel>&,
                                                         const std::string& dataId, int32_t, const sdk::KSVItemArray&,
                                                         bool, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // Read for a developer's debugger; the screen shows nothing of it.
    auto model = store::ListTravelNoteModel::managedModelInstance();
    // The attribute keeps the compiler from warning about two locals that nothing reads.
    [[maybe_unused]] const auto count = model->listModelItemForDataId(dataId).size();
    [[maybe_unused]] const bool more = model->canGetMoreForDataId(dataId);
}

}  // namespace orv::account
