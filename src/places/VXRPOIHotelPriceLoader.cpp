/*
 * Answers the hotel section's taps and fills it with prices. A price request reads the nights from
 * the section, and its reply writes a list or a failure back there before the page is laid out
 * again. The date picker and the retry row both end in that same request, after putting the
 * section in its loading style, since the request does not set it. The section is held weakly and
 * the callbacks hold the loader weakly, so an answer that comes after either is gone changes
 * nothing.
 */
#include "places/VXRPOIHotelPriceLoader.h"

#include "app/click/VXRClickHelper.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIWindow.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "store/items/PoiItem.h"
#include "store/models/InstantModels.h"
#include "store/models/VXRBaseModel.h"
#include "views/UIViewAdditions.h"

namespace orv::places {

std::shared_ptr<VXRPOIHotelPriceLoader> VXRPOIHotelPriceLoader::create(std::shared_ptr<VXRPOIHotelOrder> hotelView,
                                                                       DSLCalendarContext context) {
    auto loader = std::make_shared<VXRPOIHotelPriceLoader>(hotelView, std::move(context));
    // The section keeps its delegate as a weak pointer, which needs a shared owner to exist
    // already; that is why this happens here and not in the constructor.
    if (hotelView) hotelView->setDelegate(loader);
    return loader;
}

VXRPOIHotelPriceLoader::VXRPOIHotelPriceLoader(std::shared_ptr<VXRPOIHotelOrder> hotelView, DSLCalendarContext context)
    : hotelView_(hotelView), context_(std::move(context)) {}

void VXRPOIHotelPriceLoader::layout(bool animated) {
    if (layoutPage_) layoutPage_(animated);
}

std::shared_ptr<orv::app::VXRClickTrigger> VXRPOIHotelPriceLoader::trigger(const std::optional<std::string>& point,
                                                                          std::shared_ptr<orv::Object> object) const {
    // A maker given by the page wins; without one the trigger is built with no page.
    if (makeTrigger_) return makeTrigger_(point, std::move(object));
    return orv::app::VXRClickTrigger::triggerWithPage(std::nullopt, point, std::move(object), nullptr);
}

void VXRPOIHotelPriceLoader::loadHotelPrice() {
    ORV_DCHECK_MAIN_THREAD();
    // Cancelling comes before the section is looked up, so a running request is stopped even when
    // the section is already gone.
    if (auto running = prictTask_.lock()) running->cancel();
    prictTask_.reset();
    auto hotelView = hotelView_.lock();
    if (!hotelView) return;
    // Nights kept since an earlier day are asked for, and shown, from today on.
    hotelView->setStay(hotelView->beginDate(), hotelView->endDate());
    std::weak_ptr<VXRPOIHotelPriceLoader> weak = weak_from_this();
    // Without a place both ids go out as empty strings. The task is kept weakly: the loader can
    // cancel it but does not keep it alive.
    prictTask_ = orv::store::InstantPoiModel::requestHotelPriceItemsByMddId(
        item_ ? item_->mddid() : "", item_ ? item_->id() : "", hotelView->beginDate(), hotelView->endDate(),
        [weak](const auto&, const std::optional<orv::store::ItemArray>& items, const orv::ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            auto section = self->hotelView_.lock();
            if (!section) return;
            std::optional<HotelPriceItems> prices;
            if (items) prices = orv::store::itemsOfClass<orv::store::HotelPriceItem>(*items);
            // No list: the request failed. The loading row gives way to one that says so and
            // asks again when tapped, rather than turning for ever.
            else {
                // This call only stores the text, so it comes before the calls that change what
                // the section shows.
                section->setFailureText(orv::views::failureTipOf(error));
                section->setStyle(VXRPOIHotelOrder::kStyleFailed);
            }
            // Runs for both outcomes: a failure passes no list at all, while a reply without hotel
            // prices passes a list that is present but empty.
            section->setHotelOrderItems(std::move(prices));
            self->layout(true);
        });
}

void VXRPOIHotelPriceLoader::VXRPOIHotelOrderDidClickSelectDate(VXRPOIHotelOrder& order) {
    ORV_DCHECK_MAIN_THREAD();
    auto window = std::make_shared<VXRDatePickerWindow>(orv::UIScreen::mainScreen().bounds(), context_);
    datePickerWindow_ = window;
    window->setBeginDate(order.beginDate());
    window->setEndDate(order.endDate());
    window->setWindowLevel(orv::UIWindowLevelAlert);
    window->makeKeyAndVisible();
    std::weak_ptr<VXRPOIHotelPriceLoader> weak = weak_from_this();
    window->show([weak](std::optional<orv::Date> checkIn, std::optional<orv::Date> checkOut) {
        auto self = weak.lock();
        if (!self) return;
        auto section = self->hotelView_.lock();
        // Unless both days come back, the stay and the prices remain as they were and the picker
        // just closes.
        if (section && checkIn && checkOut) {
            section->setStyle(1);
            section->setStay(*checkIn, *checkOut);
            section->setHotelOrderItems(std::nullopt);
            self->layout(true);
            self->loadHotelPrice();
            // The days are read back from the section, not from the picker, so the event carries
            // the nights that were really asked for.
            orv::app::VXRClickHelper::event_poi_hotel_date_changed_at_trigger(self->trigger(std::nullopt, self->item_),
                                                                              self->item_, section->beginDate(),
                                                                              section->endDate());
        }
        // Released here: the window leaves the screen with its last holder.
        if (self->datePickerWindow_) self->datePickerWindow_->setHidden(true);
        self->datePickerWindow_.reset();
    });
}

void VXRPOIHotelPriceLoader::VXRPOIHotelOrderDidClickSearchDate(VXRPOIHotelOrder& order) {
    ORV_DCHECK_MAIN_THREAD();
    // The loading style goes first: set after the request, it could cover a failure that was
    // reported at once.
    order.setStyle(1);
    loadHotelPrice();
    layout(true);
}

void VXRPOIHotelPriceLoader::VXRPOIHotelOrderDidClickItem(VXRPOIHotelOrder& order,
                                                          const std::shared_ptr<orv::store::HotelPriceItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    auto clickTrigger = trigger(std::string("酒店预定"), nullptr);
    orv::app::VXRClickHelper::event_poi_hotel_click_channel_at_trigger(clickTrigger, item_, order.beginDate(),
                                                                       order.endDate(), item->channel());
    // The event's trigger goes along with the address. With no opener set, the tap is recorded and
    // nothing opens.
    if (openURL_) openURL_(item->url(), clickTrigger);
}

}  // namespace orv::places
