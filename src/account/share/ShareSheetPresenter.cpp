#include "account/share/ShareSheetPresenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace orv::account {

namespace {

// The sheet's shares tell their outcome over the status bar for a moment, as the kit's sheets
// do with their status-bar tips.
constexpr double kShareStatusMessageSeconds = 2;

void showShareStatusMessage(const std::string& text) {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    auto label = std::make_shared<UILabel>(makeRect(0, 0, window->bounds().size.width, 20));
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::blackColor());
    label->setTextAlignment(NSTextAlignment::Center);
    window->addSubview(label);
    std::weak_ptr<UILabel> shown = label;
    // Counted from the first frame that shows it.
    FirstShown::afterShownFor(label, kShareStatusMessageSeconds, [shown] {
        if (auto message = shown.lock()) message->removeFromSuperview();
    });
}

void presentShareSheet(const std::string& title, const std::vector<int32_t>& types,
                       std::function<void(std::optional<int32_t>)> choose) {
    std::vector<std::string> names;
    for (int32_t type : types) names.push_back(ShareKit::displayName(type));
    auto sheet = UIActionSheet::initWithTitle(title, {}, std::string("取消"), std::nullopt, names);
    // Each service by its mark, in a grid, as the person knows them from their phones.
    for (size_t i = 0; i < types.size(); ++i)
        sheet->setButtonImage(sheet->firstOtherButtonIndex() + static_cast<int64_t>(i),
                              UIImage::imageNamed("share_icon_" + std::to_string(types[i])));
    sheet->setClickedHandler([types, choose](UIActionSheet& shown, int64_t index) {
        if (index == shown.cancelButtonIndex()) {
            choose(std::nullopt);
            return;
        }
        const int64_t service = index - shown.firstOtherButtonIndex();
        if (service < 0 || service >= static_cast<int64_t>(types.size())) return;
        choose(types[static_cast<size_t>(service)]);
    });
    sheet->showInView(nullptr);
}

}  // namespace

void installShareSheetPresenter() {
    ORV_DCHECK_MAIN_THREAD();
    auto& kit = ShareKit::shared();
    if (kit.hasSheetPresenter()) return;
    // A mail share is the system's mail program's (the desktop's opener in the window).
    auto openUrl = [](const std::string& url, std::function<void(bool)> done) {
        UIApplication::sharedApplication()->openURL(url, std::move(done));
    };
    kit.setSheetPresenter(ShareKit::SheetPresenter{presentShareSheet, showShareStatusMessage, openUrl});
}

}  // namespace orv::account
