/*
 * Shows a fraction as a round ring with a percentage or a pause picture in its middle. The ring is
 * painted into an image, and finished images are kept in a small main-thread store that the rings
 * share. The percentage is two labels, digits and sign, measured together so that they sit centred
 * as one text. The pause control stacks these views, sets the number at once and hands the
 * fraction to the ring through the main queue. Setters of the ring and of the percentage skip
 * equal values, so a redraw follows a real change.
 */
#include "guides/lists/VXRProgressIndicators.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "views/UILabelAdditions.h"

namespace orv::guides {

namespace {
orv::Size textSize(const std::optional<std::string>& text, const orv::UIFont& font) {
    // Absent and empty text take no room, so the sign is then centred alone.
    if (!text || text->empty()) return {0, 0};
    return orv::TextLayout::sizeWithFont(*text, font);
}

std::shared_ptr<orv::UILabel> clearLabel() {
    auto label = std::make_shared<orv::UILabel>();
    return orv::views::makeClear(label);
}

// Everything a ring's picture depends on.
struct RingLook {
    orv::Size size;
    double scale, radius, lineWidth, progress;
    bool clockwise;
    orv::UIColor progressColor, trackColor;
    // The comparison covers each member, so whatever else comes to shape the picture must become a
    // member too; otherwise a ring could be given a picture drawn for another look.
    friend bool operator==(const RingLook&, const RingLook&) = default;
};

// The pictures of the looks drawn last, the latest at the back, shared by every ring: a row
// reused for a guide whose ring some row has shown already (every installed guide's full
// ring, the empty ring a reused row starts from) draws nothing. Bounded, as a download's
// ring passes through a hundred looks.
constexpr size_t kKeptRingPictures = 32;
// Made on first use and not destroyed at exit. No lock guards it, so redraw has to stay on the
// main thread.
std::vector<std::pair<RingLook, std::shared_ptr<orv::UIImage>>>& keptRingPictures() {
    static auto* kept = new std::vector<std::pair<RingLook, std::shared_ptr<orv::UIImage>>>();
    return *kept;
}
uint64_t gRingPicturesDrawn = 0;
}  // namespace

// ---- VXRPercentageLabelView --------------------------------------------------------------

VXRPercentageLabelView::VXRPercentageLabelView(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::clearColor());
    numberLabel_ = clearLabel();
    signLabel_ = clearLabel();
    signLabel_->setText(std::string("%"));
    addSubview(numberLabel_);
    addSubview(signLabel_);
    // The setters return early on values equal to the defaults, so the defaults reach the labels
    // through this call.
    redraw();
}

void VXRPercentageLabelView::setText(const std::optional<std::string>& text) {
    ORV_DCHECK_MAIN_THREAD();
    if (text == text_) return;
    text_ = text;
    redraw();
}

void VXRPercentageLabelView::setTextColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == textColor_) return;
    textColor_ = color;
    redraw();
}

void VXRPercentageLabelView::setPercentColor(const std::optional<orv::UIColor>& color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == percentColor_) return;
    percentColor_ = color;
    redraw();
}

void VXRPercentageLabelView::setTextFont(const orv::UIFont& font) {
    ORV_DCHECK_MAIN_THREAD();
    if (font == textFont_) return;
    textFont_ = font;
    redraw();
}

void VXRPercentageLabelView::setPercentFont(const std::optional<orv::UIFont>& font) {
    ORV_DCHECK_MAIN_THREAD();
    if (font == percentFont_) return;
    percentFont_ = font;
    redraw();
}

std::string VXRPercentageLabelView::textShown() const {
    ORV_DCHECK_MAIN_THREAD();
    return text_.value_or("") + "%";
}

orv::Point VXRPercentageLabelView::numberOrigin() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto number = textSize(text_, textFont_);
    const auto sign = textSize(std::string("%"), signFont());
    const auto& size = bounds().size;
    // Centres number and sign as a pair, then moves them 2 points right: in a width of 60, a
    // number of 20 and a sign of 10 start at 15 + 2 = 17. The height counts the number alone.
    return {(size.width - (number.width + sign.width)) * 0.5 + 2, (size.height - number.height) * 0.5};
}

orv::Point VXRPercentageLabelView::percentOrigin() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto origin = numberOrigin();
    const auto number = textSize(text_, textFont_);
    // Puts both texts on one baseline: with ascenders of 14 and 9 the sign's top lies 5 points
    // below the number's.
    return {origin.x + number.width, origin.y + textFont_.ascender() - signFont().ascender()};
}

void VXRPercentageLabelView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const auto number = textSize(text_, textFont_);
    const auto sign = textSize(std::string("%"), signFont());
    numberLabel_->setFrame(orv::Rect{numberOrigin(), number});
    signLabel_->setFrame(orv::Rect{percentOrigin(), sign});
}

void VXRPercentageLabelView::redraw() {
    ++redraws_;
    numberLabel_->setText(text_.value_or(""));
    numberLabel_->setFont(textFont_);
    numberLabel_->setTextColor(textColor_);
    signLabel_->setFont(signFont());
    // Without a colour of its own the sign follows the number's.
    signLabel_->setTextColor(percentColor_.value_or(textColor_));
    setNeedsLayout();
    // Laid out at once as well, so the frames fit the new text when the setter returns.
    layoutSubviews();
}

// ---- VXRProgressRingView -----------------------------------------------------------------

VXRProgressRingView::VXRProgressRingView(const orv::Rect& frame, double radius, double lineWidth)
    : orv::UIView(frame), radius_(radius), lineWidth_(lineWidth) {
    setBackgroundColor(orv::UIColor::clearColor());
    setUserInteractionEnabled(false);
    ringImage_ = std::make_shared<orv::UIImageView>(orv::Rect{{0, 0}, frame.size});
    ringImage_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    ringImage_->setUserInteractionEnabled(false);
    addSubview(ringImage_);
    redraw();
}

void VXRProgressRingView::setProgress(double progress) {
    ORV_DCHECK_MAIN_THREAD();
    // NaN and both infinities become 0 before the clamp; a NaN let through would differ from
    // itself and redraw on each call. 1.3 becomes 1.
    progress = std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    redraw();
}

void VXRProgressRingView::setProgressColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == progressColor_) return;
    progressColor_ = color;
    redraw();
}

void VXRProgressRingView::setTrackColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    if (color == trackColor_) return;
    trackColor_ = color;
    redraw();
}

void VXRProgressRingView::setClockwise(bool clockwise) {
    ORV_DCHECK_MAIN_THREAD();
    if (clockwise == clockwise_) return;
    clockwise_ = clockwise;
    redraw();
}

uint64_t VXRProgressRingView::picturesDrawn() {
    ORV_DCHECK_MAIN_THREAD();
    return gRingPicturesDrawn;
}

void VXRProgressRingView::redraw() {
    const orv::Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    const RingLook look{size,           orv::UIScreen::mainScreen().scale(), radius_, lineWidth_, progress_, clockwise_,
                        progressColor_, trackColor_};
    auto& kept = keptRingPictures();
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.first == look; });
    if (found != kept.end()) {
        // Moves the hit to the back and keeps the others in order: with A, B, C a hit on A gives
        // B, C, A. The front is thus the look unused for longest, the one dropped when the store
        // is full.
        std::rotate(found, found + 1, kept.end());
        ringImage_->setImage(kept.back().second);
        return;
    }
    orv::UIGraphicsImageContext context(size, false, look.scale);
    // Without a context the ring keeps the picture it had, and nothing is counted or stored.
    if (!context.isValid()) return;
    ++gRingPicturesDrawn;
    // The stroke is laid down as small squares along the circle, a quarter point apart:
    // the image contexts offer rectangles, not arcs.
    const orv::Point centre{size.width / 2, size.height / 2};
    // An angle in radians: a radius of 25 gives 0.01, about 629 squares for a full circle. The
    // radius must be positive, as a negative step would never reach the end.
    const double step = 0.25 / radius_;
    const double turn = clockwise_ ? 1 : -1;
    auto stroke = [&](double fraction, const orv::UIColor& color) {
        const double end = fraction * 2 * std::numbers::pi;
        for (double a = 0; a < end; a += step) {
            // Angle 0 is the top, since y grows downwards. A quarter of progress ends at the right
            // when clockwise and at the left otherwise.
            const double x = centre.x + turn * radius_ * std::sin(a), y = centre.y - radius_ * std::cos(a);
            context.fillRect(orv::Rect{{x - lineWidth_ / 2, y - lineWidth_ / 2}, {lineWidth_, lineWidth_}}, color);
        }
    };
    // The full track goes first so that the progress covers it. At progress 0 the second loop
    // paints no square.
    stroke(1, trackColor_);
    stroke(progress_, progressColor_);
    auto picture = context.image();
    // A missing image is not stored, so the next redraw of this look tries again. Dropping the
    // front before adding holds the store at its limit.
    if (picture) {
        if (kept.size() >= kKeptRingPictures) kept.erase(kept.begin());
        kept.emplace_back(look, picture);
    }
    ringImage_->setImage(std::move(picture));
}

// ---- VXRPauseProgressView ----------------------------------------------------------------

VXRPauseProgressView::VXRPauseProgressView(const orv::Rect& frame)
    : orv::UIControl(orv::Rect{frame.origin, {kSide, kSide}}) {
    // The caller's size is ignored; only the origin of its frame counts.
    const orv::Rect inside{{0, 0}, {kSide, kSide}};
    // The radius runs along the middle of the stroke, so the ring's outer edge just touches the
    // view's: for a side of 40 the radius is 18.5 and the width 3, and 18.5 + 1.5 = 20.
    ring_ = std::make_shared<VXRProgressRingView>(inside, kSide / 2 * (1 - 0.075), kSide * 0.075);
    ring_->setTrackColor(orv::UIColor::colorWithRGB(0xE5E5E5));
    ring_->setProgressColor(orv::UIColor::colorWithRGB(0xFA9F00));
    ring_->setClockwise(false);
    addSubview(ring_);
    pauseImage_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("icon_mine_pause"));
    pauseImage_->setCenter(orv::Point{kSide / 2, kSide / 2});
    pauseImage_->setHidden(true);
    addSubview(pauseImage_);
    percent_ = std::make_shared<VXRPercentageLabelView>(inside);
    percent_->setTextFont(orv::UIFont::systemFontOfSize(15));
    percent_->setPercentFont(orv::UIFont::systemFontOfSize(9));
    percent_->setTextColor(orv::UIColor::colorWithRGB(0xFA9F00));
    addSubview(percent_);
}

void VXRPauseProgressView::setProgress(float progress) {
    ORV_DCHECK_MAIN_THREAD();
    // A fraction that arrives during a pause is dropped, not saved for later.
    // setProgressWithAnimation has no such check and still changes the number and the ring.
    if (paused_) return;
    setProgressWithAnimation(progress, false);
}

bool VXRPauseProgressView::setProgressWithAnimation(float progress, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // In single precision: 0.29f * 100 is 29 (as a double product, 28.999...).
    const float percent = progress * 100.0f;
    // Cut, not rounded: 0.999 shows 99. The test comes before the cast because converting a float
    // outside the range of int is undefined; such values show 0.
    percent_->setText(std::to_string(std::isfinite(percent) && std::fabs(percent) < 1e9f ? static_cast<int>(percent) : 0));
    // Held weakly, so a block still waiting does not keep the ring alive and does nothing once it
    // is gone.
    std::weak_ptr<VXRProgressRingView> ring = ring_;
    orv::dispatchMain([ring, progress] {
        if (auto r = ring.lock()) r->setProgress(progress);
    });
    return true;
}

void VXRPauseProgressView::setPaused(bool paused) {
    ORV_DCHECK_MAIN_THREAD();
    // Picture and percentage swap places, while the ring stays visible with its last fraction.
    paused_ = paused;
    pauseImage_->setHidden(!paused);
    percent_->setHidden(paused);
}

double VXRPauseProgressView::progress() const {
    ORV_DCHECK_MAIN_THREAD();
    // Read from the ring, so it is clamped to 0..1 and stays at the earlier value until the block
    // posted by setProgressWithAnimation has run.
    return ring_->progress();
}

}  // namespace orv::guides
