/*
 * Lays out one comment from its item and runs the full-screen viewer for its photos. setItem fills
 * the subviews from top to bottom, each placed from the measured text height, and sizeThatFits
 * adds up the same distances, so a change to one needs the matching change in the other. A
 * thumbnail tap goes through imageClick, which opens the viewer and then tells the delegate.
 * imageWindow_ is the viewer's state: set on opening and cleared when the closing fade ends, it
 * keeps a second photo from opening meanwhile. Each animation pairs one
 * beginIgnoringInteractionEvents with one endIgnoringInteractionEvents in its completion.
 */
#include "places/VXRPOICommentView.h"

#include "platform/foundation/JsonValue.h"

#include "app/Utils_Time.h"
#include "places/PlaceViews.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIWindow.h"
#include "store/items/PoiItem.h"
#include "store/items/UserItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRLoadingView.h"

namespace orv::places {

namespace fr = orv::views;

namespace {

// Both the text's top edge and the fixed part of the height in sizeThatFits.
constexpr double kTextTop = 70;
constexpr double kThumbSide = 90;
// The space between text and thumbnails; with kThumbSide it makes the 18 + 90 = 108 points that
// photos add to the height.
constexpr double kThumbGap = 18;
// Used twice: as the note title's font size and as the height sizeThatFits reserves for its line.
constexpr double kNoteFont = 13;
constexpr const char* kThumbPlaceholder = "notes_cover180";

// A non-string entry becomes an empty string instead of being skipped, so later entries keep their
// index and the thumbnail and full-size lists still match slot by slot. A null or non-array value
// gives an empty list.
std::vector<std::string> texts(const std::shared_ptr<const orv::Json>& list) {
    std::vector<std::string> out;
    if (!list || !list->is_array()) return out;
    for (const auto& entry : *list) out.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
    return out;
}

}  // namespace

std::vector<std::string> VXRPOICommentView::thumbnailUrls(const store::PoiCommentItem& item) {
    return texts(item.images());
}

std::vector<std::string> VXRPOICommentView::originUrls(const store::PoiCommentItem& item) {
    return texts(item.images_origin());
}

std::string VXRPOICommentView::originUrlAt(const store::PoiCommentItem& item, uint64_t index) {
    // The two lists should run in parallel, but a reply may carry fewer full-size entries:
    // the thumbnail itself is the best picture left then.
    const auto origins = originUrls(item);
    // With thumbnails a, b, c and the single full-size entry A, slot 0 gives A and slot 1 gives b.
    // An empty entry counts as missing, which includes one that was not a string.
    if (index < origins.size() && !origins[index].empty()) return origins[index];
    const auto thumbs = thumbnailUrls(item);
    return index < thumbs.size() ? thumbs[index] : std::string();
}

std::string VXRPOICommentView::trimmedTime(const std::string& ctime) {
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"'; };
    // The second loop stops at begin, so a text made up wholly of trimmed characters ends with
    // begin == end and gives an empty string. Characters inside the text stay, such as the blank
    // in "a b".
    size_t begin = 0, end = ctime.size();
    while (begin < end && trimmed(ctime[begin])) ++begin;
    while (end > begin && trimmed(ctime[end - 1])) --end;
    return ctime.substr(begin, end - begin);
}

VXRPOICommentView::VXRPOICommentView(const orv::Rect& frame) : orv::UIView(frame) {
    const double W = frame.size.width;
    const double scale = orv::UIScreen::mainScreen().scale();

    // Built at device pixels and scaled down, so the round picture keeps full resolution.
    userHeadImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 30 * scale, 30 * scale));
    // At scale 2 the view is 60 x 60 and is drawn at half size, 30 x 30 points. The corner radius
    // is half the untransformed side, 30, which makes a circle.
    userHeadImageView_->setTransform(orv::AffineTransform::makeScale(1 / scale, 1 / scale));
    // Placed by its centre, which the transform leaves alone, whereas a frame is not dependable on
    // a transformed view. The picture covers x 24 to 54 and y 19 to 49, in line with the text's
    // left edge.
    userHeadImageView_->setCenter(orv::makePoint(39, 34));
    userHeadImageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    userHeadImageView_->layer()->setCornerRadius(30 * scale / 2);
    userHeadImageView_->setClipsToBounds(true);
    userHeadImageView_->setBackgroundColor(rgb(0xF3F3F3));
    addSubview(userHeadImageView_);

    userNameLabel_ = clearLabel("", 15, 0x333333);
    userNameLabel_->setFrame(orv::makeRect(64, 19, 250, 15));
    addSubview(userNameLabel_);

    rankView_ = std::make_shared<VXRRankView>(orv::makeRect(65, 38, 60, 11));
    addSubview(rankView_);

    dateLabel_ = clearLabel("", 12, 0xBCBCBC);
    dateLabel_->setFrame(orv::makeRect(200, 36, 98, 12));
    dateLabel_->setTextAlignment(orv::NSTextAlignment::Right);
    addSubview(dateLabel_);

    commentLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(24, kTextTop, textWidth(W), 0));
    fr::makeClear(commentLabel_);
    commentLabel_->setTextColor(orv::UIColor::colorWithIntRed(105, 105, 105, 255));
    commentLabel_->setFont(orv::UIFont::systemFontOfSize(14));
    // Zero means no line limit, which textHeight relies on to measure the whole text.
    commentLabel_->setNumberOfLines(0);
    addSubview(commentLabel_);

    // The slots are built once and setItem shows or hides them. The tag equals the position in
    // both imageButtons_ and imageViews_, which is how imageClick finds the picture for a button.
    for (int i = 0; i < kImageSlots; ++i) {
        auto button = std::make_shared<orv::UIButton>(orv::Rect{});
        button->setTag(i);
        button->setAccessibilityLabel("点评图片" + std::to_string(i + 1));
        auto image = std::make_shared<orv::UIImageView>(orv::Rect{});
        image->setImage(orv::UIImage::imageNamed(kThumbPlaceholder));
        image->setUserInteractionEnabled(false);
        button->addSubview(image);
        // A raw pointer, since a button whose handler held a shared_ptr to it would keep itself
        // alive.
        auto* raw = button.get();
        onTouchUpInside(button, this, [this, raw] { imageClick(*raw); });
        addSubview(button);
        imageButtons_.push_back(button);
        imageViews_.push_back(image);
    }

    // The empty frame keeps the button out of sight until setItem finds a note to name.
    noteNameButton_ = std::make_shared<orv::UIButton>(orv::Rect{});
    onTouchUpInside(noteNameButton_, this, [this] { noteNameClick(); });
    addSubview(noteNameButton_);
}

VXRPOICommentView::~VXRPOICommentView() {
    // The photo window is not a subview of this view, and a running animation's completion may
    // hold it too, so dropping the pointer alone might leave it on screen.
    if (imageWindow_) imageWindow_->setHidden(true);
}

// Takes the view's width, not the text's: 320 is measured as 320 - 46 = 274. The result depends on
// the text the label holds at that moment.
double VXRPOICommentView::textHeight(double width) const {
    return commentLabel_->sizeThatFits(orv::Size{textWidth(width), 0}).height;
}

void VXRPOICommentView::setItem(std::shared_ptr<store::PoiCommentItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = std::move(item);
    // A null item is stored but leaves the subviews as they are.
    if (!item_) return;
    const double W = bounds().size.width;
    // Clamped before the cast, because -1 turned into an unsigned value would be an enormous rank.
    rankView_->setRank(static_cast<uint64_t>(std::max(0, orv::intValue(item_->rank()))));

    // A time that cannot be read leaves the date label untouched.
    if (auto date = app::Utils_Time::getDateByString(trimmedTime(item_->ctime())))
        dateLabel_->setText(app::Utils_Time::convert2ShortTime(*date));

    commentLabel_->setText(item_->comment());
    // The text must be set first, as textHeight measures the label. The thumbnails and the note
    // line are then placed from this frame.
    commentLabel_->setFrame(orv::makeRect(24, kTextTop, textWidth(W), textHeight(W)));

    auto user = item_->user();
    userNameLabel_->setText(user ? user->name() : "");
    fitToText(*userNameLabel_);

    const std::string logo = user ? user->logo() : std::string();
    fr::setImageWithURL(*userHeadImageView_, logo,
                        orv::UIImage::imageNamed(user ? user->defaultLogo() : store::UserItem::defaultLogoForKey("")));

    const auto thumbs = thumbnailUrls(*item_);
    // A text 40 points high gives 70 + 40 + 18 = 128.
    const double thumbTop = fr::frameYAndHeight(commentLabel_) + kThumbGap;
    for (size_t i = 0; i < static_cast<size_t>(kImageSlots); ++i) {
        const auto& button = imageButtons_[i];
        const auto& image = imageViews_[i];
        if (i >= thumbs.size()) {
            button->setHidden(true);
            image->setHidden(true);
            // Cancelled so that a load still under way cannot fill a slot that has no picture.
            fr::cancelCurrentImageLoad(*image);
            image->setImage(nullptr);
            continue;
        }
        button->setHidden(false);
        image->setHidden(false);
        fr::setImageWithURL(*image, thumbs[i], orv::UIImage::imageNamed(kThumbPlaceholder));
        // The slots start at x 23, 115 and 207: 90 wide with 2 points between them.
        button->setFrame(orv::makeRect(23 + 92.0 * static_cast<double>(i), thumbTop, kThumbSide, kThumbSide));
        image->setFrame(button->bounds());
    }

    const std::string noteName = item_->travelnote_name();
    // A title without an id would have nothing to open, so the line needs both.
    if (!noteName.empty() && !item_->travelnote_id().empty()) {
        noteNameButton_->setTitle(noteName, orv::UIControlStateNormal);
        noteNameButton_->setTitleColor(rgb(0xF39C11), orv::UIControlStateNormal);
        fr::setFontSize(*noteNameButton_->titleLabel(), kNoteFont);
        noteNameButton_->setContentHorizontalAlignment(orv::UIControlContentHorizontalAlignment::Right);
        noteNameButton_->titleLabel()->setTextAlignment(orv::NSTextAlignment::Right);
        orv::Size size = noteNameButton_->titleLabel()->sizeThatFits(orv::Size{0, 0});
        // A title wider than the text column is cut to it: in a 320-point view a 300-point title
        // becomes 274 and starts at 320 - 23 - 274 = 23.
        size.width = std::min(size.width, textWidth(W));
        // With a text height of 40 the line starts at 121 without photos and at 128 + 90 + 6 = 224
        // with them.
        const double top = thumbs.empty() ? fr::frameYAndHeight(commentLabel_) + 11 : thumbTop + kThumbSide + 6;
        noteNameButton_->setFrame(orv::makeRect(W - 23 - size.width, top, size.width, size.height));
    }
}

orv::Size VXRPOICommentView::sizeThatFits(const orv::Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    // For a text height of 40 the total is 120; photos make it 228, and a note title after them
    // 247. The 10 is the space left at the bottom.
    double height = textHeight(size.width) + kTextTop + 10;
    if (item_) {
        if (!thumbnailUrls(*item_).empty()) height += kThumbGap + kThumbSide;
        // The note line counts on its title alone, shown or not.
        if (!item_->travelnote_name().empty()) height += (thumbnailUrls(*item_).empty() ? 11 : 6) + kNoteFont;
    }
    return orv::Size{bounds().size.width, height};
}

void VXRPOICommentView::imageClick(const orv::UIView& button) {
    ORV_DCHECK_MAIN_THREAD();
    // The tag is checked while still signed, since a negative one would turn into a huge index
    // after the cast.
    if (!item_ || button.tag() < 0 || button.tag() >= kImageSlots) return;
    const auto index = static_cast<uint64_t>(button.tag());
    const std::string origin = originUrlAt(*item_, index);
    const auto& imageView = imageViews_[index];
    // The view's own viewer comes first, then the outside delegate, which is told even when the
    // viewer ignores the call because a photo is already open.
    VXRPOICommentViewDidClickImageView(*this, imageView, origin, index);
    if (auto delegate = delegate_.lock()) delegate->VXRPOICommentViewDidClickImageView(*this, imageView, origin, index);
}

void VXRPOICommentView::VXRPOICommentViewDidClickImageView(VXRPOICommentView&,
                                                           const std::shared_ptr<orv::UIImageView>& imageView,
                                                           const std::string& originImage, uint64_t) {
    ORV_DCHECK_MAIN_THREAD();
    if (imageWindow_) return;  // one photo at a time
    auto window = std::make_shared<orv::UIWindow>(orv::UIScreen::mainScreen().bounds());
    window->setAccessibilityLabel("点评大图");
    // Stored before the animation starts, so the guard above holds from this point on. This is
    // also the reference that keeps the window alive while it is open.
    imageWindow_ = window;

    auto backdrop = std::make_shared<orv::UIView>(window->bounds());
    backdrop->setBackgroundColor(orv::UIColor::blackColor());
    backdrop->setAlpha(0);
    window->addSubview(backdrop);

    // Converting to a null view gives window coordinates, so the photo starts exactly over the
    // thumbnail and grows from there.
    auto photo = std::make_shared<orv::UIImageView>(imageView->convertRectToView(imageView->bounds(), nullptr));
    photo->setContentMode(orv::UIViewContentMode::ScaleAspectFit);
    photo->setClipsToBounds(true);
    window->addSubview(photo);
    // Added before the load begins; a completion that ran at once would otherwise find no spinner
    // to remove and leave one behind.
    fr::addSubLoadingViewUseVXRStyle(*window);

    std::weak_ptr<orv::UIWindow> weakWindow = window;
    // The thumbnail's picture stands in until the full-size one arrives. The completion ignores
    // its arguments, so the spinner goes on failure too, and its weak reference lets a closed
    // window be freed during a slow load.
    fr::setImageWithURL(*photo, originImage, imageView->image(),
                        [weakWindow](const std::shared_ptr<orv::UIImage>&, const orv::ErrorPtr&, orv::ImageCacheType) {
                            if (auto w = weakWindow.lock()) fr::removeSubLoadinView(*w);
                        });

    window->makeKeyAndVisible();
    auto application = orv::UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    std::weak_ptr<VXRPOICommentView> weakSelf =
        std::static_pointer_cast<VXRPOICommentView>(weak_from_this().lock());
    // The animations block may capture by reference because it runs before this call returns. The
    // completion runs later and so holds its own copies.
    orv::UIView::animateWithDuration(
        0.3, 0, 0,
        [&] {
            photo->setFrame(window->bounds());
            backdrop->setAlpha(1);
        },
        [weakSelf, window](bool) {
            // Touches come back whatever happened to the view meanwhile.
            orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
            auto self = weakSelf.lock();
            // The view may have gone or dropped this window during the 0.3 s; there is then
            // nothing to close.
            if (!self || self->imageWindow_ != window) return;
            // The closing button arrives only once the photo is fully open, so a tap cannot start
            // the fade during the opening.
            auto closer = std::make_shared<orv::UIButton>(window->bounds());
            closer->setAccessibilityLabel("关闭大图");
            // The view owns the window and the window owns this button, so a strong reference here
            // would close a cycle.
            onTouchUpInside(closer, window.get(), [weakSelf] {
                if (auto s = weakSelf.lock()) s->originimageClick();
            });
            window->addSubview(closer);
        });
}

void VXRPOICommentView::originimageClick() {
    ORV_DCHECK_MAIN_THREAD();
    auto window = imageWindow_;
    if (!window) return;
    orv::UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    std::weak_ptr<VXRPOICommentView> weakSelf =
        std::static_pointer_cast<VXRPOICommentView>(weak_from_this().lock());
    // The completion's copy keeps the window alive to the end of the fade, even if the view is
    // destroyed before then.
    orv::UIView::animateWithDuration(
        0.2, 0, 0, [&] { window->setAlpha(0); },
        [weakSelf, window](bool) {
            window->setHidden(true);
            // Cleared after the fade, not at the tap, so no new photo can open over one still
            // closing. The comparison spares a different window stored meanwhile.
            if (auto self = weakSelf.lock(); self && self->imageWindow_ == window) self->imageWindow_ = nullptr;
            orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
        });
}

void VXRPOICommentView::noteNameClick() {
    ORV_DCHECK_MAIN_THREAD();
    // The group sets this block to pass the note's id on; without one a tap does nothing.
    if (onClickNoteName_) onClickNoteName_();
}

}  // namespace orv::places
