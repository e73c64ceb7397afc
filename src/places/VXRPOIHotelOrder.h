#pragma once
// The hotel order section of a place's page: a date bar (check-in and check-out days) and,
// for those days, one row per booking channel with its starting price. While it has no price
// list it shows a loading row (style 1), the "暂时无法预订该时段" row (style 0) or, after a
// failed request, a row that says so and asks again when tapped (style 2); its height is 88
// then and with an empty list, 44 + 44 n with n channels.
//
// Day words count calendar days from today ("今天", "明天", "后天", else "MM-dd"), so a day
// across a daylight-saving change keeps its word. The default stay starts five days from now
// and lasts one night; a stay that has begun is shown and asked for from today on.
//
// VXRHotelOrderCell is one channel row; a price that is empty or whose integer value is 0 is
// not shown.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/calendar/DSLCalendarRange.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "views/UIViewAdditions.h"

namespace orv::store {
class HotelPriceItem;
}

namespace orv::places {

class VXRPOIHotelOrder;

class VXRPOIHotelOrderDelegate {
public:
    virtual ~VXRPOIHotelOrderDelegate() = default;
    virtual void VXRPOIHotelOrderDidClickSelectDate(VXRPOIHotelOrder& order) = 0;
    virtual void VXRPOIHotelOrderDidClickSearchDate(VXRPOIHotelOrder& order) = 0;
    virtual void VXRPOIHotelOrderDidClickItem(VXRPOIHotelOrder& order,
                                              const std::shared_ptr<orv::store::HotelPriceItem>& item) = 0;
};

class VXRHotelOrderCell : public orv::UIView {
    ORV_CLASS(VXRHotelOrderCell, orv::UIView)
public:
    VXRHotelOrderCell(const orv::Rect& frame, const std::string& title, const std::string& price,
                      std::function<void()> onClick);
    void clickbtn();
    // Whether the price with "￥" and "起" is shown.
    bool showsPrice() const { return priceLabel_ != nullptr; }
    const std::shared_ptr<orv::UILabel>& channelLabel() const { return channelLabel_; }
    const std::shared_ptr<orv::UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<orv::UIButton>& tapArea() const { return tapArea_; }

private:
    std::function<void()> click_;
    std::shared_ptr<orv::UIButton> tapArea_;
    std::shared_ptr<orv::UILabel> channelLabel_, priceLabel_;
};

using HotelPriceItems = std::vector<std::shared_ptr<orv::store::HotelPriceItem>>;

class VXRPOIHotelOrder : public orv::UIView {
    ORV_CLASS(VXRPOIHotelOrder, orv::UIView)
public:
    // The page gives (0, 0, its width, 44).
    explicit VXRPOIHotelOrder(const orv::Rect& frame, DSLCalendarContext context = DSLCalendarContext::current());

    orv::Date beginDate() const { return beginDate_; }
    orv::Date endDate() const { return endDate_; }
    // Keeps and shows the nights, brought to today when they have begun (dslStayFromToday).
    void setStay(orv::Date checkIn, orv::Date checkOut);
    const std::optional<HotelPriceItems>& hotelOrderItems() const { return hotelOrderItems_; }
    void setHotelOrderItems(std::optional<HotelPriceItems> items);
    // 1 the loading row, 0 the "暂时无法预订该时段" row, kStyleFailed the failure of the last
    // request, whose row says so and asks again when tapped (searchClick).
    static constexpr uint32_t kStyleFailed = 2;
    static constexpr const char* kNoRoomText = "暂时无法预订该时段";
    uint32_t style() const { return style_; }
    void setStyle(uint32_t style);
    // What the failure's row says (the network's failure unless the owner names another).
    void setFailureText(std::string text) { failureText_ = std::move(text); }
    std::shared_ptr<VXRPOIHotelOrderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRPOIHotelOrderDelegate> delegate) { delegate_ = std::move(delegate); }

    // "今天", "明天", "后天" or "MM-dd".
    std::string stringfromDate(orv::Date date) const;
    orv::DateComponents dateToCom(orv::Date date) const { return context_.calendar.components(date); }

    void selectClick();
    void searchClick();

    orv::Size sizeThatFits(const orv::Size& size) const override;
    void setFrame(const orv::Rect& frame) override;
    void setBounds(const orv::Rect& bounds) override;
    void layoutSubviews() override;

    const std::shared_ptr<orv::UILabel>& labelBeginDate() const { return labelBeginDate_; }
    const std::shared_ptr<orv::UILabel>& labelEndDate() const { return labelEndDate_; }
    const std::vector<std::shared_ptr<VXRHotelOrderCell>>& views() const { return views_; }
    const std::shared_ptr<orv::UIButton>& errorBtn() const { return errorBtn_; }
    const std::shared_ptr<orv::UIView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<orv::UIButton>& dateBar() const { return dateBar_; }

private:
    void showRow(orv::UIView& row, bool shown);

    DSLCalendarContext context_;
    orv::Date beginDate_ = 0, endDate_ = 0;
    std::optional<HotelPriceItems> hotelOrderItems_;
    uint32_t style_ = 0;
    std::weak_ptr<VXRPOIHotelOrderDelegate> delegate_;
    std::shared_ptr<orv::UIButton> dateBar_;
    std::shared_ptr<orv::UILabel> labelBeginDate_, labelEndDate_;
    std::vector<std::shared_ptr<VXRHotelOrderCell>> views_;
    std::shared_ptr<orv::UIButton> errorBtn_;
    std::string failureText_ = orv::views::kNetworkFailedTip;
    std::shared_ptr<orv::UIView> loadingView_;
};

}  // namespace orv::places
