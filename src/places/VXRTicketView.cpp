/*
 * Draws a folding price list, in which each product has a header and the open product shows its
 * supplier rows under it, and a separate booking button with a starting price. setItems builds the
 * headers; setExpandIndex builds the rows of one section, moves the headers below it down and
 * turns the arrows. Taps do not change the list: they go to the delegate as a section or an index
 * path, and sections open only through setExpandIndex. Rows being folded stay in oldCells_ until
 * the next change, while cells_ holds the open ones, which sizeThatFits counts.
 */
#include "places/VXRTicketView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "places/PlaceViews.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIImage.h"
#include "store/items/PoiItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRLoadingView.h"

namespace orv::places {

namespace fr = orv::views;

namespace {
// setExpandIndex places headers and rows by these heights and sizeThatFits adds them up, so both
// must go on using the same two values.
constexpr double kHeaderHeight = 58;
constexpr double kSupplierHeight = 44;

// A "￥" label hung at the top-left outside of `owner`, its top-right corner at (0, y).
void hangCurrency(orv::UILabel& owner, double size, uint32_t color, double y) {
    // The sign is fitted first because its own width gives its x. It lies outside the owner's
    // bounds, so the owner must not clip, and the owner's width does not include it.
    auto currency = clearLabel("￥", size, color);
    fitToText(*currency);
    fr::setFrameOrigin(currency, orv::makePoint(-fr::frameWidth(currency), y));
    owner.setClipsToBounds(false);
    owner.addSubview(currency);
}

// Whether a former price says no more than the current one: the same text, or the same number
// ("60" and "60.00"). Such a price struck through would claim a saving that is not there.
bool samePrice(std::string_view current, std::string_view origin) {
    current = orv::trimmed(current);
    origin = orv::trimmed(origin);
    if (current == origin) return true;
    // A text that gives no number makes the prices count as different here, so only equal text can
    // match in that case.
    const auto a = orv::strictDoubleValue(current), b = orv::strictDoubleValue(origin);
    return a && b && *a == *b;
}
}  // namespace

// ---- VXRTicketView_ -----------------------------------------------------------------------------

VXRTicketView_::VXRTicketView_(const orv::Rect& frame) : orv::UIButton(frame) {
    // The right-hand parts are placed once from the frame given here, and layout() leaves them
    // alone. At 320 wide the 起 label ends at 282 and the arrow is centred at 298, while layout()
    // ends the price at 270, just before the 起 label.
    setBackgroundColor(orv::UIColor::whiteColor());
    auto line = lineImageView(orv::makeRect(0, 0, frame.size.width, 1), "sep_line_horizontal");
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(line);
    lblType_ = clearLabel("", 15, 0xF39C11);
    lblTitle_ = clearLabel("", 15, 0x606060);
    lblPrice_ = clearLabel("", 20, 0xF39C11);
    hangCurrency(*lblPrice_, 12, 0xF39C11, 0);
    from_ = clearLabel("起", 12, 0xF39C11);
    fitToText(*from_);
    fr::setFrameX(from_, frame.size.width - 38 - fr::frameWidth(from_));
    fr::setCenterY(from_, frame.size.height / 2 + 2);
    arrow_ = namedImageView("arrow");
    arrow_->setCenter(orv::makePoint(frame.size.width - 22, frame.size.height / 2));
    // With interaction off, touches on these views reach the button itself, which is what sends
    // the tap.
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{lblType_, lblTitle_, lblPrice_, from_, arrow_}) {
        view->setUserInteractionEnabled(false);
        addSubview(view);
    }
}

// A null item empties all three texts. An empty type gets no brackets, which lets layout() see an
// empty text and hide the label. The texts must be set before layout(), since it measures them.
void VXRTicketView_::setItem(const std::shared_ptr<orv::store::PoiProductItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = item;
    const std::string type = item ? item->product_type() : "";
    lblType_->setText(type.empty() ? "" : "[" + type + "]");
    lblTitle_->setText(item ? item->name() : "");
    lblPrice_->setText(item ? item->price_start() : "");
    setAccessibilityLabel(item ? item->name() : "");
    layout();
}

// Works from both edges inwards: the price is fitted and placed from the right, the type from the
// left, and the title gets what remains. At 320 wide, with a price 40 wide and a type 45 wide, the
// price starts at 230, the title at 65, and its room is 230 - 65 - 6 = 159.
void VXRTicketView_::layout() {
    ORV_DCHECK_MAIN_THREAD();
    const double W = bounds().size.width, H = bounds().size.height;
    fitToText(*lblPrice_);
    fr::setFrameX(lblPrice_, W - 50 - fr::frameWidth(lblPrice_));
    fr::setCenterY(lblPrice_, H / 2);

    lblType_->setHidden(lblType_->text().empty());
    fitToText(*lblType_);
    fr::setFrameX(lblType_, 20);
    fr::setCenterY(lblType_, H / 2);
    const double titleX = lblType_->isHidden() ? 20 : 20 + fr::frameWidth(lblType_);

    lblTitle_->setHidden(lblTitle_->text().empty());
    fitToText(*lblTitle_);
    fr::setFrameX(lblTitle_, titleX);
    fr::setCenterY(lblTitle_, H / 2);
    const double room = fr::frameX(lblPrice_) - titleX - 6;
    // A longer title is narrowed to its room, and a negative room becomes width 0.
    if (fr::frameWidth(lblTitle_) > room) fr::setFrameWidth(lblTitle_, std::max(0.0, room));
}

// ---- _VXRTicketViewCell ---------------------------------------------------------------------------

_VXRTicketViewCell::_VXRTicketViewCell(const orv::Rect& frame) : orv::UIButton(frame) {
    setBackgroundColor(rgb(0xF5F5F5));
    // The pill's place is fixed and belongs with the W - 103 in layout(): at 320 wide the prices
    // end at 217, 16 points before the pill. Change the two together.
    auto pill = std::make_shared<orv::UIView>(orv::makeRect(233, 9, 70, 29));
    pill->setUserInteractionEnabled(false);
    pill->setBackgroundColor(rgb(0xF39C11));
    orv::views::setCornerRadius(*pill, 3);
    addSubview(pill);
    // Beside the pill rather than in it: the pill's layer is rasterised for its corners.
    auto book = clearLabel("预定", 15, 0xFFFFFF);
    book->setUserInteractionEnabled(false);
    fitToText(*book);
    book->setCenter(pill->center());
    addSubview(book);
    // The flexible top margin keeps the line on the bottom edge when the height changes.
    // setExpandIndex makes a row at a header's height of 58 and then sets 44, which takes the line
    // from y 57 to 43.
    auto line = lineImageView(orv::makeRect(0, frame.size.height - 1, frame.size.width, 1), "sep_line_horizontal");
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(line);
}

// Can be called again on the same row: views the new item needs are made or kept, the others are
// removed and their pointers reset. layout() relies on this, as it takes a null pointer to mean
// that the part is absent.
void _VXRTicketViewCell::setItem(const std::shared_ptr<orv::store::PoiProductSupplierItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = item;
    const std::string name = item ? item->name() : "", icon = item ? item->from_icon() : "";
    const std::string current = item ? item->price_current() : "", origin = item ? item->price_origin() : "";
    // Size and colour count only when the label is made; a label that is kept just gets the new
    // text.
    auto ensureLabel = [&](std::shared_ptr<orv::UILabel>& label, bool wanted, const std::string& text, double size,
                           uint32_t color) {
        if (!wanted) {
            if (label) label->removeFromSuperview();
            label.reset();
            return;
        }
        if (!label) {
            label = clearLabel("", size, color);
            label->setUserInteractionEnabled(false);
            addSubview(label);
        }
        label->setText(text);
    };
    ensureLabel(titleLable_, !name.empty(), name, 15, 0x606060);
    setAccessibilityLabel(name);
    // The icon stands after the name, so without a name it is left out even when the item has one.
    if (!name.empty() && !icon.empty()) {
        if (!iconView_) {
            iconView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 17, 17));
            iconView_->setContentMode(orv::UIViewContentMode::ScaleAspectFit);
            addSubview(iconView_);
        }
        orv::views::setImageWithURL(*iconView_, icon);
    } else if (iconView_) {
        iconView_->removeFromSuperview();
        iconView_.reset();
    }
    // Noted before ensureLabel may create the labels, so that the currency signs and the strike
    // line are added only to a new label. Without this, each further setItem on the row would add
    // another set.
    const bool hadPrice = static_cast<bool>(price_), hadOld = static_cast<bool>(oldPrice_);
    ensureLabel(price_, !current.empty(), current, 24, 0xF39C11);
    if (price_ && !hadPrice) hangCurrency(*price_, 12, 0xF39C11, 1);
    // The former price needs a current one beside it and must differ from it: 80 is shown next to
    // 60, but "60.00" is not.
    ensureLabel(oldPrice_, !current.empty() && !origin.empty() && !samePrice(current, origin), origin, 12, 0xA4A4A4);
    if (oldPrice_ && !hadOld) {
        // Starts with no width, because the label is not fitted yet; layout() stretches it over
        // the text.
        auto strike = std::make_shared<orv::UIView>(orv::makeRect(0, 6, 0, 1));
        strike->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
        strike->setBackgroundColor(rgb(0xA4A4A4));
        oldPrice_->addSubview(strike);
        hangCurrency(*oldPrice_, 9, 0xA4A4A4, 1);
    }
    layout();
}

// Places the prices first, since the name's room ends at the left edge of the wider one. At 320
// wide, with prices 40 and 30 wide, they start at 177 and 187, so left is 177 and the name may
// take 177 - 10 - 19 = 148 points, or 119 with an icon.
void _VXRTicketViewCell::layout() {
    ORV_DCHECK_MAIN_THREAD();
    const double W = bounds().size.width, H = bounds().size.height;
    double left = 0;
    if (price_ && oldPrice_) {
        // The font is set on every pass because a kept label can change between the two cases: 20
        // points above a shared row, 24 when the price stands alone.
        price_->setFont(orv::UIFont::systemFontOfSize(20));
        fitToText(*price_);
        fitToText(*oldPrice_);
        // The former price has two subviews, the currency sign and the strike line. The
        // flexible-width mask tells them apart, so only the line takes the label's width.
        for (const auto& sub : oldPrice_->subviews())
            if (sub->autoresizingMask() & orv::UIViewAutoresizingFlexibleWidth) fr::setFrameWidth(sub, fr::frameWidth(oldPrice_));
        fr::setFrameX(oldPrice_, W - 103 - fr::frameWidth(oldPrice_));
        fr::setCenterY(oldPrice_, 15);
        fr::setFrameX(price_, W - 103 - fr::frameWidth(price_));
        fr::setCenterY(price_, 30);
        left = std::min(fr::frameX(price_), fr::frameX(oldPrice_));
    } else if (price_) {
        price_->setFont(orv::UIFont::systemFontOfSize(24));
        fitToText(*price_);
        fr::setFrameX(price_, W - 103 - fr::frameWidth(price_));
        fr::setCenterY(price_, H / 2);
        left = fr::frameX(price_);
    } else {
        // No price: the name may run up to the price column.
        left = W - 103;
    }
    if (titleLable_) {
        double room = left - 10 - 19;
        // The 29 points cover the 17-point icon, the 6-point gap before it and 6 more after it.
        if (iconView_) room -= 29;
        fitToText(*titleLable_);
        titleLable_->setFrame(orv::makeRect(19, 15, std::max(0.0, std::min(fr::frameWidth(titleLable_), room)),
                                            fr::frameHeight(titleLable_)));
        if (iconView_) {
            fr::setFrameX(iconView_, fr::frameXAndWidth(titleLable_) + 6);
            fr::setCenterY(iconView_, fr::centerY(titleLable_));
        }
    }
}

// ---- VXRTicketView ------------------------------------------------------------------------------

VXRTicketView::VXRTicketView(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::whiteColor());
}

// Loading and error states replace each other: each removes the other's view before adding its
// own, and setItems removes both. Neither changes the items or the headers.
void VXRTicketView::setLoading() {
    ORV_DCHECK_MAIN_THREAD();
    orv::views::removeSubErrorButton(*this);
    orv::views::addSubLoadingViewUseVXRStyle(*this);
}

void VXRTicketView::setError(std::function<void()> retry, const std::string& failureText) {
    ORV_DCHECK_MAIN_THREAD();
    orv::views::removeSubLoadinView(*this);
    orv::views::addSubErrorButtonWithBlock(*this, std::move(retry), failureText);
}

// Replaces the whole list. Folding comes first, while items_ and views_ still belong to the old
// list.
void VXRTicketView::setItems(const std::vector<std::shared_ptr<orv::store::PoiProductItem>>& items) {
    ORV_DCHECK_MAIN_THREAD();
    foldChild();
    orv::views::removeSubErrorButton(*this);
    orv::views::removeSubLoadinView(*this);
    items_ = items;
    // Set for an empty list too, so that sizeThatFits then answers height 0 instead of the current
    // bounds.
    hasItems_ = true;
    for (const auto& header : views_) header->removeFromSuperview();
    views_.clear();
    // Rows folded away before the new headers would otherwise stay under them.
    for (const auto& row : oldCells_) row->removeFromSuperview();
    oldCells_.clear();
    const double W = bounds().size.width;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto header = std::make_shared<VXRTicketView_>(orv::makeRect(0, kHeaderHeight * static_cast<double>(i), W, kHeaderHeight));
        // The tag is the section number that sectionClick passes to the delegate.
        header->setTag(static_cast<int32_t>(i));
        // The handler holds this view by plain pointer and goes on only if the sender still sits
        // inside it, so a header already taken out of the view reports nothing.
        header->addTarget(orv::WeakReference(), [this, owner = static_cast<const orv::UIView*>(this)](
                                                    const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
            if (sender && sender->isDescendantOfView(owner)) sectionClick(sender);
        }, orv::UIControlEventTouchUpInside);
        header->setItem(items_[i]);
        addSubview(header);
        views_.push_back(header);
    }
}

// Closes the open section and opens the one at index, with at most one open at a time. The order
// matters: the old rows are set aside, the new ones start at their header's present frame, and
// only then are all the final frames set. The index already open returns early, so calling again
// with it does not rebuild the rows.
void VXRTicketView::setExpandIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    const uint64_t old = expandIndex_;
    if (index == old) return;
    expandIndex_ = index;
    for (const auto& row : oldCells_) row->removeFromSuperview();
    oldCells_ = std::move(cells_);
    cells_.clear();

    // An index past the end, a null item or a missing supplier list leaves this empty; no rows are
    // made and no header moves down.
    std::vector<std::shared_ptr<orv::store::PoiProductSupplierItem>> suppliers;
    if (index < items_.size() && items_[index])
        if (auto list = items_[index]->suppliers_PoiProductSupplierItem()) suppliers = *list;
    const auto count = static_cast<double>(suppliers.size());

    // Both indexes are checked against views_, since either may stand for no section. The old
    // arrow returns to its unturned state and the new one gets a quarter turn.
    if (old < views_.size()) views_[old]->arrow()->setTransform(orv::AffineTransform{});
    if (index < views_.size()) views_[index]->arrow()->setTransform(orv::AffineTransform::makeRotation(M_PI / 2));

    if (index < views_.size()) {
        const orv::Rect headerFrame = views_[index]->frame();
        // The starting frames are set without animation, so if the caller runs this method inside
        // an animation, the rows slide out from their header rather than from elsewhere.
        orv::UIView::performWithoutAnimation([&] {
            for (size_t j = 0; j < suppliers.size(); ++j) {
                auto row = std::make_shared<_VXRTicketViewCell>(headerFrame);
                row->setItem(suppliers[j]);
                row->setTag(static_cast<int32_t>(j));
                row->addTarget(orv::WeakReference(), [this, owner = static_cast<const orv::UIView*>(this)](
                                                         const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
                    if (sender && sender->isDescendantOfView(owner)) cellClick(sender);
                }, orv::UIControlEventTouchUpInside);
                // Position 0 puts the row behind the other subviews, so the headers cover it while
                // it slides.
                insertSubview(row, 0);
                cells_.push_back(row);
            }
        });
    }

    const double W = bounds().size.width;
    // With section 1 open and three suppliers, the headers go to 0, 58 and 116 + 132 = 248, and
    // the rows fill the space between at 116, 160 and 204.
    for (size_t i = 0; i < views_.size(); ++i) {
        double y = kHeaderHeight * static_cast<double>(i);
        if (index != kNone && i > index) y += kSupplierHeight * count;
        views_[i]->setFrame(orv::makeRect(0, y, W, kHeaderHeight));
    }
    // The folded rows move behind their header at its new place and stay in the view, which leaves
    // them visible during an animation. The next index change or setItems removes them.
    if (old < views_.size())
        for (const auto& row : oldCells_) row->setFrame(views_[old]->frame());
    if (index < views_.size()) {
        const orv::Rect header = views_[index]->frame();
        for (size_t j = 0; j < cells_.size(); ++j)
            cells_[j]->setFrame(orv::makeRect(header.origin.x, header.origin.y + header.size.height + kSupplierHeight * static_cast<double>(j),
                                              header.size.width, kSupplierHeight));
    }
}

void VXRTicketView::sectionClick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->VXRTicketViewDidSelectSection(*this, static_cast<uint64_t>(sender->tag()));
}

// The row's tag is only its place among the suppliers; the section comes from expandIndex_, which
// is the section cells_ was built for.
void VXRTicketView::cellClick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate())
        d->VXRTicketViewDidSelectIndex(*this, orv::NSIndexPath::indexPathForRow(sender->tag(), static_cast<int64_t>(expandIndex_)));
}

// Before the first setItems the current size is returned. After that the height follows the
// headers and open rows, not the folded ones in oldCells_: three headers and three rows give 174 +
// 132 = 306. Ask again after each setExpandIndex.
orv::Size VXRTicketView::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!hasItems_) return bounds().size;
    return orv::Size{size.width, kHeaderHeight * static_cast<double>(views_.size()) +
                                     kSupplierHeight * static_cast<double>(cells_.size())};
}

// ---- VXRPOITicketButton -------------------------------------------------------------------------

VXRPOITicketButton::VXRPOITicketButton(const orv::Rect& frame) : orv::UIButton(frame) {
    const double W = frame.size.width, H = frame.size.height;
    titleLbl_ = clearLabel("门票预订", 15, 0x606060);
    titleLbl_->setUserInteractionEnabled(false);
    addSubview(titleLbl_);
    bgView_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("btn_bg"));
    bgView_->setFrame(orv::makeRect(W - 18 - 60, (H - 29) / 2, 60, 29));
    bgView_->setUserInteractionEnabled(false);
    addSubview(bgView_);
    priceLbl_ = clearLabel("", 16, 0xFFFFFF);
    priceLbl_->setTextAlignment(orv::NSTextAlignment::Center);
    priceLbl_->setFrame(bgView_->bounds());
    bgView_->addSubview(priceLbl_);
    moneyLbl_ = clearLabel("￥", 12, 0xFFFFFF);
    startLbl_ = clearLabel("起", 12, 0xFFFFFF);
    // These two texts do not change, so they are fitted once here and setPrice just reads their
    // widths.
    fitToText(*moneyLbl_);
    fitToText(*startLbl_);
    bgView_->addSubview(moneyLbl_);
    bgView_->addSubview(startLbl_);
    // Both calls come last because they measure and place the labels made above.
    setTitle("门票预订");
    setPrice("");
}

void VXRPOITicketButton::setTitle(const std::string& title) {
    ORV_DCHECK_MAIN_THREAD();
    titleLbl_->setText(title);
    fitToText(*titleLbl_);
    fr::setFrameX(titleLbl_, 16);
    fr::setCenterY(titleLbl_, bounds().size.height / 2);
}

// An empty price or exactly "0" shows 预定 on a 60-point pill, without the currency sign and 起.
void VXRPOITicketButton::setPrice(const std::string& price) {
    ORV_DCHECK_MAIN_THREAD();
    const bool shown = !price.empty() && price != "0";
    priceLbl_->setText(shown ? price : "预定");
    moneyLbl_->setHidden(!shown);
    startLbl_->setHidden(!shown);
    fitToText(*priceLbl_);
    // The pill is sized to the three texts plus 16 points. With a price 30 wide and signs 12 wide
    // each it is 70: the price, centred, covers 20 to 50, the currency sign 8 to 20 and 起 52 to
    // 64.
    const double width = shown ? fr::frameWidth(priceLbl_) + fr::frameWidth(moneyLbl_) + fr::frameWidth(startLbl_) + 16 : 60;
    fr::setFrameWidth(bgView_, width);
    const double pillH = fr::frameHeight(bgView_);
    priceLbl_->setCenter(orv::makePoint(width / 2, pillH / 2));
    fr::setFrameX(moneyLbl_, fr::frameX(priceLbl_) - fr::frameWidth(moneyLbl_));
    fr::setCenterY(moneyLbl_, pillH / 2 + 2);
    fr::setFrameX(startLbl_, fr::frameXAndWidth(priceLbl_) + 2);
    fr::setCenterY(startLbl_, pillH / 2);
}

}  // namespace orv::places
