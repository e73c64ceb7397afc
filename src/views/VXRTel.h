#pragma once
// Phone numbers (of places, of a guide's entries) and dialling them.
//
// VXRTel holds a number in parts (country calling code, area code, number, extension) and
// the two texts made from them: `showNumber`, what the user reads ("+86 (010) 12345678"), and
// `callNumber`, the "tel:" URL that dials. The parts come from the service, so the URL keeps
// only digits and one leading "+"; every other byte is percent-encoded, so that no text of a
// reply can add pauses, tones, parameters or another scheme part to what is dialled.
// `dialText` is the text the URL dials.
//
// VXRTelCenter confirms (or lets the user choose among several numbers), dials through the
// platform's open-URL and, after a confirmed single number with an extension, reminds the
// user of the extension two seconds later with a local notification.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/Namespace.h"

namespace orv::views {

class VXRTel {
public:
    VXRTel(std::string cCode, std::string aCode, std::string number, std::string ext);
    static std::shared_ptr<VXRTel> initWithCCode(const std::string& cCode, const std::string& aCode,
                                                 const std::string& number, const std::string& ext) {
        return std::make_shared<VXRTel>(cCode, aCode, number, ext);
    }

    const std::string& cCode() const { return cCode_; }
    const std::string& aCode() const { return aCode_; }
    const std::string& number() const { return number_; }
    const std::string& ext() const { return ext_; }
    const std::string& showNumber() const { return showNumber_; }
    const std::string& callNumber() const { return callNumber_; }
    const std::string& dialText() const { return dialText_; }

private:
    std::string cCode_, aCode_, number_, ext_;
    std::string showNumber_, callNumber_, dialText_;
};

// "tel:" and the dial text with digits and one leading "+" kept and the rest percent-encoded.
std::string telURLForDialText(const std::string& dialText);

class VXRTelCenter {
public:
    using CallBlock = std::function<void(const std::shared_ptr<VXRTel>& tel)>;

    // The confirmation alert of one number: titled with its showNumber, the dial text as its
    // message, "取消" and the highlighted "拨打". "拨打" runs the call block, opens the URL and
    // schedules the extension reminder.
    static void openTel(const std::shared_ptr<VXRTel>& tel, CallBlock clickCall);
    static void openTelWithCCode(const std::string& cCode, const std::string& aCode, const std::string& number,
                                 const std::string& ext, CallBlock clickCall);
    // None: nothing; one: openTel; more: a choice titled "电话" with a button per number that
    // calls the block and dials at once (no extension reminder on this path).
    static void openTels(const std::vector<std::shared_ptr<VXRTel>>& tels, CallBlock clickCall);
    // A local notification "请拨分机号 <ext>" 2 s from now; nothing for an empty extension.
    static void notifiForExtNumber(const std::string& ext);
};

}  // namespace orv::views
