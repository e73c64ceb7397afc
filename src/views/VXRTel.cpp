/*
 * Turns the parts of a phone number into a text to read and a URL to dial, then asks the user
 * before opening that URL. Both alert paths end in dial, which runs the caller's block and opens
 * the URL; the path for a single number also schedules the extension reminder. The alert handlers
 * hold their own copies of the numbers and the block, because they run after the opening method
 * has returned.
 */
#include "views/VXRTel.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "views/UIAlertViewVXRSTYLE.h"

namespace orv::views {

std::string telURLForDialText(const std::string& dialText) {
    std::string url = "tel:";
    std::string_view rest = dialText;
    // Only a leading "+" (the international prefix) stays as it is.
    if (!rest.empty() && rest.front() == '+') {
        url += '+';
        rest.remove_prefix(1);
    }
    // Digits pass, any other byte is encoded, a second "+" included: "+8610-123" becomes
    // "tel:+8610%2D123".
    orv::appendPercentEncoded(url, rest, [](unsigned char c) { return c >= '0' && c <= '9'; });
    return url;
}

// The body reads the members, since the parameters have been moved from. "86", "010" and
// "12345678" give the dial text "+861012345678" and the shown "+86 (010) 12345678"; without the
// country code they give "01012345678" and "(010) 12345678". The extension goes into neither text.
VXRTel::VXRTel(std::string cCode, std::string aCode, std::string number, std::string ext)
    : cCode_(std::move(cCode)), aCode_(std::move(aCode)), number_(std::move(number)), ext_(std::move(ext)) {
    // With a country code the trunk prefix "0" of the area code is not dialled.
    const std::string trimmedACode = !aCode_.empty() && aCode_[0] == '0' ? aCode_.substr(1) : aCode_;
    if (!cCode_.empty()) dialText_ += "+" + cCode_;
    if (!aCode_.empty()) dialText_ += cCode_.empty() ? aCode_ : trimmedACode;
    dialText_ += number_;
    callNumber_ = telURLForDialText(dialText_);

    if (!cCode_.empty()) showNumber_ += "+" + cCode_ + " ";
    if (!aCode_.empty()) showNumber_ += "(" + aCode_ + ") ";
    showNumber_ += number_;
}

namespace {

// The block may be empty. It runs before the URL is opened, so the caller hears of the call before
// the system takes over. The number must not be null; both callers see to that.
void dial(const std::shared_ptr<VXRTel>& tel, const VXRTelCenter::CallBlock& clickCall) {
    if (clickCall) clickCall(tel);
    orv::UIApplication::sharedApplication()->openURL(tel->callNumber());
}

}  // namespace

void VXRTelCenter::openTel(const std::shared_ptr<VXRTel>& tel, CallBlock clickCall) {
    if (!tel) return;
    auto alert = orv::UIAlertView::initWithTitle(tel->showNumber(), "", {}, std::string("取消"),
                                                 {std::string("拨打")});
    setHighLightTitle(*alert, std::string("拨打"));
    alert->setClickedHandler([tel, clickCall](orv::UIAlertView& shown, int64_t index) {
        // The cancel button returns before the block, the call and the reminder.
        if (index == shown.cancelButtonIndex()) return;
        dial(tel, clickCall);
        notifiForExtNumber(tel->ext());
    });
    alert->show();
}

void VXRTelCenter::openTelWithCCode(const std::string& cCode, const std::string& aCode, const std::string& number,
                                    const std::string& ext, CallBlock clickCall) {
    openTel(VXRTel::initWithCCode(cCode, aCode, number, ext), std::move(clickCall));
}

void VXRTelCenter::openTels(const std::vector<std::shared_ptr<VXRTel>>& tels, CallBlock clickCall) {
    if (tels.empty()) return;
    // Null entries count towards the size: a list of one number and one null still gets the choice
    // alert, with a single number button.
    if (tels.size() == 1) {
        openTel(tels.front(), std::move(clickCall));
        return;
    }
    auto alert = orv::UIAlertView::initWithTitle("电话", "", {}, std::string("取消"));
    setHighLightTitle(*alert, std::string("取消"));
    std::vector<std::pair<int64_t, std::shared_ptr<VXRTel>>> byButton;
    // Null entries get no button, so a position in the list may differ from its button index. The
    // index returned for each button is therefore stored beside its number.
    for (const auto& tel : tels)
        if (tel) byButton.emplace_back(alert->addButtonWithTitle(tel->showNumber()), tel);
    alert->setClickedHandler([byButton, clickCall](orv::UIAlertView&, int64_t index) {
        // A tap on cancel matches no stored index, so nothing is dialled.
        for (const auto& [button, tel] : byButton)
            if (button == index) dial(tel, clickCall);
    });
    alert->show();
}

void VXRTelCenter::notifiForExtNumber(const std::string& ext) {
    if (ext.empty()) return;
    orv::UILocalNotification notification;
    notification.fireDate = orv::Clock::now() + 2.0;
    notification.timeZone = orv::TimeZone::systemTimeZone().name();
    notification.alertBody = "请拨分机号 " + ext;
    notification.applicationIconBadgeNumber = 0;
    // The extension itself travels in the alert text; the user info carries just this marker.
    notification.userInfo = std::make_shared<const orv::Json>(orv::Json{{"telextkey", "1"}});
    orv::UIApplication::sharedApplication()->scheduleLocalNotification(notification);
}

}  // namespace orv::views
