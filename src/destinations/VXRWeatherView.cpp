/*
 * Lays out one forecast day as an icon followed by two columns of shadowed labels, and sizes the
 * view to fit them. setWeatherItem discards the previous parts, builds new ones, positions them
 * from left to right by their measured widths, and only then sets its own size, which the owner
 * can read afterwards to place the strip. The static helpers map a numeric weather type to a
 * bundled icon and take no part in that path, where the icon comes from the day's image URL.
 */
#include "destinations/VXRWeatherView.h"

#include <algorithm>

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"
#include "store/items/ContentItems.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewSetFrame.h"

namespace orv::destinations {

namespace {

// A label that reads on any photograph: its text over a blurred dark shadow.
std::shared_ptr<orv::UILabel> shadowLabel(double size, const orv::UIColor& color, const std::string& text) {
    auto label = clearLabel(size, 0xFFFFFF);
    label->setTextColor(color);
    label->setTextAlignment(orv::NSTextAlignment::Right);
    label->setShadowColor(orv::UIColor::colorWithRed(0, 0, 1 / 255.0, 0.7));
    label->setShadowOffset(orv::Size{0, 1});
    label->setShadowBlur(3);
    label->setText(text);
    // The size must be fitted after font and text are set, since the caller places neighbours by
    // this label's width and height.
    label->sizeToFit();
    return label;
}

}  // namespace

// The view has no size until setWeatherItem first fills it.
VXRWeatherView::VXRWeatherView() : orv::UIView(orv::Rect{}) {
    setBackgroundColor(orv::UIColor::clearColor());
}

void VXRWeatherView::setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day) {
    ORV_DCHECK_MAIN_THREAD();
    // A date alone does not count as content. The return comes before the removal below, so the
    // day shown earlier stays.
    if (!day || (day->high().empty() && day->low().empty() && day->desc().empty() && day->img().empty())) return;
    // The superview holds its own references, so overwriting the members alone would leave the old
    // labels on screen under the new ones. On the first fill all parts are null and are skipped.
    for (const auto& part : std::initializer_list<std::shared_ptr<orv::UIView>>{
             weatherIcon_, temperatureLable_, temperatureLable2_, descriptionLabel_, dateLabel_})
        if (part) part->removeFromSuperview();

    const auto white = orv::UIColor::whiteColor();
    temperatureLable_ = shadowLabel(18, orv::UIColor::colorWithRGB(0xF39C11), day->high() + "℃");
    temperatureLable2_ = shadowLabel(12, white, day->low() + "℃");
    descriptionLabel_ = shadowLabel(10, white, day->desc());
    dateLabel_ = shadowLabel(10, white, day->date());
    dateLabel_->setAlpha(0.7);

    weatherIcon_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 50, 45));
    orv::views::setImageWithURL(*weatherIcon_, day->img(), orv::UIImage::imageNamed("weathericon_none.png"));

    using namespace orv::views;
    const double x = frameXAndWidth(weatherIcon_) + 5;
    setFrameX(temperatureLable_, x);
    setCenterY(temperatureLable_, 17);
    setLeftTop(descriptionLabel_, {x, frameYAndHeight(temperatureLable_) - 2});
    // The second column starts after the wider label of the first. With x = 55, a high temperature
    // 40 wide and a description 60 wide end at 95 and 115, so x2 is 119.
    const double x2 = std::max(frameXAndWidth(temperatureLable_), frameXAndWidth(descriptionLabel_)) + 4;
    setFrameX(temperatureLable2_, x2);
    setCenterY(temperatureLable2_, 18);
    setFrameX(dateLabel_, x2);
    setCenterY(dateLabel_, centerY(descriptionLabel_));

    setFrameHeight(this, 45);
    // Continuing that example, a low temperature 30 wide and a date 50 wide end at 149 and 169, so
    // the strip becomes 169 wide.
    setFrameWidth(this, std::max(frameXAndWidth(temperatureLable2_), frameXAndWidth(dateLabel_)));

    addSubview(weatherIcon_);
    addSubview(temperatureLable_);
    addSubview(temperatureLable2_);
    addSubview(descriptionLabel_);
    addSubview(dateLabel_);
}

std::string VXRWeatherView::typeToImageName(int64_t type) {
    static const char* const kNames[] = {
        "weathericon_sunny", "weathericon_cloudy",    "weathericon_cloud",     "weathericon_snow",
        "weathericon_rain",  "weathericon_fog",       "weathericon_wind",      "weathericon_snow&rain",
        "weathericon_lightning", "weathericon_partlycloudysun", "weathericon_none"};
    // Types count from 1 and the array from 0, so type 4 reads entry 3, the snow icon. The limit
    // 11 is the length of kNames and must change with it.
    if (type < 1 || type > 11) return "weathericon_none";
    return kNames[type - 1];
}

std::shared_ptr<orv::UIImage> VXRWeatherView::typeToImage(int64_t type) {
    return orv::UIImage::imageNamed(typeToImageName(type));
}

}  // namespace orv::destinations
