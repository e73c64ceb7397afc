/*
 * Hangs extra state on platform objects as associated values under string keys, so no subclass of
 * the bar, the view or the application is needed. For the bar, a set of hooks is installed once
 * through setLook: the setter lazily creates one image view per bar and swaps its picture, and the
 * getter reads that same view back. The rest is a back button that remembers its title, and plain
 * get and set pairs that share a key.
 */
#include "views/VXRNavigationChrome.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "views/UIImageEffects.h"

namespace orv::views {

namespace {

const char kBackgroundImageViewKey[] = "UINavigationBarIOS5BackgroundImageView";
const char kForegroundViewKey[] = "statusssForegroundView";
const char kBarStyleKey[] = "barrrrStyle";
const char kDefaultBackground[] = "poi_top_nav_bg";

// Creates the view on first use and finds it by its key afterwards, so repeated calls do not stack
// pictures. Starting at y -20 with height 64, it spans -20 to 44 in the bar's coordinates; index 0
// keeps it behind the bar's other subviews.
std::shared_ptr<orv::UIImageView> backgroundView(orv::UINavigationBar& bar) {
    auto view = bar.getAssociativeValue<orv::UIImageView>(kBackgroundImageViewKey);
    if (view) return view;
    view = std::make_shared<orv::UIImageView>(orv::makeRect(0, -20, 320, 64));
    bar.insertSubview(view, 0);
    bar.setRetainNonatomicProperty(view, kBackgroundImageViewKey);
    return view;
}

// Position and metrics are ignored: a bar has one picture for all of them, and the last call wins.
// A null image brings back the default picture.
void setBackground(orv::UINavigationBar& bar, std::shared_ptr<orv::UIImage> image, orv::UIBarPosition,
                   orv::UIBarMetrics) {
    backgroundView(bar)->setImage(image ? std::move(image) : orv::UIImage::imageNamed(kDefaultBackground));
}

std::shared_ptr<orv::UIImage> background(const orv::UINavigationBar& bar, orv::UIBarPosition, orv::UIBarMetrics) {
    auto view = bar.getAssociativeValue<orv::UIImageView>(kBackgroundImageViewKey);
    if (!view) return nullptr;
    // The test below compares pointers, so it relies on imageNamed returning the same object for
    // the same name.
    auto image = view->image();
    // The default picture counts as no image of the application's.
    if (image && image == orv::UIImage::imageNamed(kDefaultBackground)) return nullptr;
    return image;
}

}  // namespace

void loadNavigationBarIOS5() {
    if (orv::UIApplication::sharedApplication()->systemVersionAtLeast("7.0")) return;
    orv::UINavigationBarLook look;
    look.setBackgroundImage = setBackground;
    look.backgroundImage = background;
    look.setShadowImage = [](orv::UINavigationBar&, std::shared_ptr<orv::UIImage>) {};
    look.shadowImage = [](const orv::UINavigationBar&) { return std::shared_ptr<orv::UIImage>(); };
    look.didInit = [](orv::UINavigationBar& bar) {
        bar.setTranslucent(true);
        // Goes to the built-in setter, because the clear image must replace the platform's own
        // background rather than land in the image view behind it.
        bar.builtInSetBackgroundImage(clearImageWithSize(orv::Size{1, 64}), orv::UIBarPosition::Any,
                                      orv::UIBarMetrics::Default);
        bar.setBackgroundImage(nullptr, orv::UIBarMetrics::Default);
    };
    orv::UINavigationBar::setLook(std::move(look));
}

std::shared_ptr<orv::UIImageView> navigationBarBackgroundImageView(const orv::UINavigationBar& bar) {
    return bar.getAssociativeValue<orv::UIImageView>(kBackgroundImageViewKey);
}

VXRNavigationBackButton::VXRNavigationBackButton(const orv::Rect& frame) : orv::UIButton(frame) {
    setContentHorizontalAlignment(orv::UIControlContentHorizontalAlignment::Center);
    // With centred content, the uneven insets move the title (15 - 6) / 2 = 4.5 points to the
    // right.
    setContentEdgeInsets(orv::edgeInsetsMake(0, 15, 0, 6));
    titleLabel()->setFont(orv::UIFont::boldSystemFontOfSize(14));
    titleLabel()->setShadowColor(orv::UIColor{0, 0, 0, 0.26666668});
    titleLabel()->setShadowOffset(orv::Size{0, 1});
    setExclusiveTouch(true);
}

void VXRNavigationBackButton::setTitle(std::optional<std::string> title, orv::UIControlState state) {
    ORV_DCHECK_MAIN_THREAD();
    // Copied before the move below empties the argument. The state is not recorded, so title()
    // gives the last title set for any state, and "" when there was none.
    title_ = title.value_or("");
    orv::UIButton::setTitle(std::move(title), state);
}

std::shared_ptr<orv::UIView> statusssForegroundView(const orv::UIView& view) {
    return view.getAssociativeValue<orv::UIView>(kForegroundViewKey);
}

void setStatusssForegroundView(orv::UIView& view, std::shared_ptr<orv::UIView> foreground) {
    view.setRetainNonatomicProperty(foreground, kForegroundViewKey);
}

int32_t barrrrStyle(const orv::UIApplication& application) {
    auto style = application.getAssociativeValue<int32_t>(kBarStyleKey);
    return style ? *style : 0;
}

void setBarrrrStyle(orv::UIApplication& application, int32_t style) {
    // The number is boxed in a new shared object on each call, which the getter unpacks; a stored
    // 0 reads the same as never set.
    application.setRetainAtomicProperty(std::make_shared<int32_t>(style), kBarStyleKey);
}

}  // namespace orv::views
