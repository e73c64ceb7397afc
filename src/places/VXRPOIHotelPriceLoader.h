#pragma once
// The place page's side of the hotel order section: it loads the prices of the chosen nights
// (one request at a time: a new one cancels the one still running, so a late answer for old
// days never replaces the list of new ones), opens the date-range picker when the date bar is
// tapped and asks again for the days it returns, and hands a tapped channel's booking page to
// the page with the usage event recorded first. The page owns it beside the section and gives
// it the place, a way to lay itself out, its click triggers and its URL push.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/click/VXRClickTrigger.h"
#include "places/VXRDatePickerWindow.h"
#include "places/VXRPOIHotelOrder.h"

namespace orv::sdk {
class KSVHttpRequest;
}
namespace orv::store {
class PoiItem;
}

namespace orv::places {

class VXRPOIHotelPriceLoader : public VXRPOIHotelOrderDelegate,
                               public std::enable_shared_from_this<VXRPOIHotelPriceLoader> {
public:
    using LayoutPage = std::function<void(bool animated)>;
    using MakeTrigger = std::function<std::shared_ptr<orv::app::VXRClickTrigger>(const std::optional<std::string>& point,
                                                                                 std::shared_ptr<orv::Object> object)>;
    using OpenURL = std::function<void(const std::string& url, const std::shared_ptr<orv::app::VXRClickTrigger>& trigger)>;

    // Becomes the section's delegate once made (use create).
    static std::shared_ptr<VXRPOIHotelPriceLoader> create(std::shared_ptr<VXRPOIHotelOrder> hotelView,
                                                          DSLCalendarContext context = DSLCalendarContext::current());
    VXRPOIHotelPriceLoader(std::shared_ptr<VXRPOIHotelOrder> hotelView, DSLCalendarContext context);

    void setItem(std::shared_ptr<orv::store::PoiItem> item) { item_ = std::move(item); }
    const std::shared_ptr<orv::store::PoiItem>& item() const { return item_; }
    void setLayoutPage(LayoutPage layout) { layoutPage_ = std::move(layout); }
    void setMakeTrigger(MakeTrigger make) { makeTrigger_ = std::move(make); }
    void setOpenURL(OpenURL open) { openURL_ = std::move(open); }

    // Cancels a running price request, then asks for the section's days.
    void loadHotelPrice();
    std::shared_ptr<orv::sdk::KSVHttpRequest> prictTask() const { return prictTask_.lock(); }
    const std::shared_ptr<VXRDatePickerWindow>& datePickerWindow() const { return datePickerWindow_; }

    void VXRPOIHotelOrderDidClickSelectDate(VXRPOIHotelOrder& order) override;
    void VXRPOIHotelOrderDidClickSearchDate(VXRPOIHotelOrder& order) override;
    void VXRPOIHotelOrderDidClickItem(VXRPOIHotelOrder& order,
                                      const std::shared_ptr<orv::store::HotelPriceItem>& item) override;

private:
    void layout(bool animated);
    std::shared_ptr<orv::app::VXRClickTrigger> trigger(const std::optional<std::string>& point,
                                                       std::shared_ptr<orv::Object> object) const;

    std::weak_ptr<VXRPOIHotelOrder> hotelView_;
    DSLCalendarContext context_;
    std::shared_ptr<orv::store::PoiItem> item_;
    std::weak_ptr<orv::sdk::KSVHttpRequest> prictTask_;
    std::shared_ptr<VXRDatePickerWindow> datePickerWindow_;
    LayoutPage layoutPage_;
    MakeTrigger makeTrigger_;
    OpenURL openURL_;
};

}  // namespace orv::places
