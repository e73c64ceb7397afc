/*
 * Wires a screen into its navigation controller and the usage statistics through the appearance
 * callbacks. Loading the view installs the back swipe, will-appear restyles the navigation bar,
 * and did-appear and did-disappear bracket the page view under one page name. The same page name
 * and the stored previous trigger go into each new click trigger, which is how touches link into a
 * chain. Title and subtitle are stored separately and meet in updateTitles, which both setters
 * call.
 */
#include "app/VXRBaseViewController.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "sdk/click/KSVClick.h"
#include "views/VXRTitleView.h"

namespace orv::app {

VXRBaseViewController::VXRBaseViewController() {
    // Only the starting value: viewWillAppear reads the flag at each appearance, so a subclass can
    // change it after this constructor has run.
    setHiddenNavigationBar(*this, false);
    setWantsFullScreenLayout(true);
}

VXRBaseViewController::~VXRBaseViewController() = default;

void VXRBaseViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewDidLoad();
    view()->setBackgroundColor(orv::UIColor::whiteColor());
    // shared_from_this needs a shared_ptr that already owns the screen, so the view must not be
    // loaded from a constructor.
    auto self = std::static_pointer_cast<VXRBaseViewController>(shared_from_this());
    swipeToPopRecognizer_ = std::make_shared<orv::UISwipeGestureRecognizer>();
    swipeToPopRecognizer_->setDirection(orv::UISwipeGestureRecognizerDirectionRight);
    swipeToPopRecognizer_->addTarget(self, &VXRBaseViewController::handleSwipeBackGesture);
    // Passed weakly because the screen owns the recognizer through swipeToPopRecognizer_; a strong
    // pointer back would keep both alive.
    swipeToPopRecognizer_->setDelegate(std::weak_ptr<orv::UIGestureRecognizerDelegate>(self));
    orv::addGestureRecognizer(*view(), swipeToPopRecognizer_);
}

bool VXRBaseViewController::gestureRecognizerShouldBegin(orv::UIGestureRecognizer&) {
    ORV_DCHECK_MAIN_THREAD();
    // The swipe may always start; whether it pops is decided in handleSwipeBackGesture.
    return true;
}

void VXRBaseViewController::handleSwipeBackGesture(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    if (!nav || !shouldGestureRecoginzerSwipeToPop(recognizer)) return;
    const auto& stack = nav->viewControllers();
    // The root has no screen beneath it to return to, so a swipe on it is ignored.
    if (stack.empty() || stack.front().get() == this) return;
    nav->popViewControllerAnimated(true);
}

bool VXRBaseViewController::shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer&) {
    ORV_DCHECK_MAIN_THREAD();
    return true;
}

void VXRBaseViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewWillAppear(animated);
    auto nav = navigationController();
    if (!nav) return;
    nav->setNavigationBarHidden(hiddenNavigationBar(*this), animated);
    // Another kind of navigation controller still gets the hidden state above, but its bar is not
    // restyled.
    auto context = navigationContext();
    if (!context) return;
    const auto& bar = context->navigationBar();
    auto background = orv::UIImage::imageNamed("poi_top_nav_bg");
    // Compared as pointers, so the background is set again only when the bar holds a different
    // image object.
    if (bar->backgroundImageForBarPosition(orv::UIBarPosition::Any, orv::UIBarMetrics::Default) !=
        background)
        bar->setBackgroundImage(background, orv::UIBarPosition::Any, orv::UIBarMetrics::Default);
    bar->setShadowImage(nullptr);
    if (bar->barStyle() != orv::UIBarStyle::Default) bar->setBarStyle(orv::UIBarStyle::Default);
}

void VXRBaseViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewDidAppear(animated);
    // The name must equal the one viewDidDisappear passes, so an override of pageName has to stay
    // stable while the screen shows.
    KSVClick::beginLogPageView(pageName());
}

void VXRBaseViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIViewController::viewDidDisappear(animated);
    KSVClick::endLogPageView(pageName());
}

std::shared_ptr<VXRNavigationController> VXRBaseViewController::navigationContext() const {
    ORV_DCHECK_MAIN_THREAD();
    return std::dynamic_pointer_cast<VXRNavigationController>(navigationController());
}

void VXRBaseViewController::setTitle(std::string title) {
    ORV_DCHECK_MAIN_THREAD();
    // The base stores the title first, because updateTitles reads it back through title().
    orv::UIViewController::setTitle(std::move(title));
    updateTitles();
}

void VXRBaseViewController::setSubtitle(const std::string& subtitle) {
    ORV_DCHECK_MAIN_THREAD();
    subtitle_ = subtitle;
    updateTitles();
}

void VXRBaseViewController::updateTitles() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& item = navigationItem();
    std::shared_ptr<orv::UIView> old = item->titleView();
    // A screen's own title view stays.
    if (old && !old->isKindOfClass(VXRTitleView::staticClassName())) return;
    auto titleView = std::make_shared<VXRTitleView>(orv::Rect{});
    // The new view takes over the old centre, so it starts where the previous title stood; the
    // first one starts at the origin.
    titleView->setCenter(old ? old->center() : orv::Point{});
    titleView->setTitle(title());
    titleView->setSubTitle(subtitle_);
    item->setTitleView(titleView);
}

std::string VXRBaseViewController::pageName() const {
    ORV_DCHECK_MAIN_THREAD();
    auto name = VXRClickHelper::pageNameOfViewController(className());
    // A missing table entry and an empty one are treated alike.
    if (name && !name->empty()) return *name;
    if (className().empty()) orv::logWarning("VXRBaseViewController", "[" + className() + "]page name is nil");
    return className();
}

std::shared_ptr<VXRClickTrigger> VXRBaseViewController::triggerAtPoint(
    const std::optional<std::string>& point, std::shared_ptr<orv::Object> object) const {
    ORV_DCHECK_MAIN_THREAD();
    const std::string page = pageName();
    return VXRClickTrigger::triggerWithPage(page, point && !point->empty() ? *point : page,
                                            std::move(object), triggerPrevious_);
}

void VXRBaseViewController::testTrigger() {
    ORV_DCHECK_MAIN_THREAD();
    const std::string page = pageName();
    // Ends the repetition too: once both the name and the trigger are there, a repeated call shows
    // nothing.
    if (!page.empty() && triggerPrevious_) return;
    std::string title, message;
    if (page.empty()) {
        title = "我是谁？";
        message = "页面[" + className() + "]因不知道自己的名字，而陷入了深深的困惑";
    } else {
        title = "我的妈妈是谁？";
        message = "页面[" + className() + "]因未设置triggerPrevious触发点，而陷入了深深的困惑";
    }
    auto alert = orv::UIAlertView::initWithTitle(title, message, {}, std::string("不告诉你！"),
                                                 {"马上告诉你"});
    // Held weakly so that an open alert does not keep a closed screen alive.
    std::weak_ptr<orv::Object> weakSelf = weak_from_this();
    alert->setClickedHandler([weakSelf](orv::UIAlertView& shown, int64_t index) {
        // The cancel button asks again.
        if (index != shown.cancelButtonIndex()) return;
        // The next alert is queued on the main thread instead of being opened inside this handler;
        // the queued block holds the screen until it has run.
        if (auto self = std::static_pointer_cast<VXRBaseViewController>(weakSelf.lock()))
            orv::dispatchMain([self] { self->testTrigger(); });
    });
    alert->show();
}

}  // namespace orv::app
