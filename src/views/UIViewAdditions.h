#pragma once
// Small additions to views that the screens of every layer use: the transient tip
// (UIView(ShowTip)), autoresizing from flags (UIView(InitWithMargin)), a printed view tree
// (UIView(DebugSubViews)), crisp rounded corners (UIView(cornerRadius)), views from layout
// files (UIView(XIB)) and a scroll view's velocity (UIScrollView(velocity)).
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "views/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

namespace orv::views {

// ---- UIView(ShowTip) ------------------------------------------------------------------------
// A white centred label on black at alpha 0.6 (corner radius 5), centred on `center`: sized to
// `size` when `trueSize`, else to its text within 300 points plus `size`; after `seconds` it
// fades out over 0.5 s and goes. Answers the label.
std::shared_ptr<orv::UILabel> showTip(orv::UIView& view, const std::string& text, const orv::Size& size,
                                      bool trueSize, double seconds, double fontSize, const orv::Point& center);
// 8 points round the text, 1.5 s, font 16, in the middle of the view.
std::shared_ptr<orv::UILabel> showTip(orv::UIView& view, const std::string& text);
// The tips of a favourite the service would not remove (item pages and favourite lists) or
// would not add (item pages).
inline constexpr const char* kRemoveFavoriteFailedTip = "取消收藏失败";
inline constexpr const char* kAddFavoriteFailedTip = "收藏失败";
// The tip of a request that failed for the network (lists, searches, a destination's pages).
inline constexpr const char* kNetworkFailedTip = "失败了,网络不给力啊!";
// What a screen says of a failed request or change, the one place that turns an error into
// words: the words of a refused session (sign in again) for a session the service refused,
// else the screen's own words for the failure (`words`; kNetworkFailedTip unless the screen
// names other), followed by the disk's words when a write the disk refused is the cause
// ("收藏失败：存储空间不足"; the disk's words alone in place of the network's).
std::string failureTipOf(const orv::ErrorPtr& error, std::string_view words = kNetworkFailedTip);

// ---- UIView(InitWithMargin) -----------------------------------------------------------------
// The autoresizing mask of the six flags: flexible left, top, right and bottom margin, width
// and height.
void setMargin(orv::UIView& view, bool left, bool top, bool right, bool bottom, bool width, bool height);
// A new view of class T with the frame and the flags' mask.
template <class T = orv::UIView>
std::shared_ptr<T> initWithFrame(const orv::Rect& frame, bool left, bool top, bool right, bool bottom, bool width,
                                 bool height) {
    auto view = std::make_shared<T>(frame);
    setMargin(*view, left, top, right, bottom, width, height);
    return view;
}

// UIView(InitWithMargin) initWithFrameX:Y:W:H: and its variant with the six flags.
template <class T = orv::UIView>
std::shared_ptr<T> initWithFrameX(double x, double y, double width, double height) {
    return std::make_shared<T>(orv::makeRect(x, y, width, height));
}
template <class T = orv::UIView>
std::shared_ptr<T> initWithFrameX(double x, double y, double width, double height, bool left, bool top, bool right,
                                  bool bottom, bool flexibleWidth, bool flexibleHeight) {
    return initWithFrame<T>(orv::makeRect(x, y, width, height), left, top, right, bottom, flexibleWidth,
                            flexibleHeight);
}

// ---- UIFont(DefaultFont), UILabel/UITextField/UIButton(DefaultFont) ------------------------
// The application's face (kDefaultFontName) answers for the interface font in both weights
// from here on; installed once at start, before any view is made.
void installDefaultFont();
// What loading from a layout file does: every label and text field in the view (the view
// itself included) and every button's title takes the interface font at its own size, so
// that designed sizes show the application's face. instanceWithNibName applies it.
void applyDefaultFont(orv::UIView& view);

// ---- UIView(DebugSubViews) ------------------------------------------------------------------
// Logs the view (four blanks per level) and, one level deeper, its subviews.
void print(const orv::UIView& view, int depth);
void printSubViews(const orv::UIView& view);

// ---- UIView(cornerRadius) -------------------------------------------------------------------
// Draws the view at the screen's scale and shows it scaled back, so that its rounded corners
// are crisp: the frame grows by the scale, a 1/scale transform keeps its size on screen, the
// layer's radius is scale x radius, and the view clips.
void setCornerRadius(orv::UIView& view, double radius);
// The radius given (0 when none).
double cornerRadius(const orv::UIView& view);

// ---- UIView(XIB) ----------------------------------------------------------------------------
// Layout files: a nib name stands for a function that builds its top-level objects for an
// owner. Screens register their nibs once; loaded views get the default font (applyDefaultFont).
using NibBuilder = std::function<std::vector<std::shared_ptr<orv::Object>>(const std::shared_ptr<orv::Object>& owner)>;
void registerNib(const std::string& name, NibBuilder builder);
// The first top-level object of the nib that is a `className` (or a subclass); null for an
// unknown nib or when it holds none.
std::shared_ptr<orv::UIView> instanceWithNibName(const std::string& className, const std::string& nibName,
                                                 const std::shared_ptr<orv::Object>& owner);
template <class T>
std::shared_ptr<T> instanceWithNibName(const std::string& nibName, const std::shared_ptr<orv::Object>& owner) {
    return std::dynamic_pointer_cast<T>(instanceWithNibName(T::staticClassName(), nibName, owner));
}

// ---- UIScrollView(velocity) -----------------------------------------------------------------
// Points per millisecond, as the scroll view moves now (0 at rest).
double velocityX(const orv::UIScrollView& scrollView);
double velocityY(const orv::UIScrollView& scrollView);
orv::Point velocity(const orv::UIScrollView& scrollView);

}  // namespace orv::views
