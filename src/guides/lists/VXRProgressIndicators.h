#pragma once
// How far a guide download has come:
//   VXRPercentageLabelView  a number with a smaller "%" after it, the pair centred 2 points
//                           right of the middle and sharing one baseline;
//   VXRProgressRingView     a ring over a faint full track, filled from the top, clockwise
//                           unless told otherwise;
//   VXRPauseProgressView    a 40-point ring filled counter-clockwise with the number, or a
//                           pause sign while paused.
// The row of a guide formats its percentage with rounding ("%.0f": 0.999 shows "100"), the
// pause control truncates ("%d": 0.999 shows "99"), so that it never claims a finished
// download early. The control takes its fraction as a single-precision number and multiplies
// it in single precision, so 0.29 shows "29" (in double precision 0.29 × 100 is just below 29).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

namespace orv {
class UIImageView;
class UILabel;
}  // namespace orv

namespace orv::guides {

class VXRPercentageLabelView : public orv::UIView {
    ORV_CLASS(VXRPercentageLabelView, orv::UIView)
public:
    VXRPercentageLabelView() : VXRPercentageLabelView(orv::Rect{}) {}
    explicit VXRPercentageLabelView(const orv::Rect& frame);

    // Each setter redraws only for a value other than the current one.
    void setText(const std::optional<std::string>& text);
    void setTextColor(const orv::UIColor& color);
    void setPercentColor(const std::optional<orv::UIColor>& color);
    void setTextFont(const orv::UIFont& font);
    void setPercentFont(const std::optional<orv::UIFont>& font);

    const std::optional<std::string>& text() const { return text_; }
    const orv::UIColor& textColor() const { return textColor_; }
    std::string textShown() const override;
    // Where the number and the sign are drawn (view space).
    orv::Point numberOrigin() const;
    orv::Point percentOrigin() const;
    int redrawCount() const { return redraws_; }

    void layoutSubviews() override;

private:
    void redraw();
    orv::UIFont signFont() const { return percentFont_.value_or(textFont_); }

    std::optional<std::string> text_;
    orv::UIColor textColor_ = orv::UIColor::blackColor();
    std::optional<orv::UIColor> percentColor_;
    orv::UIFont textFont_ = orv::UIFont::systemFontOfSize(12);
    std::optional<orv::UIFont> percentFont_;
    std::shared_ptr<orv::UILabel> numberLabel_, signLabel_;
    int redraws_ = 0;
};

// The ring is a picture of its fraction and colours, drawn when a change brings a look that no
// ring has drawn lately: the pictures of the latest looks are shared by every ring.
class VXRProgressRingView : public orv::UIView {
    ORV_CLASS(VXRProgressRingView, orv::UIView)
public:
    VXRProgressRingView() : VXRProgressRingView(orv::Rect{}, 19, 2) {}
    VXRProgressRingView(const orv::Rect& frame, double radius, double lineWidth);

    double progress() const { return progress_; }
    // Clamped to 0..1.
    void setProgress(double progress);
    const orv::UIColor& progressColor() const { return progressColor_; }
    void setProgressColor(const orv::UIColor& color);
    void setTrackColor(const orv::UIColor& color);
    bool clockwise() const { return clockwise_; }
    void setClockwise(bool clockwise);
    const std::shared_ptr<orv::UIImageView>& ringImageView() const { return ringImage_; }
    // The ring pictures drawn in this process, by every ring (tests).
    static uint64_t picturesDrawn();

private:
    void redraw();

    double radius_, lineWidth_;
    double progress_ = 0;
    bool clockwise_ = true;
    orv::UIColor progressColor_ = orv::UIColor::colorWithRGB(0xF39C11);
    orv::UIColor trackColor_ = orv::UIColor::colorWithRGB(0xA4A4A4, 0.4);
    std::shared_ptr<orv::UIImageView> ringImage_;
};

class VXRPauseProgressView : public orv::UIControl {
    ORV_CLASS(VXRPauseProgressView, orv::UIControl)
public:
    static constexpr double kSide = 40;
    VXRPauseProgressView() : VXRPauseProgressView(orv::Rect{}) {}
    // Keeps the origin; always 40 by 40.
    explicit VXRPauseProgressView(const orv::Rect& frame);

    // Ignored while paused.
    void setProgress(float progress);
    // The text at once (truncated percent), the ring one turn of the main queue later.
    bool setProgressWithAnimation(float progress, bool animated);
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    double progress() const;

    const std::shared_ptr<VXRProgressRingView>& circularProgressView() const { return ring_; }
    const std::shared_ptr<VXRPercentageLabelView>& percentageView() const { return percent_; }
    const std::shared_ptr<orv::UIImageView>& pauseImageView() const { return pauseImage_; }

private:
    bool paused_ = false;
    std::shared_ptr<VXRProgressRingView> ring_;
    std::shared_ptr<orv::UIImageView> pauseImage_;
    std::shared_ptr<VXRPercentageLabelView> percent_;
};

}  // namespace orv::guides
