#pragma once
// The plain views of the first two sections of the destination screen: the head (the
// destination's picture with the weather strip fading in over its bottom-left corner), the
// title (name, parent destination and how many want to go there) and the want-to-go toggle
// (its look for "not yet", "want to go" and busy). The cells that hold them are in
// VXRDestinationCells.h; the screen fills them.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "destinations/Namespace.h"
#include "destinations/VXRWeatherView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::store { class WeatherItem; }

namespace orv::destinations {

class VXRDestinationHeadView : public orv::UIView {
    ORV_CLASS(VXRDestinationHeadView, orv::UIView)
public:
    VXRDestinationHeadView() : VXRDestinationHeadView(orv::Rect{}) {}
    explicit VXRDestinationHeadView(const orv::Rect& frame);

    // The colour behind the picture, all that shows of a destination without one.
    static constexpr uint32_t kHeadBackdrop = 0x4C5A66;

    // Nil changes nothing; a day shows the strip with its left-bottom corner at (10, height - 10),
    // fading in.
    void setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day);
    // Scales the view vertically by (H - y) / H and keeps it on its superview's bottom edge
    // (for a head that shrinks; the destination screen does not use it).
    void setTransformWithPointY(double y);

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<VXRWeatherView>& weatherView() const { return weatherView_; }

private:
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<VXRWeatherView> weatherView_;
};

class VXRDestinationTitleView : public orv::UIView {
    ORV_CLASS(VXRDestinationTitleView, orv::UIView)
public:
    static constexpr const char* kWantGoText = "位Kesties想去";

    VXRDestinationTitleView() : VXRDestinationTitleView(orv::Rect{}) {}
    explicit VXRDestinationTitleView(const orv::Rect& frame);

    // A count that is empty or "0" shows nothing under the title.
    void setTitle(const std::string& title, const std::string& subTitle, const std::string& number);
    // The count last given (also when it hides).
    std::string number() const { return numberLable_->text(); }

    const std::shared_ptr<orv::UILabel>& titleLable() const { return titleLable_; }
    const std::shared_ptr<orv::UILabel>& subTitleLable() const { return subTitleLable_; }
    const std::shared_ptr<orv::UILabel>& numberLable() const { return numberLable_; }
    const std::shared_ptr<orv::UILabel>& numberTextLable() const { return numberTextLable_; }

private:
    std::shared_ptr<orv::UILabel> titleLable_, subTitleLable_, numberLable_, numberTextLable_;
};

class VXRDestinationTitleViewButton : public orv::UIView {
    ORV_CLASS(VXRDestinationTitleViewButton, orv::UIView)
public:
    enum Style : int32_t { NotWanted = 0, Wanted = 1, Busy = 2 };

    VXRDestinationTitleViewButton() : VXRDestinationTitleViewButton(orv::Rect{}) {}
    explicit VXRDestinationTitleViewButton(const orv::Rect& frame);

    // 2 covers the view with the loading overlay; 1 and any other value take it down and show
    // the "want to go" or the "not yet" look. The view keeps no record of the style.
    void setStyle(int32_t style);

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UILabel> titleLabel_;
};

}  // namespace orv::destinations
