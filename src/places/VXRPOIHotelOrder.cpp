/*
 * Shows the hotel prices of a place: a date bar on top and, under it, either one row per price or
 * a single row for loading, no rooms or a failed request. The choice rests on two pieces of state,
 * the optional list of items and the style, and layoutSubviews turns them into positions; a list
 * that is present outranks the style. Nothing is requested here: taps on the date bar, a price row
 * or the failure row go to the delegate, and the answer comes back through the setters.
 */
#include "places/VXRPOIHotelOrder.h"

#include "places/PlaceViews.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIImage.h"
#include "store/items/PoiItem.h"
#include "views/UIViewSetFrame.h"
#include "views/UIViewAdditions.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::places {

namespace fr = orv::views;

// ---- VXRHotelOrderCell ------------------------------------------------------------------------

VXRHotelOrderCell::VXRHotelOrderCell(const orv::Rect& frame, const std::string& title, const std::string& price,
                                     std::function<void()> onClick)
    : orv::UIView(frame), click_(std::move(onClick)) {
    const double W = frame.size.width, H = frame.size.height;
    addSubview(lineImageView(orv::makeRect(0, 0, W, 1), "line_bg"));
    // One button covers the whole row. What is added after it lies in front and has interaction
    // switched off, so a tap on the title, the price or the booking picture still lands on this
    // button.
    tapArea_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, W, H));
    tapArea_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tapArea_->setAccessibilityLabel(title);
    onTouchUpInside(tapArea_, this, [this] { clickbtn(); });
    addSubview(tapArea_);

    channelLabel_ = clearLabel(title, 17, 0x606060);
    fitToText(*channelLabel_);
    fr::setFrameX(channelLabel_, 21);
    fr::setCenterY(channelLabel_, H / 2);
    channelLabel_->setUserInteractionEnabled(false);
    addSubview(channelLabel_);

    auto book = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("btn_bg"));
    book->setFrame(orv::makeRect(W - 18 - 60, (H - 29) / 2, 60, 29));
    book->setUserInteractionEnabled(false);
    auto bookText = clearLabel("预定", 16, 0xFFFFFF);
    bookText->setTextAlignment(orv::NSTextAlignment::Center);
    bookText->setFrame(book->bounds());
    book->addSubview(bookText);
    addSubview(book);

    // A price that is empty or has the integer value 0 is left out with its currency sign and
    // suffix, and priceLabel_ then stays null. The row can still be tapped.
    if (!price.empty() && orv::intValue(price) != 0) {
        auto from = clearLabel("起", 15, 0x606060);
        fitToText(*from);
        // The price group is placed from right to left, each label fitted before its width is
        // used. On a width of 320 the booking picture starts at 242, the suffix ends at 228, the
        // price ends 7 points before the suffix, and the currency sign 7 points before the price.
        // A longer price thus grows to the left.
        fr::setFrameX(from, fr::frameX(book) - 14 - fr::frameWidth(from));
        fr::setCenterY(from, H / 2);
        priceLabel_ = clearLabel(price, 20, 0xF39C11);
        fitToText(*priceLabel_);
        fr::setFrameX(priceLabel_, fr::frameX(from) - 7 - fr::frameWidth(priceLabel_));
        fr::setCenterY(priceLabel_, H / 2);
        auto currency = clearLabel("￥", 15, 0xF39C11);
        fitToText(*currency);
        fr::setFrameX(currency, fr::frameX(priceLabel_) - 7 - fr::frameWidth(currency));
        fr::setCenterY(currency, H / 2);
        for (const auto& label : {from, priceLabel_, currency}) {
            label->setUserInteractionEnabled(false);
            addSubview(label);
        }
    }
}

void VXRHotelOrderCell::clickbtn() {
    ORV_DCHECK_MAIN_THREAD();
    if (click_) click_();
}

// ---- VXRPOIHotelOrder -------------------------------------------------------------------------

VXRPOIHotelOrder::VXRPOIHotelOrder(const orv::Rect& frame, DSLCalendarContext context)
    : orv::UIView(frame), context_(std::move(context)) {
    // Price rows reach 44 points further down each, and clipping hides those that pass the current
    // frame until the view is given the height from sizeThatFits.
    setClipsToBounds(true);
    const double W = frame.size.width;

    dateBar_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, W, 44));
    dateBar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    dateBar_->setAccessibilityLabel("入住日期");
    onTouchUpInside(dateBar_, this, [this] { selectClick(); });
    addSubview(dateBar_);

    auto icon = namedImageView("poi_cal_icon");
    fr::setFrameX(icon, 17);
    fr::setCenterY(icon, 22);
    dateBar_->addSubview(icon);
    auto checkIn = clearLabel("入住", 15, 0x606060);
    fitToText(*checkIn);
    fr::setFrameX(checkIn, fr::frameXAndWidth(icon) + 16);
    fr::setCenterY(checkIn, fr::centerY(icon));
    dateBar_->addSubview(checkIn);
    labelBeginDate_ = clearLabel("", 18, 0xF39C11);
    labelBeginDate_->setTextAlignment(orv::NSTextAlignment::Center);
    // The check-in date is centred in the space between its caption and the middle of the bar; the
    // check-out date gets the space between its caption and the arrow.
    labelBeginDate_->setFrame(orv::makeRect(fr::frameXAndWidth(checkIn), 0, W / 2 - fr::frameXAndWidth(checkIn), 44));
    dateBar_->addSubview(labelBeginDate_);
    auto separator = std::make_shared<orv::UIView>(orv::makeRect(W / 2, 8, 1, 28));
    separator->setBackgroundColor(rgb(0xA4A4A4, 0.4));
    dateBar_->addSubview(separator);
    auto checkOut = clearLabel("离开", 15, 0x606060);
    fitToText(*checkOut);
    fr::setFrameX(checkOut, fr::frameXAndWidth(separator) + 27);
    fr::setCenterY(checkOut, 22);
    dateBar_->addSubview(checkOut);
    auto arrow = namedImageView("poi_arrow_icon");
    fr::setFrameX(arrow, W - 17 - fr::frameWidth(arrow));
    fr::setCenterY(arrow, 22);
    dateBar_->addSubview(arrow);
    labelEndDate_ = clearLabel("", 18, 0xF39C11);
    labelEndDate_->setTextAlignment(orv::NSTextAlignment::Center);
    labelEndDate_->setFrame(orv::makeRect(fr::frameXAndWidth(checkOut), 0, fr::frameX(arrow) - fr::frameXAndWidth(checkOut), 44));
    dateBar_->addSubview(labelEndDate_);
    // The pieces laid on the bar must not catch taps meant for the bar itself. The button's own
    // title and image views are left as they are.
    for (const auto& view : dateBar_->subviews())
        if (view.get() != dateBar_->titleLabel().get() && view.get() != dateBar_->imageView().get())
            view->setUserInteractionEnabled(false);

    errorBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 44, W, 44));
    errorBtn_->setTitle(std::string(kNoRoomText), orv::UIControlStateNormal);
    errorBtn_->setTitleColor(rgb(0x606060), orv::UIControlStateNormal);
    errorBtn_->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
    errorBtn_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    errorBtn_->addSubview(lineImageView(orv::makeRect(0, 0, W, 1), "line_bg"));
    // Only a failed request's row asks again when tapped.
    onTouchUpInside(errorBtn_, this, [this] {
        // An empty list shows this same row with the no-room text, so the style alone is not
        // enough: with a list present, even an empty one, the tap does nothing although the style
        // may still say failed.
        if (style_ == kStyleFailed && !hotelOrderItems_) searchClick();
    });

    loadingView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, W, 44));
    loadingView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    auto loadingText = clearLabel("超值酒店，马上就来", 12, 0xA4A4A4);
    fitToText(*loadingText);
    loadingText->setCenter(orv::makePoint(W / 2, 22));
    loadingView_->addSubview(loadingText);
    auto spinner = orv::views::VXRActivityIndicatorView::defaultActivityIndicatorView();
    fr::setFrameX(spinner, fr::frameX(loadingText) - 10 - fr::frameWidth(spinner));
    fr::setCenterY(spinner, 22);
    loadingView_->addSubview(spinner);
    loadingView_->addSubview(lineImageView(orv::makeRect(0, 0, W, 1), "line_bg"));

    // Both rows go in at index 0, behind the date bar, which is where showRow puts them when they
    // are not wanted.
    insertSubview(errorBtn_, 0);
    insertSubview(loadingView_, 0);

    // Five days from now, one night: on the calendar, so the wall-clock time stays the same
    // across a daylight-saving change.
    const orv::Date checkInDate = context_.calendar.dateByAddingDays(context_.nowDate(), 5);
    // This has to follow the making of the two date labels, since setStay writes to them. Five and
    // six days ahead lie beyond the days that have a word of their own, so both labels start in
    // the month-day form.
    setStay(checkInDate, context_.calendar.dateByAddingDays(checkInDate, 1));
    layoutSubviews();
}

// The stay is kept as dslStayFromToday returns it, so a caller should read the dates back and not
// assume its arguments were taken as given. Changing the stay neither drops the prices on show nor
// tells the delegate.
void VXRPOIHotelOrder::setStay(orv::Date checkIn, orv::Date checkOut) {
    ORV_DCHECK_MAIN_THREAD();
    const DSLStay stay = dslStayFromToday(checkIn, checkOut, context_);
    beginDate_ = stay.checkIn;
    endDate_ = stay.checkOut;
    labelBeginDate_->setText(stringfromDate(beginDate_));
    labelEndDate_->setText(stringfromDate(endDate_));
}

std::string VXRPOIHotelOrder::stringfromDate(orv::Date date) const {
    ORV_DCHECK_MAIN_THREAD();
    const DSLDay today = dslCalendarView_dayWithCalendar(context_.nowDate(), context_.calendar);
    const DSLDay day = dslCalendarView_dayWithCalendar(date, context_.calendar);
    // Calendar days are compared, not hours: from 23:00 to 01:00 the next morning is one day and
    // reads as tomorrow. Other distances, days in the past included, fall to the date form,
    // written in the calendar's own time zone so that it names the same day that was compared.
    switch (daysBetween(today, day)) {
    case 0: return "今天";
    case 1: return "明天";
    case 2: return "后天";
    default: return orv::DateFormatter("MM-dd", context_.calendar.timeZone()).stringFromDate(date);
    }
}

// No list and an empty list differ: without a list the style picks the row to show, while an empty
// list means the answer held no prices and shows the no-room row. The old rows are taken out
// first, so a second answer replaces the first.
void VXRPOIHotelOrder::setHotelOrderItems(std::optional<HotelPriceItems> items) {
    ORV_DCHECK_MAIN_THREAD();
    hotelOrderItems_ = std::move(items);
    for (const auto& row : views_) row->removeFromSuperview();
    views_.clear();
    if (!hotelOrderItems_) return;
    for (const auto& item : *hotelOrderItems_) {
        // Rows are made at y 0 and get their real place in layoutSubviews. A null entry still
        // makes a row, with no title or price, and its tap hands the null on to the delegate. The
        // handler holds its own copy of the item, so it does not depend on the list.
        auto row = std::make_shared<VXRHotelOrderCell>(
            orv::makeRect(0, 0, bounds().size.width, 44), item ? item->channel() : "", item ? item->price() : "",
            [this, item] {
                if (auto d = delegate()) d->VXRPOIHotelOrderDidClickItem(*this, item);
            });
        row->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
        addSubview(row);
        views_.push_back(row);
    }
}

// The style shows only while there is no list, so to bring the loading row back over old prices
// the list must be cleared as well.
void VXRPOIHotelOrder::setStyle(uint32_t style) {
    ORV_DCHECK_MAIN_THREAD();
    style_ = style;
    setNeedsLayout();
}

void VXRPOIHotelOrder::selectClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->VXRPOIHotelOrderDidClickSelectDate(*this);
}

void VXRPOIHotelOrder::searchClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->VXRPOIHotelOrderDidClickSearchDate(*this);
}

orv::Size VXRPOIHotelOrder::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    const size_t n = hotelOrderItems_ ? hotelOrderItems_->size() : 0;
    // The height is the date bar's 44 plus 44 for each price, so three prices need 176. With no
    // list or an empty one it is 88, which leaves room for the one loading, no-room or failure
    // row. These numbers must agree with the positions in layoutSubviews.
    return orv::Size{size.width, n >= 1 ? 44 + 44.0 * static_cast<double>(n) : 88};
}

void VXRPOIHotelOrder::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    setNeedsLayout();
}

void VXRPOIHotelOrder::setBounds(const orv::Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setBounds(bounds);
    setNeedsLayout();
}

// A hidden row is made transparent and also moved up behind the date bar, so it leaves the space
// at 44 to the row that replaces it.
void VXRPOIHotelOrder::showRow(orv::UIView& row, bool shown) {
    row.setAlpha(shown ? 1 : 0);
    fr::setFrameY(row, shown ? 44 : 0);
}

void VXRPOIHotelOrder::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    if (hotelOrderItems_) {
        // Row 0 starts at 44, right under the date bar, and row 2 at 132.
        for (size_t i = 0; i < views_.size(); ++i) fr::setFrameY(views_[i], 44 + 44.0 * static_cast<double>(i));
        showRow(*loadingView_, false);
        showRow(*errorBtn_, hotelOrderItems_->empty());
    } else if (style_ == 1) {
        showRow(*loadingView_, true);
        showRow(*errorBtn_, false);
    } else if (style_ == 0 || style_ == kStyleFailed) {
        showRow(*loadingView_, false);
        showRow(*errorBtn_, true);
    }
    // The title is chosen anew on each layout because one button serves two cases. The failure
    // text needs both a failed style and no list; an empty list that arrives after a failure
    // therefore reads as no rooms.
    errorBtn_->setTitle(!hotelOrderItems_ && style_ == kStyleFailed ? failureText_ : std::string(kNoRoomText),
                        orv::UIControlStateNormal);
}

}  // namespace orv::places
