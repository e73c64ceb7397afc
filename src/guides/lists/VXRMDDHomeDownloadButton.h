#pragma once
// A wide button inviting the user to fetch a destination's offline guide: a download icon,
// a main text ("离线攻略" at first) and a small state text such as the package size in
// parentheses. The caller drives its texts and finished state with one call.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UIButton.h"

namespace orv {
class UIImageView;
class UILabel;
}  // namespace orv

namespace orv::guides {

class VXRMDDHomeDownloadButton : public orv::UIButton {
    ORV_CLASS(VXRMDDHomeDownloadButton, orv::UIButton)
public:
    VXRMDDHomeDownloadButton() : VXRMDDHomeDownloadButton(orv::makeRect(0, 0, 320, 60)) {}
    explicit VXRMDDHomeDownloadButton(const orv::Rect& frame);

    // Main text ("下载攻略" when none), state text as "( %@ )" (an empty one keeps the last),
    // and the finished icon, changed only when the state changes.
    void setStateMainString(const std::optional<std::string>& main, const std::optional<std::string>& desp,
                            bool finished);
    bool isFinished() const { return isFinished_; }
    void setIsFinished(bool finished) { isFinished_ = finished; }

    const std::shared_ptr<orv::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<orv::UILabel>& stateAndFileSizeLable() const { return stateLabel_; }
    const std::shared_ptr<orv::UIImageView>& downloadImage() const { return downloadImage_; }
    const std::shared_ptr<orv::UIImageView>& downloadImage2() const { return downloadImage2_; }
    const std::string& downloadImageName() const { return imageName_; }
    int iconChanges() const { return iconChanges_; }

private:
    std::shared_ptr<orv::UILabel> nameLabel_, stateLabel_;
    std::shared_ptr<orv::UIImageView> downloadImage_, downloadImage2_;
    std::string imageName_ = "icon_download_box";
    bool isFinished_ = false;
    int iconChanges_ = 0;
};

}  // namespace orv::guides
