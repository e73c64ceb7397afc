#pragma once
// VXRWeatherView: a transparent strip that shows one forecast day over a picture (icon, high
// temperature in orange, low temperature, description and date, in white with a soft dark
// shadow) and takes the size of its content: 45 points high, as wide as its widest line.
// Filling it again replaces every part; a day with nothing to show changes nothing.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "destinations/Namespace.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::store { class WeatherItem; }

namespace orv::destinations {

class VXRWeatherView : public orv::UIView {
    ORV_CLASS(VXRWeatherView, orv::UIView)
public:
    VXRWeatherView();

    void setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day);
    // The resource icon of a weather type: 1 to 11 from the table, "weathericon_none" else.
    static std::string typeToImageName(int64_t type);
    static std::shared_ptr<orv::UIImage> typeToImage(int64_t type);

    const std::shared_ptr<orv::UIImageView>& weatherIcon() const { return weatherIcon_; }
    const std::shared_ptr<orv::UILabel>& temperatureLable() const { return temperatureLable_; }
    const std::shared_ptr<orv::UILabel>& temperatureLable2() const { return temperatureLable2_; }
    const std::shared_ptr<orv::UILabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<orv::UILabel>& dateLabel() const { return dateLabel_; }

private:
    std::shared_ptr<orv::UIImageView> weatherIcon_;
    std::shared_ptr<orv::UILabel> temperatureLable_, temperatureLable2_, descriptionLabel_, dateLabel_;
};

}  // namespace orv::destinations
