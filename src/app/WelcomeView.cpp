/*
 * Shows the welcome tour in a window of its own: a scrolling column of icons with a title, a cover
 * and a start button. showWelcome decides whether the tour is due, builds the window and stores it
 * in a static slot that keeps it alive. An entrance animation runs first; when it ends, isShow_
 * lets scrolling grow and shrink the icons. The button fades the window out and then empties the
 * slot.
 */
#include "app/WelcomeView.h"

#include <algorithm>

#include "app/neighbours/AppNeighbours.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"

namespace orv::app {

namespace {

std::shared_ptr<WelcomeView>& showing() {
    static std::shared_ptr<WelcomeView> window;
    return window;
}

void dropShowing() {
    // The slot is emptied before the window is hidden, so showingWelcome gives null from then on;
    // old keeps the window alive through setHidden.
    auto old = std::move(showing());
    showing().reset();
    if (old) old->setHidden(true);
}

}  // namespace

WelcomeView::WelcomeView(const orv::Rect& frame) : orv::UIWindow(frame) {}

WelcomeView::~WelcomeView() {
    if (scrollView_) scrollView_->setDelegate({});
}

void WelcomeView::showWelcome(bool force) {
    // A forced tour neither reads nor writes the stored version. Otherwise any stored text other
    // than kWelcomeVersion makes the tour due, so changing that constant shows it once more.
    if (!force) {
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        if (defaults.stringForKey(kWelcomeFirstRunKey) == std::string(kWelcomeVersion)) return;
        // Marked before it shows: a tour cut short by quitting is not shown again.
        defaults.setString(kWelcomeVersion, kWelcomeFirstRunKey);
        defaults.synchronize();
    }
    auto window = std::make_shared<WelcomeView>(orv::UIScreen::mainScreen().bounds());
    // build uses shared_from_this, which works only once make_shared has returned, so it cannot
    // move into the constructor.
    window->build();
    dropShowing();
    showing() = window;
    window->setWindowLevel(orv::UIWindowLevelAlert);
    window->setHidden(false);
    window->show();
}

std::shared_ptr<WelcomeView> WelcomeView::showingWelcome() { return showing(); }

std::vector<std::string> WelcomeView::getAllClass() {
    std::vector<std::string> classes(28, "WelcomeBaseIcon");
    classes[3] = "WelcomeEarthIcon";
    classes[8] = "WelcomePlayIcon";
    classes[11] = "WelcomeEatIcon";
    classes[14] = "WelcomeHotelIcon";
    classes[17] = "WelcomeDetailIcon";
    classes[22] = "WelcomeUserIcon";
    return classes;
}

WelComeViewDelegate* WelcomeView::iconOf(const std::shared_ptr<orv::UIView>& view) {
    return dynamic_cast<WelComeViewDelegate*>(view.get());
}

void WelcomeView::build() {
    isShow_ = false;
    setBackgroundColor(orv::UIColor::whiteColor());
    createScrollView();
    createTitleView();
    const double W = bounds().size.width;
    double bottom = 0;
    const auto classes = getAllClass();
    for (size_t i = 0; i < classes.size(); ++i) {
        auto icon = std::dynamic_pointer_cast<orv::UIView>(orv::ClassRegistry::create(classes[i]));
        if (!icon) continue;
        icon->setAlpha(0);
        const orv::Rect f = icon->frame();
        // The position comes from i, so a skipped class leaves a gap and the other rows keep their
        // places: row 3 is at 140 + 120 = 260, row 27 at 1220.
        icon->setFrame(orv::makeRect(W / 2 - f.size.width / 2, 140 + 40.0 * static_cast<double>(i), f.size.width, f.size.height));
        // Plain dots go to the bottom of the stack, so the larger pictures grow over them. The
        // test is for the exact class, which the subclasses do not pass.
        if (icon->isMemberOfClass("WelcomeBaseIcon")) scrollView_->insertSubview(icon, 0);
        else scrollView_->addSubview(icon);
        icons_.push_back(icon);
        bottom = icon->frame().origin.y + icon->frame().size.height;
    }
    auto cover = std::make_shared<WelcomeCoverIcon>();
    const orv::Size cs = cover->bounds().size;
    cover->setFrame(orv::makeRect(W / 2 - cs.width / 2, bottom + 38, cs.width, cs.height));
    bottom = cover->frame().origin.y + cs.height;
    scrollView_->addSubview(cover);
    icons_.push_back(cover);

    startButton_ = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    startButton_->setFrame(orv::makeRect((W - 210) / 2, bottom + 53, 210, 47));
    // The picture fills the button as its background (a tiling pattern of it).
    startButton_->setBackgroundImage(orv::UIImage::imageNamed("welcome_buttonBG"), orv::UIControlStateNormal);
    startButton_->setTitle(std::string(kWelcomeStartTitle), orv::UIControlStateNormal);
    std::weak_ptr<WelcomeView> weak = std::static_pointer_cast<WelcomeView>(shared_from_this());
    startButton_->addTarget(orv::WeakReference(), [weak](auto&&...) {
        if (auto self = weak.lock()) self->btnClick();
    }, orv::UIControlEventTouchUpInside);
    scrollView_->addSubview(startButton_);
    scrollView_->addSubview(titleView_);
}

void WelcomeView::createScrollView() {
    scrollView_ = std::make_shared<orv::UIScrollView>(bounds());
    // The height is fixed. With all 28 rows the button ends at 1230 + 38 + 53 + 47 = 1368 plus the
    // cover's height, so a cover up to 232 high fits.
    scrollView_->setContentSize(orv::Size{bounds().size.width, 1600});
    scrollView_->setDecelerationRate(orv::UIScrollViewDecelerationRateFast);
    scrollView_->setAccessibilityLabel(kWelcomeScrollLabel);
    scrollView_->setDelegate(std::static_pointer_cast<WelcomeView>(shared_from_this()));
    addSubview(scrollView_);
}

void WelcomeView::createTitleView() {
    const double W = bounds().size.width;
    titleView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, W, 110));
    titleView_->setBackgroundColor(backgroundColor());
    auto label = [&](const std::string& text, const orv::UIFont& font, uint32_t rgb, double top) {
        auto l = std::make_shared<orv::UILabel>();
        l->setBackgroundColor(orv::UIColor::clearColor());
        l->setText(text);
        l->setFont(font);
        l->setTextColor(orv::UIColor::colorWithRGB(rgb));
        l->sizeToFit();
        const orv::Size s = l->bounds().size;
        l->setFrame(orv::makeRect(W / 2 - s.width / 2, top, s.width, s.height));
        titleView_->addSubview(l);
    };
    label("Orvianta", orv::UIFont::boldSystemFontOfSize(17), 0x606060, 62);
    label("带上攻略去旅行", orv::UIFont::systemFontOfSize(12), 0xA4A4A4, 86);
}

void WelcomeView::show() {
    ORV_DCHECK_MAIN_THREAD();
    scrollView_->setContentOffset(orv::Point{0, -160});
    titleView_->setAlpha(0);
    orv::UIView::animateWithDuration(0.5, 0.5, orv::UIViewAnimationOptionCurveEaseOut, [&] { titleView_->setAlpha(1); });
    double delay = 1.0;
    for (const auto& icon : icons_) {
        // Icons in view appear 0.08 s apart: after seven, delay is 1.0 + 0.56 = 1.56 s, when the
        // slide to the top begins. The others need no fade and add no wait.
        if (isIconVisiable(*icon, *scrollView_)) {
            orv::UIView::animateWithDuration(0.2, delay, orv::UIViewAnimationOptionCurveEaseIn, [&] { icon->setAlpha(1); });
            delay += 0.08;
        } else {
            icon->setAlpha(1);
        }
    }
    std::weak_ptr<WelcomeView> weak = std::static_pointer_cast<WelcomeView>(shared_from_this());
    orv::UIView::animateWithDuration(0.5, delay, 0, [&] { scrollView_->setContentOffset(orv::Point{0, 0}); },
                                     [weak](bool) {
                                         if (auto self = weak.lock()) self->animationDidStop();
                                     });
}

void WelcomeView::animationDidStop() {
    ORV_DCHECK_MAIN_THREAD();
    // The direct call gives title and icons their first state without waiting for a scroll.
    isShow_ = true;
    scrollViewDidScroll(*scrollView_);
}

void WelcomeView::scrollViewDidScroll(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isShow_) return;
    const double y = scrollView.contentOffset().y;
    orv::Rect f = titleView_->frame();
    // The frame is in content coordinates, so the title's place on screen is this value minus y.
    // From 0 to 60 it scrolls along, then it sticks: y = 100 gives 40, which is -60 on screen and
    // leaves 50 of its 110 points. Pulled down, y = -30 gives -30 and it stays at the top.
    f.origin.y = y > 60 ? y - 60 : y < 0 ? y : 0;
    titleView_->setFrame(f);
    for (const auto& icon : icons_)
        if (auto* i = iconOf(icon)) i->setIsThumb(!isIconThumb(*icon, scrollView));
}

bool WelcomeView::isIconVisiable(const orv::UIView& icon, const orv::UIScrollView& scrollView) const {
    ORV_DCHECK_MAIN_THREAD();
    const double y = scrollView.contentOffset().y, H = scrollView.bounds().size.height;
    const orv::Rect f = icon.frame();
    return f.origin.y > y && f.origin.y + f.size.height < y + H;
}

// True means the icon should be at full size, hence the negation in scrollViewDidScroll. The full
// picture's lower edge must lie more than 60 points above the view's: for row 8 (centre 465), a
// picture 100 high and H = 568, 515 < y + 508 holds once y passes 7. There is no upper limit, so
// icons scrolled off the top stay grown.
bool WelcomeView::isIconThumb(const orv::UIView& icon, const orv::UIScrollView& scrollView) const {
    ORV_DCHECK_MAIN_THREAD();
    const double y = scrollView.contentOffset().y, H = scrollView.bounds().size.height;
    const auto* i = dynamic_cast<const WelComeViewDelegate*>(&icon);
    const double half = i ? i->fullSize().height / 2 : 0;
    return icon.center().y + half < y + H - 60;
}

void WelcomeView::btnClick() {
    ORV_DCHECK_MAIN_THREAD();
    // The button lies in the scroll view, so this also blocks a second tap during the 0.7 s until
    // the window goes.
    scrollView_->setUserInteractionEnabled(false);
    std::weak_ptr<WelcomeView> weak = std::static_pointer_cast<WelcomeView>(shared_from_this());
    orv::UIView::animateWithDuration(0.3, 0.4, orv::UIViewAnimationOptionCurveEaseOut, [&] {
        setTransform(orv::AffineTransform::makeScale(1.3, 1.3));
        setAlpha(0);
    }, [weak](bool) {
        if (auto self = weak.lock()) self->hideWelcome();
    });
}

void WelcomeView::hideWelcome() {
    ORV_DCHECK_MAIN_THREAD();
    // Another showWelcome may have replaced this window during the fade; the newer tour must then
    // stay.
    if (showing().get() == this) dropShowing();
}

void WelcomeViewTour::showWelcome() { WelcomeView::showWelcome(); }

// Must run before build, which creates the icons by these names. A factory returning null makes a
// name known without letting it create anything.
void registerWelcomeClasses() {
    orv::registerClass<WelcomeBaseIcon>();
    orv::registerClass<WelcomeEarthIcon>();
    orv::registerClass<WelcomeTextIcon>([] { return nullptr; });
    orv::registerClass<WelcomePlayIcon>();
    orv::registerClass<WelcomeEatIcon>();
    orv::registerClass<WelcomeHotelIcon>();
    orv::registerClass<WelcomeDetailIcon>();
    orv::registerClass<WelcomeUserIcon>();
    orv::registerClass<WelcomeCoverIcon>();
    orv::registerClass<WelcomeView>([] { return nullptr; });
}

}  // namespace orv::app
