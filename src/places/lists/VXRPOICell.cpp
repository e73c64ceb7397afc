/*
 * Builds the views of a place row once, in code, and then refills the same views for whichever
 * place the row is given. setItem drives the filling: it stores the item first, because the fill
 * helpers read item_ and take no argument, and it fills the badge before sizing the name, because
 * the name ends where the badge begins. The comment switch has to be set before setItem, which
 * reads it for both the row height and the comment block. The static height functions work without
 * a row, so a table can ask for heights early, and they rest on the same positions and text rules
 * as the layout.
 */
#include "places/lists/VXRPOICell.h"

#include <cstdlib>
#include <limits>

#include "places/VXRRankView.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/PoiItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UIViewAdditions.h"

namespace orv::places {

namespace {

constexpr uint32_t kCountColour = 0x3CC7AE;
// Shared by the rank mark, the price with its currency mark, and the commenter's name.
constexpr uint32_t kOrange = 0xF39C11;
// The width the layout's frames are worked out for, and the fallback when a label has no superview
// to measure.
constexpr double kRowWidth = 320;

std::shared_ptr<orv::UILabel> label(const orv::Rect& frame, const orv::UIFont& font, uint32_t rgb) {
    return orv::views::clearLabel(frame, font, orv::UIColor::colorWithRGB(rgb));
}

// Labels are coloured in ranges only where the system draws attributed text.
bool colouredText() { return orv::UIApplication::sharedApplication()->systemVersionAtLeast("6.0"); }

// Colours a single occurrence of the part, the first or, backwards, the last; an empty or absent
// part leaves the label as it is.
void colour(orv::UILabel& target, const std::string& text, const std::string& part, const orv::UIColor& colour,
            bool backwards = false) {
    if (auto range = rangeOfText(text, part, backwards)) orv::views::setTextColor(target, colour, *range);
}

// fillPrice adds up two of these widths, because the number and its suffix are drawn in different
// sizes.
double textWidth(const std::string& text, double size) {
    return orv::TextLayout::sizeWithFont(text, orv::UIFont::systemFontOfSize(size)).width;
}

}  // namespace

// The search runs on UTF-8 bytes, so both the offset and the length are converted before they can
// serve as a label range. In "评 5" the needle "5" is found at byte 4, but the result is {2, 1},
// since "评" takes three bytes and only one UTF-16 unit.
std::optional<orv::views::NSRange> rangeOfText(const std::string& text, const std::string& needle, bool backwards) {
    if (needle.empty()) return std::nullopt;
    const size_t at = backwards ? text.rfind(needle) : text.find(needle);
    if (at == std::string::npos) return std::nullopt;
    return orv::views::NSRange{orv::utf16Length(std::string_view(text).substr(0, at)), orv::utf16Length(needle)};
}

// "FF3CC7AE" and "0xFF3CC7AE" both give 0xFF3CC7AE, and "12zz" gives 0x12. A number too large for
// 64 bits makes strtoull return its maximum, which is cut down to 0xFFFFFFFF.
uint32_t badgeColorValue(const std::string& color) {
    const std::string hex = color.rfind("0x", 0) == 0 ? color : "0x" + color;
    // strtoull reads the "0x" and stops at the first other character, as "%x" does; the value
    // keeps its low 32 bits.
    return static_cast<uint32_t>(std::strtoull(hex.c_str(), nullptr, 16));
}

// ---- Layout ---------------------------------------------------------------------------------

VXRPOICell::VXRPOICell(std::string reuseIdentifier)
    : orv::UISwipeTableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    buildLayout();
}

// Runs once, from the constructor. The fill methods use these views without null checks, so each
// view they touch has to be made here; only the currency mark is made later, by fillPrice.
void VXRPOICell::buildLayout() {
    setFrame(orv::makeRect(0, 0, kRowWidth, kDefaultHeight));
    setCellHeight(kDefaultHeight);
    setBackgroundColor(orv::UIColor::whiteColor());
    const auto& content = contentView();
    auto add = [&](const std::shared_ptr<orv::UIView>& view) { content->addSubview(view); };

    imageViewPoi_ = std::make_shared<orv::UIImageView>(orv::makeRect(12, 15, 96, 72));
    imageViewPoi_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imageViewPoi_->setClipsToBounds(true);
    add(imageViewPoi_);

    // Has the thumbnail's origin and is added after it, so the rank mark lies over the picture's
    // top left corner.
    viewPosition_ = std::make_shared<orv::UIView>(orv::makeRect(12, 15, 22, 22));
    imageViewPosition_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 22, 22));
    imageViewPosition_->setBackgroundColor(orv::UIColor::colorWithRGB(kOrange));
    labelPosition_ = label(orv::makeRect(0, 0, 22, 22), orv::UIFont::boldSystemFontOfSize(13), 0xFFFFFF);
    labelPosition_->setTextAlignment(orv::NSTextAlignment::Center);
    viewPosition_->addSubview(imageViewPosition_);
    viewPosition_->addSubview(labelPosition_);
    add(viewPosition_);

    labelName_ = label(orv::makeRect(120, 14, 188, 20), orv::UIFont::boldSystemFontOfSize(16), 0x404040);
    add(labelName_);
    viewBadge_ = std::make_shared<orv::UIView>(orv::makeRect(252, 15, 56, 18));
    // Keeps the badge 12 points from the right edge (320 - 252 - 56) when the row gets wider;
    // setItem reads the resulting x as the limit for the name.
    viewBadge_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    labelBadgeTitle_ = label(orv::makeRect(0, 0, 56, 18), orv::UIFont::systemFontOfSize(11), 0xFFFFFF);
    labelBadgeTitle_->setTextAlignment(orv::NSTextAlignment::Center);
    imgvBadgeImg_ = std::make_shared<orv::UIImageView>(orv::makeRect(2, 2, 14, 14));
    viewBadge_->addSubview(labelBadgeTitle_);
    viewBadge_->addSubview(imgvBadgeImg_);
    add(viewBadge_);
    // Shares its origin with the rating stars below; setItem hides it for each place.
    imageViewCanOrder_ = std::make_shared<orv::UIImageView>(orv::makeRect(120, 40, 14, 14));
    add(imageViewCanOrder_);

    rankView_ = std::make_shared<VXRRankView>(orv::makeRect(120, 40, 70, 12));
    add(rankView_);
    labelNumComment_ = label(orv::makeRect(120, 58, 188, 14), orv::UIFont::systemFontOfSize(11), 0xA4A4A4);
    add(labelNumComment_);
    labelTags_ = label(orv::makeRect(120, 76, 188, 14), orv::UIFont::systemFontOfSize(11), 0x808080);
    add(labelTags_);
    labelRegion_ = label(orv::makeRect(120, 100, 120, 16), orv::UIFont::systemFontOfSize(12), 0xA4A4A4);
    add(labelRegion_);
    labelPrice_ = label(orv::makeRect(250, 94, 53, 24), orv::UIFont::systemFontOfSize(20), kOrange);
    add(labelPrice_);

    buttonFavorite_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    buttonFavorite_->setFrame(orv::makeRect(272, 40, 36, 36));
    buttonFavorite_->setImage(orv::UIImage::imageNamed("poi_list_favorite_false"), orv::UIControlStateNormal);
    // No screen offers favourites from a row: the button stays hidden until one does.
    buttonFavorite_->setHidden(true);
    // The handler holds a plain pointer because the row owns the button: an owning pointer stored
    // in the button would keep both alive for good. The handler must therefore not be run after
    // the row is gone.
    UISwipeTableViewCell* raw = this;
    buttonFavorite_->addTarget({}, [raw](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        static_cast<VXRPOICell*>(raw)->buttonFavoriteClick();
    }, orv::UIControlEventTouchUpInside);
    add(buttonFavorite_);

    // The top edge, 133, is the same number heightOfItem starts from; move the two together.
    viewComment_ = std::make_shared<orv::UIView>(orv::makeRect(0, 133, kRowWidth, 24));
    imgvSeperatorVertical_ = std::make_shared<orv::UIImageView>(orv::makeRect(24, 0, 2, 14));
    imgvSeperatorVertical_->setBackgroundColor(orv::UIColor::colorWithRGB(0xE3E3E3));
    labelCommentContent_ = label(orv::makeRect(35, 0, kCommentTextWidth, 14), orv::UIFont::systemFontOfSize(11), 0xA4A4A4);
    // The same three-line limit and text width are used by heightOfComment; if they differ, the
    // text is cut off or leaves a gap.
    labelCommentContent_->setNumberOfLines(3);
    viewComment_->addSubview(imgvSeperatorVertical_);
    viewComment_->addSubview(labelCommentContent_);
    viewComment_->setHidden(true);
    add(viewComment_);

    // Sits on the cell itself and not on the content view. The flexible top margin keeps it on the
    // bottom edge when a comment makes the row taller than 150.
    auto separator = std::make_shared<orv::UIImageView>(orv::makeRect(0, kDefaultHeight - 1, kRowWidth, 1));
    separator->setImage(orv::UIImage::imageNamed("line_bg2"));
    separator->setContentMode(orv::UIViewContentMode::ScaleToFill);
    separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(separator);
}

// The factory makes a new row on each call, so rows share no views. initWithStyle looks the layout
// up by this name, so registration has to come first.
void VXRPOICell::registerNib() {
    orv::views::registerNib("VXRPOICell", [](const std::shared_ptr<orv::Object>&) {
        return std::vector<std::shared_ptr<orv::Object>>{std::make_shared<VXRPOICell>("VXRPOICell")};
    });
}

std::shared_ptr<VXRPOICell> VXRPOICell::initWithStyle(orv::UITableViewCellStyle, const std::string&) {
    return orv::views::instanceWithNibName<VXRPOICell>("VXRPOICell", nullptr);
}

// ---- Heights --------------------------------------------------------------------------------

double VXRPOICell::heightOfComment(const std::shared_ptr<orv::store::PoiCommentItem>& comment) {
    // One sizing label for the process: heights are asked for every row before any is built.
    static const std::shared_ptr<orv::UILabel> sizing = [] {
        auto made = std::make_shared<orv::UILabel>();
        made->setFont(orv::UIFont::systemFontOfSize(11));
        // No limit is set on the label itself; the limit of three lines is passed with the
        // measuring call below.
        made->setNumberOfLines(0);
        return made;
    }();
    const auto user = comment ? comment->user() : nullptr;
    // Has to be put together exactly as fillComment does it, or the measured height would not fit
    // the drawn text. A missing user or comment counts as empty text, which leaves at least the
    // single space.
    sizing->setText((user ? user->name() : std::string()) + " " + (comment ? comment->comment() : std::string()));
    // The bounds are practically endless in height, so only the line limit caps the result.
    return sizing->textRectForBounds(orv::makeRect(0, 0, kCommentTextWidth, std::numeric_limits<double>::max()), 3)
        .size.height;
}

// Used both by setItem for the cell and by the table adapter for the row, which keeps the two
// heights equal. A comment 39 points high gives 133 + 39 + 24 = 196; a null item takes the default
// height.
double VXRPOICell::heightOfItem(const std::shared_ptr<orv::store::PoiItem>& item, bool showComment) {
    auto comment = item ? item->comment_first() : nullptr;
    if (!showComment || !comment) return kDefaultHeight;
    return 133 + heightOfComment(comment) + 24;
}

// ---- Small state ----------------------------------------------------------------------------

void VXRPOICell::setPosition(int32_t position) {
    ORV_DCHECK_MAIN_THREAD();
    position_ = position;
    labelPosition_->setText(std::to_string(position));
}

// Hides the number and its orange square but leaves position_ and the label's text alone, so a
// hidden mark may still hold the number of an earlier row.
void VXRPOICell::setShowPosition(bool show) {
    ORV_DCHECK_MAIN_THREAD();
    showPosition_ = show;
    labelPosition_->setHidden(!show);
    imageViewPosition_->setHidden(!show);
}

void VXRPOICell::setIsFavorite(bool favorite) {
    ORV_DCHECK_MAIN_THREAD();
    isFavorite_ = favorite;
    buttonFavorite_->setImage(orv::UIImage::imageNamed(favorite ? "poi_list_favorite_true" : "poi_list_favorite_false"),
                              orv::UIControlStateNormal);
}

// The button's own hidden state is the only record of this; there is no separate field to keep in
// step.
bool VXRPOICell::hideFavorite() const {
    ORV_DCHECK_MAIN_THREAD();
    return buttonFavorite_->isHidden();
}

void VXRPOICell::setHideFavorite(bool hide) {
    ORV_DCHECK_MAIN_THREAD();
    buttonFavorite_->setHidden(hide);
}

// The row passes itself, so the receiver can read the place from item().
void VXRPOICell::buttonFavoriteClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (didClickButtonFavorite) didClickButtonFavorite(*this);
}

// Finds the mark by its tag among the price label's subviews; null until fillPrice has added it.
std::shared_ptr<orv::UILabel> VXRPOICell::currencyLabel() const {
    ORV_DCHECK_MAIN_THREAD();
    return std::dynamic_pointer_cast<orv::UILabel>(labelPrice_->viewWithTag(kCurrencyTag));
}

// ---- Filling --------------------------------------------------------------------------------

void VXRPOICell::setItem(const std::shared_ptr<orv::store::PoiItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // Must come before the fill helpers, which would otherwise show the previous place.
    item_ = item;
    setCellHeight(heightOfItem(item, showComment_));
    // A blank place stands in for a null item, so the reads below need no null checks. It has to
    // live as long as the reference to it, that is, to the end of this method.
    const orv::store::PoiItem empty;
    const orv::store::PoiItem& place = item ? *item : empty;
    labelName_->setText(place.name());
    imageViewCanOrder_->setHidden(true);
    // Decides whether the badge is hidden, which the name's width below depends on.
    fillBadge();

    // The name runs to the badge, or to 12 points before the row's edge without one.
    orv::Rect name = labelName_->frame();
    const double rowWidth = labelName_->superview() ? labelName_->superview()->bounds().size.width : kRowWidth;
    // In a row 320 wide the name gets 252 - 120 = 132 points beside a badge and 320 - 120 - 12 =
    // 188 without one.
    name.size.width = viewBadge_->isHidden() ? rowWidth - name.origin.x - 12 : viewBadge_->frame().origin.x - name.origin.x;
    labelName_->setFrame(name);

    orv::views::setImageWithURL(*imageViewPoi_, place.img_thumbnail(), orv::UIImage::imageNamed("default_image"));
    // Negative ranks become 0 before the cast; cast directly, -1 would turn into a huge unsigned
    // number.
    rankView_->setRank(static_cast<uint64_t>(std::max(0, orv::intValue(place.rank()))));
    fillCounts();
    fillTags();
    // Takes the first text that is not empty, from the area to the region to the address.
    const std::string area = !place.area_name().empty()     ? place.area_name()
                             : !place.region_name().empty() ? place.region_name()
                                                            : place.address();
    labelRegion_->setText(area);
    fillPrice();
    fillComment();
    setNeedsDisplay();
}

// Without a badge the picture, title and colour are still reset, not just hidden.
void VXRPOICell::fillBadge() {
    auto badge = item_ ? item_->badge() : nullptr;
    viewBadge_->setHidden(!badge);
    orv::views::setImageWithURL(*imgvBadgeImg_, badge ? std::optional<std::string>(badge->img()) : std::nullopt);
    labelBadgeTitle_->setText(badge ? badge->title() : "");
    labelBadgeTitle_->setBackgroundColor(badge ? orv::UIColor::colorWithARGB(badgeColorValue(badge->color()))
                                               : orv::UIColor::clearColor());
}

// Counts below 1 are left out, and the slash appears only between two parts: "12" and "3" give
// "12条Kesrev / 3篇游记提及", while "0" and "3" give "3篇游记提及".
void VXRPOICell::fillCounts() {
    const std::string comments = item_ ? item_->num_comment() : "";
    const std::string notes = item_ ? item_->num_travelnote() : "";
    std::string line;
    if (orv::intValue(comments) >= 1) line += comments + "条Kesrev";
    if (orv::intValue(notes) >= 1) {
        if (!line.empty()) line += " / ";
        line += notes + "篇游记提及";
    }
    // The key is its own text where no translation exists.
    labelNumComment_->setText(line.empty() ? "期待你的点评" : line);
    // The placeholder holds no counts, so there is nothing to colour in it.
    if (!colouredText() || line.empty()) return;
    const auto green = orv::UIColor::colorWithRGB(kCountColour);
    colour(*labelNumComment_, line, comments, green);
    // Searched from the end because both counts may be the same number. In "5条Kesrev / 5篇游记提及" a
    // forward search would find the comment count at 0 again; the backward one finds the note
    // count at 11.
    colour(*labelNumComment_, line, notes, green, true);
}

// A hotel's stars or grade take the place of the tags; the tags are shown only when both are
// empty.
void VXRPOICell::fillTags() {
    labelTags_->setText("");
    const std::string star = item_ ? item_->hotel_star() : "";
    const std::string grade = item_ ? item_->hotel_grade() : "";
    if (star.empty() && grade.empty()) {
        std::string text;
        if (auto tags = item_ ? item_->tags_TagItem() : std::nullopt)
            for (const auto& tag : *tags) {
                // Skipped before the space is added, so null or nameless tags leave no double
                // spaces.
                if (!tag || tag->name().empty()) continue;
                if (!text.empty()) text += " ";
                text += tag->name();
            }
        labelTags_->setText(text);
        return;
    }
    // Stars "5" and grade "豪华" give the lead "5星级/" and the text "5星级/豪华", with the range {0, 4}
    // in light grey. Stars alone get no slash and are grey throughout; a grade alone has an empty
    // lead and is not recoloured.
    std::string lead = star.empty() ? "" : star + "星级";
    if (!grade.empty() && !star.empty()) lead += "/";
    labelTags_->setText(lead + grade);
    if (colouredText() && !star.empty())
        orv::views::setTextColor(*labelTags_, orv::UIColor::lightGrayColor(),
                                 orv::views::NSRange{0, orv::utf16Length(lead)});
}

void VXRPOICell::fillPrice() {
    const std::string low = item_ ? item_->price_low() : "";
    // A price is shown only for a place that takes reservations and has a low price that is
    // neither empty nor zero.
    const bool priced = item_ && item_->reservation() && !low.empty() && orv::intValue(low) != 0;
    const std::string text = priced ? low + "起" : "";
    labelPrice_->setText(text);
    if (colouredText())
        if (auto range = rangeOfText(text, "起")) orv::views::setFont(*labelPrice_, orv::UIFont::systemFontOfSize(12), *range);

    // Looked up by tag first, so a reused row keeps its one mark and does not gain another with
    // each place.
    auto mark = currencyLabel();
    if (!mark) {
        // A child of the price label placed 12 points to its left, so it moves along whenever the
        // label's frame changes.
        mark = label(orv::makeRect(-12, 0, 12, 12), orv::UIFont::systemFontOfSize(12), kOrange);
        mark->setText("￥");
        mark->setTag(kCurrencyTag);
        labelPrice_->addSubview(mark);
    }
    // The mark is a view of its own and would stay visible beside an empty price label.
    mark->setHidden(text.empty());

    orv::Rect price = labelPrice_->frame();
    const double rowWidth = labelPrice_->superview() ? labelPrice_->superview()->bounds().size.width : kRowWidth;
    // Measured with the sizes used for drawing, 12 for the suffix and 20 for the number.
    price.size.width = textWidth("起", 12) + textWidth(low, 20);
    // The right edge stays 17 points from the row's edge while the label grows to the left: a
    // width of 60 in a row of 320 gives x = 243.
    price.origin.x = rowWidth - 17 - price.size.width;
    labelPrice_->setFrame(price);
    orv::Rect area = labelRegion_->frame();
    // The 12 points are the currency mark's width, so the area text ends where the mark begins.
    // With the price at 243 the area gets 243 - 12 - 120 = 111 points.
    area.size.width = price.origin.x - 12 - area.origin.x;
    labelRegion_->setFrame(area);
}

// Changes only the inside of the row; the matching cell height has already been set in setItem
// from the same comment and switch.
void VXRPOICell::fillComment() {
    auto comment = item_ ? item_->comment_first() : nullptr;
    if (!showComment_ || !comment) {
        viewComment_->setHidden(true);
        return;
    }
    viewComment_->setHidden(false);
    const auto user = comment->user();
    const std::string name = user ? user->name() : "";
    const std::string text = name + " " + comment->comment();
    labelCommentContent_->setTextColor(orv::UIColor::lightGrayColor());
    labelCommentContent_->setText(text);
    // The text, the vertical line and their container all take this height, so the line runs
    // exactly beside the text.
    const double height = heightOfComment(comment);
    orv::Rect frame = labelCommentContent_->frame();
    frame.size.height = height;
    labelCommentContent_->setFrame(frame);
    frame = imgvSeperatorVertical_->frame();
    frame.size.height = height;
    imgvSeperatorVertical_->setFrame(frame);
    frame = viewComment_->frame();
    frame.size.height = height;
    viewComment_->setFrame(frame);
    // The name opens the text, so the forward search finds it there even if the comment repeats
    // it; an empty name colours nothing.
    if (colouredText()) colour(*labelCommentContent_, text, name, orv::UIColor::colorWithRGB(kOrange));
}

}  // namespace orv::places
