#pragma once
// The user's picture: cut to a circle inside the round "head_border_60" frame. An empty image
// (none, or one without pixels) leaves the picture as it was, so a failed load never blanks it.
// Set pictures through this class (setImage here, or setImageWithURL below): the image view's
// own setter shows them uncut.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "platform/ui/UIImageView.h"

namespace orv { class WebImageOperation; }

namespace orv::account {

class VXRUserHeadImageView : public orv::UIImageView {
    ORV_CLASS(VXRUserHeadImageView, orv::UIImageView)
public:
    explicit VXRUserHeadImageView(const orv::Rect& frame);
    VXRUserHeadImageView() : VXRUserHeadImageView(orv::makeRect(0, 0, 60, 60)) {}
    ~VXRUserHeadImageView() override;

    void setImage(std::shared_ptr<orv::UIImage> image);
    // The picture at the URL once loaded, the placeholder meanwhile; both cut to a circle.
    void setImageWithURL(const std::string& url, std::shared_ptr<orv::UIImage> placeholder);
    const std::shared_ptr<orv::UIImageView>& borderView() const { return borderView_; }

private:
    std::shared_ptr<orv::UIImageView> borderView_;
    std::shared_ptr<orv::WebImageOperation> load_;
};

}  // namespace orv::account
