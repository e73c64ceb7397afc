/*
 * Draws a navigation bar: a background with a hairline, and the views for the last of its items.
 * The items form a stack, and each change to one of them, or to the title attributes, runs
 * rebuildItemViews, which throws the item views away, makes them anew and asks for layout.
 * layoutSubviews then places the buttons from both ends and gives the title the room between them.
 * Background and shadow images pass through the hooks of one look shared by all bars, or through
 * the bar's own store where a hook is not set.
 */
#include "platform/ui/UINavigationBar.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv {

namespace {
constexpr double kBarHeight = 44;
constexpr double kStatusBarHeight = 20;
// Left free at both ends of the bar; kGap separates neighbouring views.
constexpr double kEdge = 5;
constexpr double kGap = 8;
// The platform's own bar look, for bars whose application gives them no image.
constexpr uint32_t kDefaultBarRGB = 0xF7F7F7;
}  // namespace

UINavigationBar::UINavigationBar() : UINavigationBar(Rect{{0, 0}, {320, kBarHeight}}) {}

UINavigationBar::UINavigationBar(const Rect& frame) : UIView(frame) {
    // The background views must exist before the hook runs, since it may set images on the bar.
    // The default constructor delegates here, so the hook runs once for each bar.
    build();
    if (const auto& hook = look().didInit) hook(*this);
}

namespace {
UINavigationBarLook& installedLook() {
    static UINavigationBarLook look;
    return look;
}
}  // namespace

// Replaces the look for all bars, but does not refresh those that already exist: their didInit has
// run, and their images change only when set again.
void UINavigationBar::setLook(UINavigationBarLook look) { installedLook() = std::move(look); }
const UINavigationBarLook& UINavigationBar::look() { return installedLook(); }

// A bar 44 points high gets a background from y -20 with a height of 64. The autoresizing masks
// alone keep these views in step with the bar, as layoutSubviews does not touch them.
void UINavigationBar::build() {
    // The background reaches up under the status bar, as the platform's does.
    background_ = std::make_shared<UIView>(makeRect(0, -kStatusBarHeight, bounds().size.width,
                                                    bounds().size.height + kStatusBarHeight));
    background_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background_->setUserInteractionEnabled(false);
    backgroundImageView_ = std::make_shared<UIImageView>(background_->bounds());
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background_->addSubview(backgroundImageView_);
    // Starts where the background ends, so it lies just below the bar; the flexible top margin
    // keeps it there when the height changes.
    hairline_ = std::make_shared<UIImageView>(
        makeRect(0, background_->bounds().size.height, bounds().size.width, 0.5));
    hairline_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    background_->addSubview(hairline_);
    addSubview(background_);
    showBackground();
}

void UINavigationBar::showBackground() {
    // Asks the bar's own store and not the look's hook. Of the stored images, only the one for any
    // position and default metrics is drawn.
    auto image = builtInBackgroundImage(UIBarPosition::Any, UIBarMetrics::Default);
    backgroundImageView_->setImage(image);
    // An image of the application's own replaces the default colour entirely (it may have
    // transparent parts that are meant to show what lies behind the bar).
    if (image)
        background_->setBackgroundColor(std::nullopt);
    else
        background_->setBackgroundColor(UIColor::colorWithRGB(kDefaultBarRGB));
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const {
    ORV_DCHECK_MAIN_THREAD();
    return items_.empty() ? nullptr : items_.back();
}

// With items A, B and C, C is on top and B is the back item.
std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    ORV_DCHECK_MAIN_THREAD();
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

// The bar must already be owned by a shared_ptr, because shared_from_this() is called here.
void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // Done before the new handlers are set: an item that leaves the bar stops rebuilding it, and
    // one that is in both lists gets its handler back below.
    for (const auto& i : items_) i->setChangeHandler({});
    // The loops here and rebuildItemViews use the items without a null check.
    std::erase(items, nullptr);
    items_ = std::move(items);
    // Weak, because the bar owns the items and they own the handlers. Every item is watched, not
    // just the top one, since the back item's title appears on the back button.
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    for (const auto& i : items_)
        i->setChangeHandler([weak] {
            if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->rebuildItemViews();
        });
    rebuildItemViews();
}

std::shared_ptr<UIButton> UINavigationBar::backButton() const {
    ORV_DCHECK_MAIN_THREAD();
    return backButton_;
}

std::shared_ptr<UILabel> UINavigationBar::titleLabel() const {
    ORV_DCHECK_MAIN_THREAD();
    return titleLabel_;
}

// A custom view is used as it is. Otherwise the item's image, title and state are copied into a
// new button, so a later change to the item shows only once the views are rebuilt.
std::shared_ptr<UIView> UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) {
    if (item->customView()) return item->customView();
    auto button = std::make_shared<UIButton>();
    if (item->image()) button->setImage(item->image(), UIControlStateNormal);
    if (!item->title().empty()) button->setTitle(item->title(), UIControlStateNormal);
    button->setEnabled(item->isEnabled());
    button->sizeToFit();
    // A width set on the item replaces the fitted one; the fitted height stays.
    if (item->width() > 0) button->setFrame(makeRect(0, 0, item->width(), button->frame().size.height));
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button->addTarget(WeakReference(), [weakItem](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto i = weakItem.lock()) i->performAction();
    }, UIControlEventTouchUpInside);
    return button;
}

void UINavigationBar::rebuildItemViews() {
    auto removeAll = [](std::vector<std::shared_ptr<UIView>>& views) {
        for (const auto& v : views) v->removeFromSuperview();
        views.clear();
    };
    removeAll(leftViews_);
    removeAll(rightViews_);
    if (titleView_) titleView_->removeFromSuperview();
    // Leaves titleView_ null, so that layout skips the title when there is no top item. The old
    // view stays alive until the end, which keeps a new label from getting its address and passing
    // for it in the comparison below.
    auto previousTitle = std::move(titleView_);
    titleLabel_.reset();
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();

    auto top = topItem();
    if (!top) {
        setNeedsLayout();
        return;
    }
    if (top->titleView()) {
        titleView_ = top->titleView();
    } else {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(titleAttributes_.font.value_or(UIFont::boldSystemFontOfSize(17)));
        titleLabel_->setTextColor(titleAttributes_.textColor.value_or(UIColor::blackColor()));
        titleLabel_->setShadowColor(titleAttributes_.shadowColor);
        titleLabel_->setTextAlignment(NSTextAlignment::Center);
        titleLabel_->setText(top->title());
        titleLabel_->sizeToFit();
        titleView_ = titleLabel_;
    }
    // A title view this bar has not placed yet comes with its own width.
    if (titleView_ != previousTitle) titleWidthGiven_ = -1;
    addSubview(titleView_);

    for (const auto& item : top->leftBarButtonItems()) {
        leftViews_.push_back(viewForItem(item));
        addSubview(leftViews_.back());
    }
    for (const auto& item : top->rightBarButtonItems()) {
        rightViews_.push_back(viewForItem(item));
        addSubview(rightViews_.back());
    }
    auto back = backItem();
    // Left items take the back button's place. The caption is the title of the back item's own
    // back button, else the back item's title, else "Back".
    if (back && leftViews_.empty() && !top->hidesBackButton()) {
        std::string title = "Back";
        if (back->backBarButtonItem() && !back->backBarButtonItem()->title().empty())
            title = back->backBarButtonItem()->title();
        else if (!back->title().empty())
            title = back->title();
        backButton_ = std::make_shared<UIButton>();
        backButton_->setTitle(title, UIControlStateNormal);
        backButton_->setAccessibilityLabel("Back");
        backButton_->sizeToFit();
        std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
        backButton_->addTarget(WeakReference(), [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
            auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock());
            if (bar && bar->backHandler_) {
                // Runs a copy, since the handler may replace backHandler_ and so destroy the
                // function while it is still running.
                auto handler = bar->backHandler_;
                handler();
            }
        }, UIControlEventTouchUpInside);
        addSubview(backButton_);
    }
    setNeedsLayout();
}

// Places views by their present sizes. In a bar 320 wide, a back button of 50 sits at 5 and moves
// x to 63; a right button of 60 sits at 255 and moves right to 247. The title then has 184 points
// between them.
void UINavigationBar::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    const double midY = b.size.height / 2;
    auto place = [&](const std::shared_ptr<UIView>& v, double x) {
        Rect f = v->frame();
        f.origin = Point{x, midY - f.size.height / 2};
        v->setFrame(f);
    };
    double x = kEdge;
    if (backButton_) {
        place(backButton_, x);
        x += backButton_->frame().size.width + kGap;
    }
    for (const auto& v : leftViews_) {
        place(v, x);
        x += v->frame().size.width + kGap;
    }
    double right = b.size.width - kEdge;
    // Runs inwards from the edge, so the first right item is the rightmost one.
    for (const auto& v : rightViews_) {
        right -= v->frame().size.width;
        place(v, right);
        right -= kGap;
    }
    if (titleView_) placeTitle(x, right);
}

void UINavigationBar::placeTitle(double left, double right) {
    // The view's own width: the one it came with, or one its owner gave it since; not the one
    // this bar cut it to.
    const Rect frame = titleView_->frame();
    // A title of 200 cut to 184 still has the frame 184 at the next layout; that equals
    // titleWidthGiven_, so titleWidth_ stays 200 and the title grows back when there is room. Any
    // other width was set by someone else and becomes the new own width.
    if (frame.size.width != titleWidthGiven_) titleWidth_ = frame.size.width;
    // Buttons that meet or overlap leave a width of 0, not a negative one.
    const double width = std::min(titleWidth_, std::max(0.0, right - left));
    // Centred on the bar when it fits there, else as near the centre as the buttons leave it.
    const double midX = bounds().size.width / 2;
    // With room from 63 to 247, a title of 100 is centred at x 110, while one of 180 would start
    // at 70 and is moved to 67. The inner std::max keeps the upper bound from falling below the
    // lower one, as std::clamp requires.
    const double x = std::clamp(midX - width / 2, left, std::max(left, right - width));
    titleView_->setFrame(makeRect(x, bounds().size.height / 2 - frame.size.height / 2, width, frame.size.height));
    // The view may take less than it was given (a text measured within the width).
    titleWidthGiven_ = titleView_->frame().size.width;
}

// The height is fixed and leaves out the part of the background that reaches up under the status
// bar.
Size UINavigationBar::sizeThatFits(const Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    return Size{size.width, kBarHeight};
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    ORV_DCHECK_MAIN_THREAD();
    return backgroundImageForBarPosition(UIBarPosition::Any, metrics);
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
    ORV_DCHECK_MAIN_THREAD();
    setBackgroundImage(std::move(image), UIBarPosition::Any, metrics);
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarPosition(UIBarPosition position,
                                                                        UIBarMetrics metrics) const {
    ORV_DCHECK_MAIN_THREAD();
    // The hook answers alone. If it wants the stored image it must ask builtInBackgroundImage, as
    // a call to this method would run the hook again.
    if (const auto& hook = look().backgroundImage) return hook(*this, position, metrics);
    return builtInBackgroundImage(position, metrics);
}

// An image for the exact position comes first, then the one for any position. There is no such
// fallback between metrics: without an entry for the given metrics the result is null.
std::shared_ptr<UIImage> UINavigationBar::builtInBackgroundImage(UIBarPosition position, UIBarMetrics metrics) const {
    ORV_DCHECK_MAIN_THREAD();
    auto it = backgrounds_.find({static_cast<int32_t>(position), static_cast<int32_t>(metrics)});
    if (it == backgrounds_.end() && position != UIBarPosition::Any)
        it = backgrounds_.find({static_cast<int32_t>(UIBarPosition::Any), static_cast<int32_t>(metrics)});
    return it == backgrounds_.end() ? nullptr : it->second;
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position,
                                         UIBarMetrics metrics) {
    ORV_DCHECK_MAIN_THREAD();
    // With a hook, neither the store nor the shown background changes unless the hook calls
    // builtInSetBackgroundImage.
    if (const auto& hook = look().setBackgroundImage) return hook(*this, std::move(image), position, metrics);
    builtInSetBackgroundImage(std::move(image), position, metrics);
}

// A null image removes the entry, so that lookups for that position fall back to the one for any
// position.
void UINavigationBar::builtInSetBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position,
                                                UIBarMetrics metrics) {
    ORV_DCHECK_MAIN_THREAD();
    const auto key = std::make_pair(static_cast<int32_t>(position), static_cast<int32_t>(metrics));
    if (image)
        backgrounds_[key] = image;
    else
        backgrounds_.erase(key);
    showBackground();
}

std::shared_ptr<UIImage> UINavigationBar::shadowImage() const {
    ORV_DCHECK_MAIN_THREAD();
    if (const auto& hook = look().shadowImage) return hook(*this);
    return shadowImage_;
}

void UINavigationBar::setShadowImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    // A hook takes over completely here too: shadowImage_ and the hairline stay as they are.
    if (const auto& hook = look().setShadowImage) return hook(*this, std::move(image));
    shadowImage_ = std::move(image);
    hairline_->setImage(shadowImage_);
}

void UINavigationBar::setTitleTextAttributes(TitleTextAttributes attributes) {
    ORV_DCHECK_MAIN_THREAD();
    titleAttributes_ = std::move(attributes);
    // The label takes its font and colours only when it is made, so it has to be made again. A
    // title view supplied by the item is not affected.
    rebuildItemViews();
}

}  // namespace orv
