#pragma once
// Internal to the UI library: what alerts and action sheets share. Their buttons, the one
// window (alert level) that shows them while any is up, and the dismissal on the run loop.
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/RunLoop.h"

namespace orv {

class UIView;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;

namespace detail {

// The width of a hairline: one pixel at the screen's scale of 2.
inline constexpr double kPanelHairline = 0.5;

// How long an animated alert or sheet takes to go.
inline constexpr double kPanelDismissDuration = 0.2;

// Hairlines part the buttons (and the labels from them); a pressed button of any panel shows
// the same tint (UIAlertButton::pressedColor).
class AlertPanelCore {
public:
    ~AlertPanelCore();
    std::vector<std::string> titles;
    std::vector<std::shared_ptr<UIButton>> buttons;
    // A picture per button (an action sheet's buttons with pictures are laid out as a grid).
    std::vector<std::shared_ptr<UIImageView>> pictures;
    std::shared_ptr<UILabel> titleLabel, messageLabel;
    // The hairlines and bands laid over the panel, made as the layout needs them.
    std::vector<std::shared_ptr<UIView>> separators;
    bool visible = false;
    RunLoop::TimerId dismissTimer = 0;
    // The button set apart (-1: none) and the row that holds it, above the title.
    int64_t apartIndex = -1;
    std::shared_ptr<UIView> apartRow;
    // How far the laid-out panel stands from the middle of the screen (down > 0): a panel with a
    // button set apart grows upwards, its other buttons where they would be without it.
    double centreShift = 0;

    // `apart`: the button stands apart from the others (the first such; later ones join them).
    int64_t addButton(UIView& panel, const std::string& title, std::function<void(int64_t)> tapped, bool apart = false);
    std::string titleAt(int64_t index) const;
    // Lays the labels and buttons out in a column `width` wide; answers the height, which
    // stays within the screen (less a margin): long texts are cut to whole lines to fit. A
    // button set apart gets a row above the title, and moves none of the others (centreShift).
    double layout(UIView& panel, double width, bool sideBySide);
    // An action sheet: the title, the buttons (in rows, or a grid of four across when they
    // have pictures), then the cancel button apart below a band; answers the height.
    double layoutSheet(UIView& panel, double width, int64_t cancelIndex);
    void setPicture(UIView& panel, int64_t index, std::shared_ptr<UIImage> image);
    // Puts the panel into the alert window (made and shown on first use), centred (less the
    // shift of its layout) or along the bottom; takes it out and hides the window once no
    // panel is left.
    void showPanel(const std::shared_ptr<UIView>& panel, bool atBottom) const;
private:
    struct Body {
        double bottom;
        size_t lines;  // separators placed
    };
    // The labels and the buttons but the one set apart, from `top` down, cut to fit
    // `maxHeight`; the separators from the first on.
    Body layoutBody(UIView& panel, double width, bool sideBySide, double maxHeight, double top);
    // The n-th separator (made and put over the panel when new), framed; the rest are hidden.
    void placeSeparator(UIView& panel, size_t n, const Rect& frame, bool band = false);
    void hideSeparatorsFrom(size_t n);
public:
    static void removePanel(const std::shared_ptr<UIView>& panel);
    // The panels that show, oldest first.
    static std::vector<std::shared_ptr<UIView>> shownPanels();
    // Shows the panel: `will`, into the window, `did`. Nothing when it shows already.
    void present(const std::shared_ptr<UIView>& panel, bool atBottom, const std::function<void()>& will,
                 const std::function<void()>& did);
    // Takes the panel down: `will` at once, then out of the window and `did`, after the
    // dismissal time when animated. Nothing when it does not show.
    void dismiss(const std::shared_ptr<UIView>& panel, bool animated, const std::function<void()>& will,
                 std::function<void()> did);

    // The shown panels of one class that have not begun to go, oldest first.
    template <class T>
    static std::vector<std::shared_ptr<T>> visiblePanels() {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& p : shownPanels())
            if (auto t = std::dynamic_pointer_cast<T>(p); t && t->isVisible()) out.push_back(t);
        return out;
    }
};

}  // namespace detail
}  // namespace orv
