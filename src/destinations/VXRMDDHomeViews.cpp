/*
 * Builds the head picture and the section bar of a destination home page, then moves their
 * subviews as state changes. The head stacks a picture, a top panel with back button and weather
 * strip, and a bottom panel with the texts; setStretchTop moves and fades them with the scroll
 * position. The bar creates its titles, separators and buttons once in its constructor; changes of
 * selection, hidden titles, frame or button visibility store their state and go through layout,
 * which recomputes the title row from it. Taps reach the owner through stored callbacks or the
 * weak delegate.
 */
#include "destinations/VXRMDDHomeViews.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "store/items/ContentItems.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"

namespace orv::destinations {

using namespace orv::views;

namespace {

constexpr double kDefaultAnimation = 0.3;
constexpr double kFadePull = 30;

// Runs the changes inside a default view animation, or at once.
void animateIf(bool animated, const std::function<void()>& changes) {
    if (animated)
        orv::UIView::animateWithDuration(kDefaultAnimation, changes);
    else
        changes();
}

// Picks the picture a new head shows until setImageUrl delivers one. The generator is static, so
// it is seeded once and carries on for later heads. The bounds 0 and 2 are both inclusive and must
// follow the length of kNames.
std::string randomPlaceholder() {
    static const char* const kNames[] = {"catalog_head_bg1.png", "catalog_head_bg2.png", "catalog_head_bg3.png"};
    static std::mt19937 generator{std::random_device{}()};
    return kNames[std::uniform_int_distribution<int>(0, 2)(generator)];
}

}  // namespace

// ---- stretch head -------------------------------------------------------------------------------

VXRMDDHomeHeadView::VXRMDDHomeHeadView(const orv::Rect& frame) : orv::UIView(frame) {
    const double w = bounds().size.width, h = bounds().size.height;
    imageView_ = std::make_shared<orv::UIImageView>(bounds());
    imageView_->setImage(orv::UIImage::imageNamed(randomPlaceholder()));
    imageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);

    maskTopPanel_ = std::make_shared<orv::UIView>(bounds());
    maskTopPanel_->setAutoresizesSubviews(true);
    // Clipping is what makes the back button vanish when setStretchTop parks it at y = h, just
    // below this panel.
    maskTopPanel_->setClipsToBounds(true);
    addSubview(maskTopPanel_);
    maskBottomPanel_ = std::make_shared<orv::UIView>(bounds());
    maskBottomPanel_->setAutoresizesSubviews(true);
    // This panel covers the whole head and lies in front of the top panel, so it would swallow
    // taps meant for the back button if it took touches.
    maskBottomPanel_->setUserInteractionEnabled(false);
    addSubview(maskBottomPanel_);

    orv::UIApplication::sharedApplication()->setStatusBarStyle(orv::UIStatusBarStyle::LightContent);

    navigationView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, w, 64));
    navigationView_->setUserInteractionEnabled(false);
    maskTopPanel_->addSubview(navigationView_);

    auto shadow = orv::UIImage::imageNamed("mddhome_subtitle_shadow");
    // Without the image the strip has height 0 at the bottom edge, and no null pointer is read.
    const double shadowHeight = shadow ? shadow->size().height : 0;
    blurView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, h - shadowHeight, w, shadowHeight));
    blurView_->setImage(shadow);
    blurView_->setImageRepeats(true);
    blurView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    maskBottomPanel_->addSubview(blurView_);

    titleLabel_ = clearLabel(40, 0xFFFFFF, true);
    // Both texts are placed from the bottom edge: with h = 300 the title covers y 216 to 256 and
    // the subtitle 263 to 279.
    titleLabel_->setFrame(orv::makeRect(29, h - 84, w - 44, 40));
    orv::views::setFontSize(*titleLabel_, 40, 10, 1);
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    maskBottomPanel_->addSubview(titleLabel_);
    subTitleLabel_ = clearLabel(16, 0xFFFFFF);
    subTitleLabel_->setFrame(orv::makeRect(31, h - 37, w - 62, 16));
    orv::views::setFontSize(*subTitleLabel_, 16, 6);
    maskBottomPanel_->addSubview(subTitleLabel_);

    auto back = orv::UIImage::imageNamed("back_icon_white");
    const orv::Size backSize = back ? back->size() : orv::Size{0, 0};
    // The extra 24 and 36 points equal the insets below (16 + 8 across, 28 + 8 down), so the icon
    // keeps its own size: a 20 by 20 icon gives a 44 by 56 button. Change both together.
    backBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, backSize.width + 24, backSize.height + 36));
    backBtn_->setImage(back, orv::UIControlStateNormal);
    backBtn_->setImageEdgeInsets(orv::EdgeInsets{28, 16, 8, 8});
    // The button lives inside the head and only the head's view tree can tap it.
    backBtn_->addTarget({}, [this](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        // The callback is looked up at the tap, so it may be set after construction; while it is
        // unset a tap does nothing.
        if (backBtnClick_) backBtnClick_();
    }, orv::UIControlEventTouchUpInside);
    maskTopPanel_->addSubview(backBtn_);
}

// Stops a download whose picture has no view left to go to. The call checks for the main thread,
// so the last reference should be dropped there.
VXRMDDHomeHeadView::~VXRMDDHomeHeadView() { cancelImageDownload(); }

// The back button's y is relative to the top panel. With h = 300, top = 100 puts it at y 100, the
// visible top edge; top = 240 exceeds 235 and sends it to 300, out of sight; top = -20 resets it
// to 0 and the panel itself carries it upwards.
void VXRMDDHomeHeadView::setStretchTop(double top) {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds().size.width, h = bounds().size.height;
    stretchTop_ = top;
    auto back = backBtn_;
    if (top > h - kHideBackOffset) {
        orv::UIView::animateWithDuration(kDefaultAnimation, [back, h] { setFrameY(back, h); });
    } else if (top > 0) {
        // In this range top is at most h - 65, so a button at h - 1 or lower was parked by the
        // branch above and has to slide back in. Otherwise it follows the scroll directly, since
        // an animation on each step would lag behind.
        if (frameY(backBtn_) >= h - 1)
            orv::UIView::animateWithDuration(kDefaultAnimation, [back, top] { setFrameY(back, top); });
        else
            setFrameY(backBtn_, top);
    } else {
        setFrameY(backBtn_, 0);
    }
    // A pull moves the top edge up and adds the same amount to the height, so the bottom edge
    // stays put: h = 300 and top = -40 give y -40 and height 340. The bottom panel keeps its frame
    // and only fades.
    const orv::Rect area = top > 0 ? bounds() : orv::makeRect(0, top, w, h - top);
    imageView_->setFrame(area);
    maskTopPanel_->setFrame(area);
    // A pull of 15 points gives 1 - 15 / 30 = 0.5; from 30 points on, max holds the result at 0.
    const double alpha = top < 0 ? std::max(0.0, 1 + top / kFadePull) : 1.0;
    maskTopPanel_->setAlpha(alpha);
    maskBottomPanel_->setAlpha(alpha);
}

void VXRMDDHomeHeadView::cancelImageDownload() {
    ORV_DCHECK_MAIN_THREAD();
    if (webImageOperatioin_) webImageOperatioin_->cancel();
    // A non-null pointer means a download is still pending, so it is cleared here as well as when
    // the download answers.
    webImageOperatioin_.reset();
}

void VXRMDDHomeHeadView::setImageUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    imageUrl_ = url;
    // The previous download must stop first, or its late answer could replace the newer picture.
    cancelImageDownload();
    // shared_from_this needs a shared_ptr owner, so this method cannot be used on a head built on
    // the stack or from its constructor. The weak pointer lets the head go away while a download
    // runs.
    std::weak_ptr<VXRMDDHomeHeadView> weak = std::static_pointer_cast<VXRMDDHomeHeadView>(shared_from_this());
    // Shared between this call and the callback, which may run before downloadWithURL returns or
    // long after this function has ended.
    auto answered = std::make_shared<bool>(false);
    auto operation = orv::WebImageManager::sharedManager().downloadWithURL(
        url, 0,
        [weak, answered](const std::shared_ptr<const orv::Image>& picture, const std::string&,
                         const orv::ErrorPtr& error, orv::ImageCacheType cacheType, bool finished) {
            *answered = true;
            auto view = weak.lock();
            if (!view) return;
            if (picture && finished && !error) {
                auto image = uiImageOfWebImage(picture);
                // A cached picture appears at once; only one that had to be fetched fades in. On
                // an error or an unfinished answer the current picture stays.
                if (cacheType != orv::ImageCacheType::None)
                    view->imageView_->setImage(image);
                else
                    setImageWithFadein(*view->imageView_, image);
            }
            view->webImageOperatioin_.reset();
        });
    // A cache hit has answered before the call returned: nothing is left to cancel.
    if (!*answered) webImageOperatioin_ = std::move(operation);
}

void VXRMDDHomeHeadView::setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day) {
    ORV_DCHECK_MAIN_THREAD();
    if (weatherItem_ || !day) return;
    // Stored before the temperature check, so a first day without both temperatures still uses up
    // the single chance and later days are ignored.
    weatherItem_ = day;
    if (!hasBothTemperatures(day.get())) return;
    weatherView_ = std::make_shared<VXRWeatherView>();
    weatherView_->setWeatherItem(day);
    // The strip sizes itself in setWeatherItem, so its width can be read only after that call.
    const double stripWidth = frameWidth(weatherView_);
    // Leaves 5 points at the right edge: a head 320 wide and a strip 100 wide give a centre of 265
    // and a right edge of 315.
    const double cx = bounds().size.width - stripWidth / 2 - 5;
    setCenterX(weatherView_, cx);
    setFrameY(weatherView_, 24);
    maskTopPanel_->addSubview(weatherView_);
    const double cy = centerY(weatherView_);
    auto slide = orv::CAKeyframeAnimation::animationWithKeyPath("position");
    // The values are centres. With the numbers above the strip starts at -50, just outside the
    // left edge, runs to 235, overshoots to 280, swings back to 260 and rests at 265. The last
    // value equals the centre already set on the view, so nothing jumps when the animation ends.
    slide->setValues({orv::Point{-stripWidth / 2, cy}, orv::Point{cx - 30, cy}, orv::Point{cx + 15, cy},
                      orv::Point{cx - 5, cy}, orv::Point{cx, cy}});
    slide->setDuration(1.0);
    slide->setRepeatCount(1);
    weatherView_->layer()->addAnimation(slide, "position");
}

// ---- switch bar ---------------------------------------------------------------------------------

VXRMDDHomeSwitchView::VXRMDDHomeSwitchView(const orv::Rect& frame, const std::vector<std::string>& titles)
    : orv::UIView(frame) {
    const double w = bounds().size.width, h = bounds().size.height;
    setClipsToBounds(true);
    const size_t n = titles.size();
    double x = 0;
    for (size_t i = 0; i < n; ++i) {
        // Dividing inside the loop means an empty title list never divides by zero. These widths
        // are provisional, as layout replaces them at the end of the constructor.
        const double width = w / static_cast<double>(n);
        auto button = std::make_shared<orv::UIButton>(orv::makeRect(x, 0, width, h));
        button->setTitle(titles[i], orv::UIControlStateNormal);
        button->setTitleColor(orv::UIColor::colorWithRGB(0x606060), orv::UIControlStateNormal);
        // The tag carries the title's index to click, so it must match the position in
        // titleViews_.
        button->setTag(static_cast<int32_t>(i));
        // The buttons live inside the bar, which alone can be tapped through them.
        button->addTarget({}, [this](const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
            if (sender) click(static_cast<uint64_t>(sender->tag()));
        }, orv::UIControlEventTouchUpInside);
        titleViews_.push_back(button);
        addSubview(button);
        x += width;
    }
    // One line more than titles: layout puts line i at the left edge of title i and the last one
    // after the final title. Even with no titles one line exists, which layout relies on when it
    // calls back().
    for (size_t i = 0; i <= n; ++i) {
        auto line = std::make_shared<orv::UIView>(orv::makeRect(0, 8, 0.5, h - 16));
        line->setBackgroundColor(orv::UIColor::colorWithRGB(0xA4A4A4));
        line->setAlpha(0.4);
        subLines_.push_back(line);
        addSubview(line);
    }
    // Starts above the bar, where clipping hides it; layout brings it down when it is wanted.
    backBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(0, -44, 44, 44));
    backBtn_->setImage(orv::UIImage::imageNamed("icon_back"), orv::UIControlStateNormal);
    backBtn_->addTarget({}, [this](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (backBtnClick_) backBtnClick_();
    }, orv::UIControlEventTouchUpInside);
    addSubview(backBtn_);
    topBtn_ = std::make_shared<orv::UIButton>(orv::makeRect(w, 0, 44, 44));
    topBtn_->addTarget({}, [this](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (topBtnClick_) topBtnClick_();
    }, orv::UIControlEventTouchUpInside);
    auto topBackground = std::make_shared<orv::UIImageView>(orv::makeRect(10, 10, 24, 24));
    if (auto picture = orv::UIImage::imageNamed("home_btn_bg"))
        topBackground->setImage(
            picture->stretchableImageWithLeftCapWidth(picture->size().width / 2, picture->size().height / 2));
    topBackground->setContentMode(orv::UIViewContentMode::ScaleToFill);
    topBtn_->addSubview(topBackground);
    auto topLabel = clearLabel(12, 0xFFFFFF);
    topLabel->setText("Top");
    topLabel->sizeToFit();
    // Label and background are both children of topBtn_, so the centre can be copied without
    // conversion.
    topLabel->setCenter(topBackground->center());
    topBtn_->addSubview(topLabel);
    addSubview(topBtn_);
    auto bottomLine = std::make_shared<orv::UIImageView>(orv::makeRect(0, h - 1, w, 1));
    bottomLine->setImage(orv::UIImage::imageNamed("line_bg"));
    bottomLine->setImageRepeats(true);
    bottomLine->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(bottomLine);
    // layout touches the lines and both buttons, so it may run only once all of them exist; until
    // then built_ turns it away.
    built_ = true;
    layout(false);
}

// The delegate hears of the tap before and after selectIndex_ changes, also when the title was
// already selected. It is fetched anew for the second message because the first may have released
// or replaced it.
void VXRMDDHomeSwitchView::click(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) d->VXRMDDHomeSwitchViewWillSelectIndex(*this, index);
    setSelectIndex(index, true);
    if (auto d = delegate()) d->VXRMDDHomeSwitchViewDidSelectIndex(*this, index);
}

// Sends no delegate message, so a delegate can call it to follow the scroll without being called
// back.
void VXRMDDHomeSwitchView::setSelectIndex(uint64_t index, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (index == selectIndex_) return;
    selectIndex_ = index;
    layout(animated);
}

void VXRMDDHomeSwitchView::setShowBackAndTop(bool on, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == showBackAndTop_) return;
    showBackAndTop_ = on;
    layout(animated);
}

void VXRMDDHomeSwitchView::setHiddenIndex(const std::set<uint64_t>& indexes) {
    ORV_DCHECK_MAIN_THREAD();
    hiddenIndex_.clear();
    // layout subtracts the size of this set from the number of titles, so unknown indexes must not
    // get in: with 3 titles, {1, 7} becomes {1} and leaves 2 shown. More entries than titles would
    // wrap the unsigned subtraction.
    for (uint64_t index : indexes)
        if (index < titleViews_.size()) hiddenIndex_.insert(index);
    layout(true);
}

void VXRMDDHomeSwitchView::setFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Rect before = this->frame();
    orv::UIView::setFrame(frame);
    // Setting an equal frame again costs no layout.
    if (built_ && !(before == this->frame())) layout(false);
}

void VXRMDDHomeSwitchView::layout(bool animated) {
    if (!built_) return;
    animateIf(animated, [this] {
        const double w = bounds().size.width, h = bounds().size.height;
        const size_t shown = titleViews_.size() - hiddenIndex_.size();
        double x = 0;
        double selectedWidth = 0, otherWidth = 0;
        if (showBackAndTop_) {
            x = frameWidth(backBtn_);
            setCenterY(backBtn_, h / 2);
            // Widths are rounded down to whole points. With w = 320, 44 at each side and 3 titles,
            // the selected one gets floor(232 / 3) = 77 and the others floor(155 / 2) = 77, so the
            // Top button starts at 275 and ends at 319, inside the bar.
            if (shown > 0) selectedWidth = std::floor((w - 2 * x) / static_cast<double>(shown));
            if (shown > 1) otherWidth = std::floor((w - 2 * x - selectedWidth) / static_cast<double>(shown - 1));
        } else {
            setCenterY(backBtn_, -frameHeight(backBtn_) / 2);
            // The added point makes the row at least as wide as the bar: 320 / 3 + 1 rounds down
            // to 107, and three titles reach 321. The Top button, placed at the row's end, thus
            // falls outside and is clipped.
            if (shown > 0) selectedWidth = otherWidth = std::floor(w / static_cast<double>(shown) + 1);
        }
        for (size_t i = 0; i < titleViews_.size(); ++i) {
            const auto& title = titleViews_[i];
            const bool selected = i == selectIndex_;
            title->setTitleColor(orv::UIColor::colorWithRGB(selected ? 0xF39C11 : 0x606060), orv::UIControlStateNormal);
            // A hidden title keeps its button and line but does not advance x, so its line
            // coincides with the next one.
            const double width = hiddenIndex_.count(i) ? 0 : (selected ? selectedWidth : otherWidth);
            title->setFrame(orv::makeRect(x, 0, width, h));
            setFrameX(subLines_[i], x);
            x += width;
        }
        setFrameX(subLines_.back(), x);
        setFrameX(topBtn_, x);
    });
}

void VXRMDDHomeSwitchView::addView(const std::shared_ptr<orv::UIView>& view, uint64_t titleIndex) {
    ORV_DCHECK_MAIN_THREAD();
    if (!view || titleIndex >= titleViews_.size()) return;
    const auto& button = titleViews_[titleIndex];
    const double textWidth = button->titleLabel() ? button->titleLabel()->sizeThatFits(orv::Size{0, 0}).width : 0;
    setFrameX(view, centerX(button) + textWidth / 2 + 10);
    setCenterY(view, centerY(button));
    view->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin);
    // As a child of the title button the badge moves along when layout shifts that button.
    button->addSubview(view);
}

}  // namespace orv::destinations
