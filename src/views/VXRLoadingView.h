#pragma once
// Overlays that cover a view while its content loads, and the retry button that covers it
// when loading failed.
//
// VXRLoadingView is the overlay: the application's spinner on a transparent view, or the
// platform's white spinner on a dimmed view (a black 70-point box when the view is larger
// than 100 x 100, else the whole overlay black at alpha 0.4). The functions below are
// UIView(VXRLoadingView): any view holds at most one overlay and one retry button at a time,
// remembered with the view; each lives until it is taken down (or the view goes).
//
// The retry button says what failed, so that it does not pass for a spinner that stopped.
//
// VXRRefreshButton is a small tap-to-refresh button: the picture "default_img" over the text
// "点击刷新", exactly as wide as that text.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>

#include "views/Namespace.h"
#include "views/UIViewAdditions.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class VXRLoadingView : public orv::UIView {
    ORV_CLASS(VXRLoadingView, orv::UIView)
public:
    VXRLoadingView() : VXRLoadingView(orv::Rect{}, true) {}
    // initWithFrame:boolVXRStyle: YES the application's spinner, NO the platform's white one.
    VXRLoadingView(const orv::Rect& frame, bool vxrStyle);

    // The spinner (started).
    const std::shared_ptr<orv::UIView>& loadingView() const { return loadingView_; }
    void setLoadingView(std::shared_ptr<orv::UIView> view) { loadingView_ = std::move(view); }

    // Stops the spinner, then leaves the superview.
    void removeFromSuperview();

private:
    std::shared_ptr<orv::UIView> loadingView_;
};

// An overlay with the platform's spinner over the view's bounds (an earlier one goes first).
void addSubLoadingView(orv::UIView& view);
// The same with the application's spinner.
void addSubLoadingViewUseVXRStyle(orv::UIView& view);
// Takes the overlay down (nothing when there is none).
void removeSubLoadinView(orv::UIView& view);
// Keeps the block (replacing an earlier one) and puts up, once, a button as large as the view
// showing "re_load" with the words of the failure beside it, that runs the kept block when
// tapped; it stays until taken down. A later call gives the button its block and words.
void addSubErrorButtonWithBlock(orv::UIView& view, std::function<void()> block,
                                const std::string& failureText = kNetworkFailedTip);
void removeSubErrorButton(orv::UIView& view);
// What the view shows now (null when nothing).
std::shared_ptr<VXRLoadingView> loadingView(const orv::UIView& view);
std::shared_ptr<orv::UIButton> errReloadButton(const orv::UIView& view);

class VXRRefreshButton : public orv::UIButton {
    ORV_CLASS(VXRRefreshButton, orv::UIButton)
public:
    // init: the button sets its own frame.
    VXRRefreshButton() : VXRRefreshButton(orv::Rect{}) {}
    explicit VXRRefreshButton(const orv::Rect& frame);
    static std::shared_ptr<VXRRefreshButton> button();

    const std::shared_ptr<orv::UIImageView>& pictureView() const { return picture_; }
    const std::shared_ptr<orv::UILabel>& textView() const { return text_; }

private:
    std::shared_ptr<orv::UIImageView> picture_;
    std::shared_ptr<orv::UILabel> text_;
};

}  // namespace orv::views
