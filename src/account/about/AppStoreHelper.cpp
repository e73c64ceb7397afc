/*
 * Presents a page with an application's number and store link as a modal screen, and closes it
 * again. openAppInfoPage finds the front screen, wraps the page in a navigation controller and
 * presents it; once it is up, the status bar style is saved and changed. The page's button and
 * back arrow both lead through productViewControllerDidFinish to closeModal, which puts the saved
 * style back and dismisses the page. With no screen to present from, the link is handed to the
 * application instead.
 */
#include "account/about/AppStoreHelper.h"

#include "app/VXRNavigationController.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "views/UIViewControllerBarButtonItem.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

// The style in force before the page went up; 0 (the default style) while none shows.
int32_t& savedStatusBarStyle() {
    // One slot for the whole process, returned by reference so that openAppInfoPage can write it
    // and closeModal can read and reset it.
    static int32_t style = 0;
    return style;
}

// On a screen 320 points wide the label leaves 20 points on each side (20 + 280 + 20), and the
// flexible width keeps those margins on a wider one. Zero lines means no limit, so a long link
// wraps within the given height.
std::shared_ptr<orv::UILabel> pageLabel(double y, double height, double size) {
    auto label = std::make_shared<orv::UILabel>(orv::makeRect(20, y, 280, height));
    label->setNumberOfLines(0);
    label->setTextAlignment(orv::NSTextAlignment::Center);
    label->setFont(orv::UIFont::systemFontOfSize(size));
    label->setTextColor(*orv::views::VXRUIStyleConfig::sharedInstance().color696969());
    label->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    return label;
}

}  // namespace

// ---- Page -----------------------------------------------------------------------------------

std::shared_ptr<VXRAppStorePageViewController> VXRAppStorePageViewController::initWithAppId(const std::string& appId) {
    // The object must already be owned by a shared_ptr, since shared_from_this throws otherwise;
    // hence make_shared first, then this call. It has to run before the view loads, because
    // viewDidLoad copies both values into labels. The number is parsed from the text, while the
    // link keeps the text as given.
    ORV_DCHECK_MAIN_THREAD();
    productId_ = orv::longLongValue(appId);
    link_ = AppStoreHelper::appInfoUrlOfAppId(appId);
    return std::static_pointer_cast<VXRAppStorePageViewController>(shared_from_this());
}

void VXRAppStorePageViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("App Store");
    const auto& root = view();
    auto heading = pageLabel(100, 30, 20);
    heading->setText("App Store");
    idLabel_ = pageLabel(150, 24, 15);
    idLabel_->setText("应用编号：" + std::to_string(productId_));
    linkLabel_ = pageLabel(184, 60, 13);
    linkLabel_->setText(link_);
    doneButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    // 110 + 100 + 110 fills a width of 320, so the button is centred; the two flexible margins set
    // below keep it so at other widths.
    doneButton_->setFrame(orv::makeRect(110, 270, 100, 36));
    doneButton_->setTitle(std::string("完成"), orv::UIControlStateNormal);
    doneButton_->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
    doneButton_->setBackgroundColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorFA9F00());
    doneButton_->layer()->setCornerRadius(5);
    doneButton_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin);
    // The page owns the button and the button keeps the handler, so a strong pointer here would
    // form a cycle and the page would never be freed. If the page has gone, the handler does
    // nothing.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    auto close = [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto page = std::static_pointer_cast<VXRAppStorePageViewController>(weak.lock()))
            AppStoreHelper::sharedInstance()->productViewControllerDidFinish(*page);
    };
    doneButton_->addTarget(orv::WeakReference(), close, orv::UIControlEventTouchUpInside);
    // The back arrow of the navigation bar closes the page as "完成" does.
    orv::views::setBarButtonWithNormalImg(*this, "icon_back", std::nullopt, orv::WeakReference(weak), close, 1);
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{heading, idLabel_, linkLabel_, doneButton_})
        root->addSubview(v);
}

// ---- Helper ---------------------------------------------------------------------------------

const std::shared_ptr<AppStoreHelper>& AppStoreHelper::sharedInstance() {
    static const auto instance = std::make_shared<AppStoreHelper>();
    return instance;
}

std::string AppStoreHelper::appInfoUrlOfAppId(const std::string& appId) {
    return "http://itunes.apple.com/cn/app/id" + appId + "?mt=8";
}

// Follows the chain of presented screens from the key window's root to its end. Null when there is
// no key window or it has no root; openAppInfoPage relies on that to choose the link.
std::shared_ptr<orv::UIViewController> AppStoreHelper::topMostViewController() {
    auto window = orv::UIApplication::sharedApplication()->keyWindow();
    if (!window) return nullptr;
    auto top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

// True means the page was presented, false that the link was passed to openURL; false says nothing
// of whether the link opened.
bool AppStoreHelper::openAppInfoPage(const std::string& appId) {
    auto from = topMostViewController();
    if (!from) {
        orv::UIApplication::sharedApplication()->openURL(appInfoUrlOfAppId(appId));
        return false;
    }
    auto page = std::make_shared<VXRAppStorePageViewController>()->initWithAppId(appId);
    // In a navigation bar of its own, which carries its title and its back arrow.
    std::shared_ptr<orv::UIViewController> shown = app::VXRNavigationController::initWithRootViewController(page);
    from->presentViewController(shown ? shown : page, true, [] {
        auto app = orv::UIApplication::sharedApplication();
        // The style has to be read before the next line changes it, or closeModal would restore
        // the page's own style.
        savedStatusBarStyle() = static_cast<int32_t>(app->statusBarStyle());
        app->setStatusBarStyle(static_cast<orv::UIStatusBarStyle>(2), true);
    });
    return true;
}

void AppStoreHelper::closeModal() {
    auto app = orv::UIApplication::sharedApplication();
    app->setStatusBarStyle(static_cast<orv::UIStatusBarStyle>(savedStatusBarStyle()), true);
    auto window = app->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // With root, A and the page presented in turn, the loop moves from root to A and stops, as the
    // page presents nothing, and A dismisses the page. With the page directly on root the loop
    // does not run and root dismisses it. With nothing presented, no dismissal is made.
    auto presenter = root;
    // The last presenting screen dismisses the top-most page.
    while (presenter && presenter->presentedViewController() &&
           presenter->presentedViewController()->presentedViewController())
        presenter = presenter->presentedViewController();
    if (presenter && presenter->presentedViewController()) presenter->dismissViewControllerAnimated(true);
    savedStatusBarStyle() = 0;
}

// The page passed in is not consulted: whichever screen is top-most gets dismissed.
void AppStoreHelper::productViewControllerDidFinish(VXRAppStorePageViewController&) {
    ORV_DCHECK_MAIN_THREAD();
    closeModal();
}

}  // namespace orv::account
