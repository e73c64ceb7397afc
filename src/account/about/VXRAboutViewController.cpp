/*
 * Lays out the about screen in code and answers its taps. viewDidLoad places the icon, the
 * application's name, the version pair and the buttons that makeButton produces, and ends with
 * updateversionName, which needs both version labels to centre them as one group. The two social
 * buttons share follow, which records a usage event, starts the follow and shows its result in an
 * alert. The website button pushes the address built by websiteUrl, provided the screen has a
 * navigation context.
 */
#include "account/about/VXRAboutViewController.h"

#include "platform/foundation/JsonValue.h"

#include "account/share/KSVShare.h"
#include "account/version/Utils_Version.h"
#include "app/VXRNavigationController.h"
#include "app/WelcomeView.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "sdk/click/KSVClick.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {
// The icon clears the navigation bar, which the screen's view lies under; the application's
// name goes under the icon, then the version pair and the buttons.
constexpr double kIconY = 88;
// The icon is 100 points high and ends at 88 + 100 = 188, so the name starts 8 points below it;
// the name's own 28 points end at 224, 10 above the version pair.
constexpr double kNameY = 196;
// Horizontal space between the two version labels; it is part of the width that updateversionName
// centres.
constexpr double kPairGap = 10;
constexpr double kPairY = 234;
}  // namespace

// Set at construction, so the title is there before the view loads.
VXRAboutViewController::VXRAboutViewController() { setTitle("关  于"); }

// Adds a 240 by 40 outlined button to the view and returns it for the caller to keep. It is
// centred for the view's present width: at 320 points x is (320 - 240) / 2 = 40. The target comes
// from shared_from_this, so the screen must already be owned by a shared_ptr.
std::shared_ptr<orv::UIButton> VXRAboutViewController::makeButton(const std::string& title, double y,
                                                                  void (VXRAboutViewController::*action)()) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(orv::makeRect((view()->bounds().size.width - 240) / 2, y, 240, 40));
    button->setTitle(title, orv::UIControlStateNormal);
    button->setTitleColor(*style.colorFA9F00(), orv::UIControlStateNormal);
    button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(*style.colorFA9F00());
    button->layer()->setCornerRadius(5);
    // Both side margins stretch while the width stays fixed, which keeps the button centred when
    // the view's width changes.
    button->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin);
    button->addTarget(std::static_pointer_cast<VXRAboutViewController>(shared_from_this()), action,
                      orv::UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
}

void VXRAboutViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    iconButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    const double width = view()->bounds().size.width;
    iconButton_->setFrame(orv::makeRect((width - 100) / 2, kIconY, 100, 100));
    iconButton_->setImage(orv::UIImage::imageNamed("icon_about"), orv::UIControlStateNormal);
    iconButton_->setAccessibilityLabel("应用图标");
    iconButton_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin);
    iconButton_->addTarget(std::static_pointer_cast<VXRAboutViewController>(shared_from_this()),
                           &VXRAboutViewController::iconClick, orv::UIControlEventTouchUpInside);
    view()->addSubview(iconButton_);
    // Spans the whole view, so the centred alignment alone puts the text in the middle, also after
    // a resize.
    auto name = std::make_shared<orv::UILabel>(orv::makeRect(0, kNameY, width, 28));
    name->setText("Orvianta");
    name->setFont(orv::UIFont::boldSystemFontOfSize(22));
    name->setTextColor(*style.colorFA9F00());
    name->setTextAlignment(orv::NSTextAlignment::Center);
    name->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    view()->addSubview(name);

    versionNamelabel_ = std::make_shared<orv::UILabel>();
    versionNamelabel_->setFont(orv::UIFont::systemFontOfSize(14));
    versionNamelabel_->setTextColor(*style.color696969());
    versionNamelabel_->setText("当前版本");
    // updateversionName takes the caption's width and height from the frame left by this call.
    versionNamelabel_->sizeToFit();
    versionLabel_ = std::make_shared<orv::UILabel>();
    versionLabel_->setFont(orv::UIFont::systemFontOfSize(14));
    versionLabel_->setTextColor(*style.colorFA9F00());
    view()->addSubview(versionNamelabel_);
    view()->addSubview(versionLabel_);

    // The tops are 55 apart and each button is 40 high, which leaves gaps of 15 points.
    buttonFollowSinaWeibo_ = makeButton("关注新浪微博", 280, &VXRAboutViewController::sina);
    buttonFollowTencentWeibo_ = makeButton("关注腾讯微博", 335, &VXRAboutViewController::weixin);
    buttonWebSite_ = makeButton("访问Kestrova", 390, &VXRAboutViewController::openWebsite);
    // Has to come after both version labels exist; before that it returns without doing anything.
    updateversionName();
}

void VXRAboutViewController::updateversionName() {
    ORV_DCHECK_MAIN_THREAD();
    if (!versionLabel_ || !versionNamelabel_) return;
    versionLabel_->setText(Utils_Version::appVersion());
    versionLabel_->sizeToFit();
    const orv::Size name = versionNamelabel_->frame().size;
    const orv::Size version = versionLabel_->frame().size;
    const double centreX = view()->bounds().size.width / 2;
    // Caption, gap and version are centred as one block. In a view 320 wide, with a caption of 56
    // and a version of 34, the block is 100 wide: x is 160 - 50 = 110 and the version starts at
    // 110 + 56 + 10 = 176.
    const double x = centreX - (name.width + kPairGap + version.width) / 2;
    versionNamelabel_->setFrame(orv::makeRect(x, kPairY, name.width, name.height));
    // The version is aligned to the caption's vertical centre and not to its top, so labels of
    // different heights still sit level.
    const double nameCentreY = kPairY + name.height / 2;
    versionLabel_->setFrame(
        orv::makeRect(x + name.width + kPairGap, nameCentreY - version.height / 2, version.width, version.height));
}

void VXRAboutViewController::iconClick() {
    ORV_DCHECK_MAIN_THREAD();
    app::WelcomeView::showWelcome(true);
}

void VXRAboutViewController::follow(const std::string& eventType, const std::string& eventName, int32_t type,
                                    const std::string& account) {
    // Recorded before the follow starts, so the event counts taps whatever their outcome.
    sdk::KSVClick::event(
        "ksvsdk_follow", [eventType, eventName] { return orv::Json{{"type", eventType}, {"uname", eventName}}; },
        nullptr);
    // The callback copies the account and holds no reference to the screen, so it does not depend
    // on the screen being alive when the answer comes.
    KSVShare::sharedInstance()->followUserWithType(
        type, account, [account](int32_t, bool success, const std::optional<std::string>& error) {
            const std::string message = success ? "已关注: " + account : error.value_or("");
            orv::UIAlertView::initWithTitle("", message, {}, std::string("确定"))->show();
        });
}

void VXRAboutViewController::sina() {
    ORV_DCHECK_MAIN_THREAD();
    follow("1", kSinaWeiboAccount, 1, kSinaWeiboAccount);
}

// The second button's event names the maker's WeChat account (type 22, its link), while the
// follow itself goes to Tencent Weibo.
void VXRAboutViewController::weixin() {
    ORV_DCHECK_MAIN_THREAD();
    follow("22", kWeChatAccountLink, 2, kTencentWeiboAccount);
}

std::string VXRAboutViewController::websiteUrl() {
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMainHost);
    if (host.find("://") == std::string::npos) host = "http://" + host;
    if (host.empty() || host.back() != '/') host += '/';
    return host;
}

void VXRAboutViewController::openWebsite() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(websiteUrl(), triggerAtPoint(std::string("访问Kestrova"), nullptr));
}

}  // namespace orv::account
