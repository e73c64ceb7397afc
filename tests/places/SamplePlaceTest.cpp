// The sample hotel of the local service, fetched as the place page fetches it and shown by
// the sections: head, facilities, phone numbers with an extension, and its prices.
#include "platform/foundation/JsonValue.h"

#include "places/PlacesRegistration.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOIHotelPriceLoader.h"
#include "places/VXRPOITextSections.h"
#include "views/VXRTel.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "store/items/PoiItem.h"
#include "store/models/ModelTestSupport.h"
#include "store/models/VXRBaseModel.h"
#include "support/WaitBound.h"

using namespace orv::places;

namespace {

class SamplePlaceTest : public modeltest::ModelFixture {
protected:
    // Asks for a single id and runs the main loop until the callback has fired, so callers can use
    // the result as if the call were synchronous. The result is null when the service gives no
    // list, an empty one or an item of another class.
    std::shared_ptr<orv::store::PoiItem> fetch(const std::string& id) {
        std::shared_ptr<orv::store::PoiItem> place;
        bool done = false;
        ListPoiModel::managedModelInstance()->requestListByIds(
            {id}, [&](const auto&, const std::optional<orv::store::ItemArray>& items, const orv::ErrorPtr&) {
                done = true;
                if (items && !items->empty()) place = std::dynamic_pointer_cast<orv::store::PoiItem>(items->front());
            });
        // An EXPECT, since gtest's ASSERT macros need a function returning void; after a timeout
        // the null place fails the caller's own ASSERT.
        EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return done; }, orv::test::kWaitBound));
        return place;
    }
};

TEST_F(SamplePlaceTest, TheSampleHotelFillsItsSections) {
    orv::places::orv_places_registerAll();
    auto hotel = fetch("5027");
    ASSERT_TRUE(hotel);
    EXPECT_EQ(hotel->poiType(), 2);

    VXRPOIHeadImage head(orv::makeRect(0, 0, 320, 240));
    head.setRate(orv::floatValue(hotel->rank()));
    head.setCommentNumber(static_cast<uint64_t>(orv::intValue(hotel->num_comment())));
    EXPECT_EQ(head.lblRate()->text(), "4.5");
    EXPECT_EQ(head.lblCommentCount()->text(), "6");

    auto facilities = hotel->hotel_facilities_HotelFacilitieItem();
    ASSERT_TRUE(facilities);
    VXRHotelFacilitieView strip(orv::makeRect(0, 0, 320, 136));
    strip.setItems(*facilities);
    EXPECT_EQ(strip.serviceCount()->text(), "7项服务");
    // 49 points for each of the seven facilities plus 25 gives 368, wider than the strip's 320, so
    // the content scrolls.
    EXPECT_EQ(strip.scrollview()->contentSize().width, 49 * 7 + 25);

    // Two numbers: the list, whose choice dials at once.
    std::vector<std::shared_ptr<VXRTel>> tels;
    // A hotel without phones falls back to an empty list, so the loop is skipped and the count
    // below reports the failure.
    for (const auto& phone : hotel->phones_PhoneItem().value_or(orv::store::PoiItem::List<orv::store::PhoneItem>::value_type{}))
        tels.push_back(VXRTel::initWithCCode(phone->c_code(), phone->a_code(), phone->num(), phone->ext()));
    ASSERT_EQ(tels.size(), 2u);
    EXPECT_EQ(tels[1]->ext(), "8021");
    VXRTelCenter::openTels(tels, nullptr);
    auto alert = orv::UIAlertView::visibleAlertViews().back();
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "+86 (010) 65137766");
    alert->clickButtonAtIndex(2);
    // The URL drops the space, the brackets and the area code's leading zero: +86 (010) becomes
    // +8610. It carries no extension.
    EXPECT_EQ(orv::UIApplication::sharedApplication()->openedURLs().back(), "tel:+861065137766");

    // Its prices for the default stay.
    auto section = std::make_shared<VXRPOIHotelOrder>(orv::makeRect(0, 0, 320, 44));
    section->setStyle(1);
    auto loader = VXRPOIHotelPriceLoader::create(section);
    loader->setItem(hotel);
    loader->loadHotelPrice();
    // The optional stays empty until the loader has handed its prices to the section, which makes
    // it the sign that loading is over. The height and the first row are read only after that.
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return section->hotelOrderItems().has_value(); }, orv::test::kWaitBound));
    section->sizeToFit();
    // One 44 point band plus three rows of 44 makes 176.
    EXPECT_EQ(section->frame().size.height, 44 + 3 * 44);
    EXPECT_EQ(section->views()[0]->priceLabel()->text(), "1280");
}

}  // namespace
