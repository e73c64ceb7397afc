/*
 * Shows the shared edit menu as a transparent view over the target's window, holding a bubble of
 * buttons and an arrow. setMenuVisible takes down the old menu, keeps the items that some
 * responder of the target's chain can perform, and builds and places a new view. A tap on a button
 * reaches performItem, which hides the menu before it sends the action; a touch elsewhere is
 * noticed in the view's hitTest. The target rectangle and the items must be set before the menu is
 * shown, since a menu already showing does not follow them.
 */
#include "platform/ui/UIMenuController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

constexpr double kMenuTitleSize = 14;
constexpr double kMenuCornerRadius = 8;
// The gap left at the window's top for the status bar.
constexpr double kMenuStatusBarHeight = 20;

}  // namespace

// Covers the whole window without drawing: a touch on the bubble goes to its buttons, any
// other touch hides the menu and passes on to the views below.
class UIMenuController::MenuView : public UIView {
public:
    explicit MenuView(const Rect& frame) : UIView(frame) {
        // A 12 point square turned by 45 degrees and centred on the bubble's edge, so that half of
        // it sticks out: its tip reaches about 8.5 points beyond the bubble, within the gap of 10
        // left to the target.
        arrow = std::make_shared<UIView>(makeRect(0, 0, kArrowSize * 1.5, kArrowSize * 1.5));
        arrow->setBackgroundColor(UIColor::blackColor());
        arrow->setTransform(AffineTransform::makeRotation(M_PI / 4));
        arrow->setUserInteractionEnabled(false);
        addSubview(arrow);
        bubble = std::make_shared<UIView>();
        bubble->setBackgroundColor(UIColor::blackColor());
        bubble->layer()->setCornerRadius(kMenuCornerRadius);
        bubble->setAccessibilityLabel("编辑菜单");
        addSubview(bubble);
    }

    // A hit on this view itself means that the touch missed the bubble. Returning null lets the
    // search go on to the views below, so the same touch both closes the menu and does its usual
    // work.
    std::shared_ptr<UIView> hitTest(const Point& point) override {
        if (isHidden()) return nullptr;
        auto hit = UIView::hitTest(point);
        if (hit && hit.get() != this) return hit;
        // Hidden after this touch has found its view.
        RunLoop::main().post([] { UIMenuController::sharedMenuController()->setMenuVisible(false); });
        return nullptr;
    }

    std::shared_ptr<UIView> bubble, arrow;
    std::vector<std::shared_ptr<UIButton>> buttons;
};

const std::shared_ptr<UIMenuController>& UIMenuController::sharedMenuController() {
    static const std::shared_ptr<UIMenuController> shared = std::make_shared<UIMenuController>();
    return shared;
}

UIMenuController::~UIMenuController() = default;

void UIMenuController::setMenuItems(std::vector<std::shared_ptr<UIMenuItem>> items) {
    ORV_DCHECK_MAIN_THREAD();
    menuItems_ = std::move(items);
}

void UIMenuController::setTargetRect(const Rect& rect, const std::shared_ptr<UIView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    targetRect_ = rect;
    targetView_ = view;
}

// The nearest responder wins, starting with the target view itself. The view is held weakly: once
// it is gone nothing can perform an action, and the menu will not show.
std::shared_ptr<UIResponder> UIMenuController::responderFor(const std::string& action) const {
    auto target = targetView_.lock();
    for (std::shared_ptr<UIResponder> r = target; r; r = r->nextResponder())
        if (r->canPerformAction(action, sharedMenuController())) return r;
    return nullptr;
}

// Posts nothing itself, so that a caller can first decide whether the menu comes back. Does no
// harm when no menu shows.
void UIMenuController::hide() {
    visible_ = false;
    if (menuView_) menuView_->removeFromSuperview();
    menuView_.reset();
}

void UIMenuController::tellHidden(bool wasVisible) {
    if (wasVisible && !visible_) NotificationCenter::defaultCenter().post(UIMenuControllerDidHideMenuNotification);
}

void UIMenuController::setMenuVisible(bool visible, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // Read before hide() clears it. The exits below that show no menu pass it to tellHidden;
    // showing again over a visible menu posts nothing.
    const bool wasVisible = visible_;
    hide();
    if (!visible) return tellHidden(wasVisible);
    auto target = targetView_.lock();
    auto window = target ? target->window() : nullptr;
    if (!window) return tellHidden(wasVisible);
    std::vector<std::shared_ptr<UIMenuItem>> shown;
    for (const auto& item : menuItems_)
        if (item && responderFor(item->action())) shown.push_back(item);
    if (shown.empty()) return tellHidden(wasVisible);

    const Rect area = window->bounds();
    auto menu = std::make_shared<MenuView>(area);
    const UIFont font = UIFont::systemFontOfSize(kMenuTitleSize);
    double x = 0;
    // The controller owns the menu view, which owns the buttons and their handlers; a strong
    // pointer in a handler would close that circle.
    std::weak_ptr<UIMenuController> weak = sharedMenuController();
    for (size_t i = 0; i < shown.size(); ++i) {
        // Rounded up so that the title is not cut: a title measuring 27.3 points gives 28 + 2 * 12
        // = 52.
        const double width = std::ceil(TextLayout::measure(shown[i]->title(), font, 0).size.width) + 2 * kItemPadding;
        if (i > 0) {
            auto line = std::make_shared<UIView>(makeRect(x, 8, 0.5, kItemHeight - 16));
            line->setBackgroundColor(UIColor::colorWithWhite(1, 0.35));
            menu->bubble->addSubview(line);
        }
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(makeRect(x, 0, width, kItemHeight));
        button->setTitle(shown[i]->title(), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
        button->titleLabel()->setFont(font);
        button->setAccessibilityLabel(shown[i]->title());
        std::weak_ptr<UIMenuItem> weakItem = shown[i];
        button->addTarget(WeakReference(button), [weak, weakItem](const auto&, auto) {
            auto self = weak.lock();
            auto item = weakItem.lock();
            if (self && item) self->performItem(item);
        }, UIControlEventTouchUpInside);
        menu->bubble->addSubview(button);
        menu->buttons.push_back(button);
        x += width;
    }

    // Above the target when it fits below the status bar, else below it; within the window.
    const Rect t = target->convertRectToView(targetRect_, window.get());
    // In a window 320 wide the bubble gets at most 308. This cap also keeps the upper bound for
    // `left` from falling below the lower one, which std::clamp requires.
    const double width = std::min(x, area.size.width - 2 * kScreenMargin);
    // The arrow stays off the rounded corners: in a window 320 wide, between 14 and 306. For a
    // target from 0 to 40 and a bubble 100 wide, midX is 20 and left is clamped from -30 to 6, so
    // the arrow still points at the target's middle.
    const double midX = std::clamp(t.origin.x + t.size.width / 2, kScreenMargin + kMenuCornerRadius,
                                   area.size.width - kScreenMargin - kMenuCornerRadius);
    const double left = std::clamp(midX - width / 2, kScreenMargin, area.size.width - kScreenMargin - width);
    const double gap = kArrowSize + 2;
    // A target at y 100 gives 100 - 10 - 36 = 54, which is above it. At y 60 the result is 14,
    // under the status bar's 20, so the menu goes below the target.
    double top = t.origin.y - gap - kItemHeight;
    bool above = top >= kMenuStatusBarHeight;
    if (!above) {
        top = t.origin.y + t.size.height + gap;
        // A target taller than the window: the menu sits in the window's middle, pointing up.
        if (top + kItemHeight > area.size.height - kScreenMargin) top = (area.size.height - kItemHeight) / 2;
    }
    menu->bubble->setFrame(makeRect(left, top, width, kItemHeight));
    menu->arrow->setCenter(makePoint(midX, above ? top + kItemHeight : top));

    window->addSubview(menu);
    menuView_ = menu;
    visible_ = true;
}

Rect UIMenuController::menuFrame() const {
    ORV_DCHECK_MAIN_THREAD();
    return menuView_ ? menuView_->bubble->frame() : Rect{};
}

std::vector<std::shared_ptr<UIButton>> UIMenuController::itemButtons() const {
    ORV_DCHECK_MAIN_THREAD();
    return menuView_ ? menuView_->buttons : std::vector<std::shared_ptr<UIButton>>{};
}

void UIMenuController::performItem(const std::shared_ptr<UIMenuItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!visible_ || !item) return;
    // Looked up before the menu goes, because an observer of the hide notification may set another
    // target. The action comes last, so it can show the menu again; when no responder is found the
    // menu still hides.
    auto responder = responderFor(item->action());
    hide();
    tellHidden(true);
    if (responder) responder->performAction(item->action(), sharedMenuController());
}

}  // namespace orv
