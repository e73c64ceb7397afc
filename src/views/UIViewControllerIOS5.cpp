/*
 * Works out how far the bars around a controller cover its view, passes the controller's status
 * bar wishes to the application, and insets the scroll views that reach under the bars. The
 * install function bundles these operations and hands them to the UI layer: appearance leads to
 * the status bar update, layout to the inset walk. The walk asks both guides first, gathers the
 * child controllers' views to skip, then recurses from the root view. No state is kept here
 * between calls.
 */
#include "views/UIViewControllerIOS5.h"

#include <set>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"
#include "views/UIViewSetFrame.h"

namespace orv::views {

namespace {

// The views of the controller's children and everything below them.
void collectChildViews(const orv::UIViewController& controller, std::set<const orv::UIView*>& out) {
    // Only the direct children's own views go in; adjust returns on meeting one before it
    // recurses, and that is what spares everything below it. A child whose view is not loaded adds
    // nothing.
    for (const auto& child : controller.childViewControllers())
        if (const auto& view = child->viewIfLoaded()) out.insert(view.get());
}

void adjust(orv::UIView& view, orv::UIView& root, double top, double bottom, const std::set<const orv::UIView*>& excluded) {
    if (excluded.count(&view)) return;
    if (auto* scroll = dynamic_cast<orv::UIScrollView*>(&view)) {
        const orv::Rect b = scroll->bounds();
        // The bounds origin of a scroll view is its content offset, so converting it gives the
        // visible top edge in root coordinates however far the content is scrolled.
        const double topY = scroll->convertPointToView(b.origin, &root).y;
        const double bottomY = scroll->convertPointToView(orv::Point{b.origin.x, b.origin.y + b.size.height}, &root).y;
        const double line = root.bounds().size.height - bottom;
        // With top 64, bottom 49 and a root 480 high, the line lies at 431; a scroll view filling
        // the root gets 64 above and 480 - 431 = 49 below. One that spans 100 to 400 gets 0 for
        // both.
        const double topInset = topY < top ? top - topY : 0;
        const double bottomInset = bottomY > line ? bottomY - line : 0;
        // When neither edge is covered nothing is written and the insets stay as they are; when
        // one is, all four values are replaced, left and right by 0.
        if (topInset > 0 || bottomInset > 0) {
            scroll->setContentInset(orv::EdgeInsets{topInset, 0, bottomInset, 0});
            scroll->setScrollIndicatorInsets(orv::EdgeInsets{topInset, 0, bottomInset, 0});
            // b was read before the insets changed, so this tests the old offset. After a move by
            // 64 the offset is -64 rather than 0, and the next layout does not move it again.
            if (b.origin.y == 0) scroll->setContentOffset(orv::Point{b.origin.x, -topInset});
        }
    }
    // A copy: moving a scroll view's content lays it out, which may change its subviews.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) adjust(*sub, root, top, bottom, excluded);
}

}  // namespace

std::shared_ptr<UIViewController_IOS7_UILayoutSupport> ios5TopLayoutGuide(const orv::UIViewController& controller) {
    auto nav = controller.navigationController();
    float length = 0;
    // The navigation controller itself gets 0, as its bar does not cover it from outside. A bar at
    // y 20 with height 44 gives 64.
    if (nav && nav.get() != &controller && !nav->isNavigationBarHidden())
        length = static_cast<float>(frameYAndHeight(nav->navigationBar()));
    return std::make_shared<UIViewController_IOS7_UILayoutSupport>(length);
}

std::shared_ptr<UIViewController_IOS7_UILayoutSupport> ios5BottomLayoutGuide(const orv::UIViewController& controller) {
    // Only an alpha of exactly 0 counts: a bar 49 high gives 49 at alpha 0, but 0 at alpha 0.5.
    auto tab = controller.tabBarController();
    float length = 0;
    // A visible bar of an old system keeps the content above it by itself.
    if (tab && tab.get() != &controller && tab->tabBar()->alpha() == 0)
        length = static_cast<float>(frameHeight(tab->tabBar()));
    return std::make_shared<UIViewController_IOS7_UILayoutSupport>(length);
}

void ios5SetNeedsStatusBarAppearanceUpdate(orv::UIViewController& controller) {
    const bool wereEnabled = orv::UIView::areAnimationsEnabled();
    orv::UIView::setAnimationsEnabled(false);
    const auto& app = orv::UIApplication::sharedApplication();
    const auto animation = controller.preferredStatusBarUpdateAnimation() == 0 ? orv::UIStatusBarAnimation::None
                                                                                 : orv::UIStatusBarAnimation::Fade;
    app->setStatusBarHidden(controller.prefersStatusBarHidden(), animation);
    app->setStatusBarStyle(static_cast<orv::UIStatusBarStyle>(controller.preferredStatusBarStyle()), true);
    // Restores the state found on entry instead of switching animations on, so a caller that had
    // them off keeps them off. An early return added above would have to do this too.
    orv::UIView::setAnimationsEnabled(wereEnabled);
}

void ios5AdjustScrollViewInsets(orv::UIViewController& controller) {
    if (!controller.automaticallyAdjustsScrollViewInsets()) return;
    const auto& root = controller.viewIfLoaded();
    if (!root) return;
    const double top = ios5TopLayoutGuide(controller)->length();
    const double bottom = ios5BottomLayoutGuide(controller)->length();
    if (top == 0 && bottom == 0) return;
    std::set<const orv::UIView*> excluded;
    collectChildViews(controller, excluded);
    adjust(*root, *root, top, bottom, excluded);
}

bool installIOS5LayoutBackport() {
    if (orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0")) return false;
    orv::UIViewControllerBackport operations;
    operations.topLayoutGuide = [](const orv::UIViewController& c) {
        // Only the number is passed on; the guide object goes when the lambda returns, so the
        // answer is a snapshot of the bar at that moment.
        return orv::UILayoutSupport{ios5TopLayoutGuide(c)->length()};
    };
    operations.bottomLayoutGuide = [](const orv::UIViewController& c) {
        return orv::UILayoutSupport{ios5BottomLayoutGuide(c)->length()};
    };
    operations.setNeedsStatusBarAppearanceUpdate = &ios5SetNeedsStatusBarAppearanceUpdate;
    operations.viewWillAppear = [](orv::UIViewController& c, bool) { c.setNeedsStatusBarAppearanceUpdate(); };
    operations.viewDidLayoutSubviews = &ios5AdjustScrollViewInsets;
    orv::UIViewController::installBackport(std::move(operations));
    return true;
}

}  // namespace orv::views
