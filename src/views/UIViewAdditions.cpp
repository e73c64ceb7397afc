/*
 * Helpers for views: short-lived tips, autoresizing masks, the default font, a logged view tree,
 * rounded corners, views built from registered nib builders, and scroll velocity. A tip is sized,
 * added to its view, moved clear of the tips still shown, and later faded out and removed. The
 * list of shown tips and the table of nib builders are shared by the whole process, and a builder
 * must be registered before its name is asked for. Views from a builder pass through
 * applyDefaultFont before they are handed out.
 */
#include "views/UIViewAdditions.h"

#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StorageFault.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "sdk/engine/KSVError.h"
#include "views/UIViewSetFrame.h"
#include "views/ValueAdditions.h"

namespace orv::views {

namespace {

// Stands for the stored radius by its address, not its value.
const char kCornerRadiusKey = 0;

// Made at first use, so builders can be registered from static initialisers in any order, and
// never destroyed, so it stays usable during exit.
std::map<std::string, NibBuilder>& nibs() {
    static auto* table = new std::map<std::string, NibBuilder>();
    return *table;
}

// What the disk said when it refused a write (orv::storageFaultOf), for the fault the error
// names: no room, or no writes at all; "" when it names none.
std::string storageFaultWords(const orv::ErrorPtr& error) {
    switch (orv::storageFaultOf(error)) {
    case orv::StorageFault::Full: return "存储空间不足";
    case orv::StorageFault::ReadOnly: return "存储为只读";
    case orv::StorageFault::None: break;
    }
    return {};
}

// The tips still shown, for the next one to find room beside them (main thread only).
std::vector<std::weak_ptr<orv::UILabel>>& shownTips() {
    // Weak entries: the list keeps no tip alive, and those gone are dropped when the next tip is
    // placed.
    static auto* tips = new std::vector<std::weak_ptr<orv::UILabel>>();
    return *tips;
}

// The view at the top of `view`'s tree: its window when it is in one.
const orv::UIView* rootOf(const orv::UIView& view) {
    // The pointer owns nothing; it is for comparing and converting while the tree stands.
    const orv::UIView* root = &view;
    for (auto up = view.superview(); up; up = up->superview()) root = up.get();
    return root;
}

// Two tips at once (a screen's, and the one of the screen below that a change just closed)
// would be drawn one over the other, the newer hiding the older's words: the new tip moves
// down, below every tip of its window that its place would cover, so that both are read.
void placeBesideShownTips(const std::shared_ptr<orv::UILabel>& label) {
    // The tip must already be in its view: without a superview it would be its own root, match no
    // other tip and stay where it is.
    orv::UILabel& tip = *label;
    auto& tips = shownTips();
    std::erase_if(tips, [](const std::weak_ptr<orv::UILabel>& weak) {
        auto shown = weak.lock();
        return !shown || !shown->superview();
    });
    const orv::UIView* root = rootOf(tip);
    constexpr double kGap = 6;
    for (bool moved = true; moved;) {
        moved = false;
        // Measured again after each move, since the new place may cover another tip; the loop ends
        // once a full pass finds no overlap. Both rectangles are in the root's coordinates,
        // because tips may sit in different views.
        const orv::Rect mine = tip.convertRectToView(tip.bounds(), root);
        for (const auto& weak : tips) {
            auto other = weak.lock();
            if (!other || other->isHidden() || rootOf(*other) != root) continue;
            const orv::Rect theirs = other->convertRectToView(other->bounds(), root);
            if (!orv::rectIntersectsRect(mine, theirs)) continue;
            // Example: a shown tip ending at y 100 and a new one starting at 80 give 100 + 6 - 80
            // = 26, which puts the new top at 106. Overlapping tips make this positive, so the
            // moves go downwards.
            const double down = orv::rectGetMaxY(theirs) + kGap - orv::rectGetMinY(mine);
            tip.setCenter(orv::Point{tip.center().x, tip.center().y + down});
            moved = true;
            break;
        }
    }
    // Added only now, so that the tip is not compared with itself above.
    tips.push_back(label);
}

}  // namespace

// ---- Tips -----------------------------------------------------------------------------------

std::shared_ptr<orv::UILabel> showTip(orv::UIView& view, const std::string& text, const orv::Size& size,
                                      bool trueSize, double seconds, double fontSize, const orv::Point& center) {
    auto label = std::make_shared<orv::UILabel>();
    label->setFont(orv::UIFont::systemFontOfSize(fontSize));
    label->setText(text);
    label->setNumberOfLines(0);
    label->setTextAlignment(orv::NSTextAlignment::Center);
    label->setTextColor(orv::UIColor::whiteColor());
    label->layer()->setCornerRadius(5);
    label->setClipsToBounds(true);
    // `size` has two meanings: the exact size of the tip when trueSize is set, otherwise the
    // padding added to the measured text. Text of 100 by 20 with {8, 8} gives 108 by 28. Text
    // wraps at a width of 300 when measured.
    if (trueSize) {
        label->setFrame(orv::Rect{{0, 0}, size});
    } else {
        const orv::Size fits = orv::TextLayout::sizeWithFont(text, label->font(), orv::Size{300, 100000});
        label->setFrame(orv::makeRect(0, 0, fits.width + size.width, fits.height + size.height));
        label->setCenter(boundsCenter(view));
    }
    label->setCenter(center);
    label->setBackgroundColor(orv::UIColor::colorWithRGB(0, 0.6));
    view.addSubview(label);
    placeBesideShownTips(label);
    // The callbacks below hold the tip weakly, so the timer and the fade do not keep it alive; if
    // it went away early they do nothing.
    std::weak_ptr<orv::UILabel> weak = label;
    // Its time counts from the first frame that shows it.
    orv::FirstShown::afterShownFor(label, seconds, [weak] {
        auto tip = weak.lock();
        if (!tip) return;
        orv::UIView::animateWithDuration(0.5, [&] { tip->setAlpha(0); }, [weak](bool) {
            if (auto gone = weak.lock()) gone->removeFromSuperview();
        });
    });
    return label;
}

std::string failureTipOf(const orv::ErrorPtr& error, std::string_view words) {
    // A refused session comes first and replaces the caller's words, whatever else the error
    // names.
    if (orv::sdk::KSVIsSessionRefusedError(error)) return orv::sdk::kKSVSessionRefusedMessage;
    const std::string disk = storageFaultWords(error);
    if (disk.empty()) return std::string(words);
    // The network's words would blame what did not fail.
    if (words == kNetworkFailedTip) return disk;
    // Other words stay in front, as they say what failed, and the disk's words follow as the
    // cause.
    return std::string(words) + "：" + disk;
}

std::shared_ptr<orv::UILabel> showTip(orv::UIView& view, const std::string& text) {
    return showTip(view, text, orv::Size{8, 8}, false, 1.5, 16, boundsCenter(view));
}

// ---- Margins --------------------------------------------------------------------------------

void setMargin(orv::UIView& view, bool left, bool top, bool right, bool bottom, bool width, bool height) {
    // True lets that margin or dimension stretch when the superview resizes; it does not pin it.
    // The mask is replaced as a whole, so flags set earlier are lost, and all false leaves the
    // view fixed.
    uint32_t mask = orv::UIViewAutoresizingNone;
    if (left) mask |= orv::UIViewAutoresizingFlexibleLeftMargin;
    if (width) mask |= orv::UIViewAutoresizingFlexibleWidth;
    if (right) mask |= orv::UIViewAutoresizingFlexibleRightMargin;
    if (top) mask |= orv::UIViewAutoresizingFlexibleTopMargin;
    if (height) mask |= orv::UIViewAutoresizingFlexibleHeight;
    if (bottom) mask |= orv::UIViewAutoresizingFlexibleBottomMargin;
    view.setAutoresizingMask(mask);
}

// ---- Default font ---------------------------------------------------------------------------

void installDefaultFont() { orv::UIFont::replaceSystemFont(kDefaultFontName); }

void applyDefaultFont(orv::UIView& view) {
    // Only the point size is carried over; the old font's name and weight are dropped.
    auto designed = [](const orv::UIFont& font) { return orv::UIFont::systemFontOfSize(font.pointSize); };
    if (auto* label = dynamic_cast<orv::UILabel*>(&view)) label->setFont(designed(label->font()));
    if (auto* field = dynamic_cast<orv::UITextField*>(&view)) field->setFont(designed(field->font()));
    if (auto* button = dynamic_cast<orv::UIButton*>(&view))
        if (const auto& title = button->titleLabel()) title->setFont(designed(title->font()));
    // A copy: setting a font may lay the view out again.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) applyDefaultFont(*sub);
}

// ---- Debug ----------------------------------------------------------------------------------

void print(const orv::UIView& view, int depth) {
    std::ostringstream line;
    // Four spaces per level, so depth 2 indents by 8. A negative depth counts as 0, as the cast to
    // size_t would turn it into a huge length.
    line << std::string(static_cast<size_t>(std::max(0, depth)) * 4, ' ') << view;
    orv::logInfo("UIView", line.str());
    for (const auto& sub : view.subviews()) print(*sub, depth + 1);
}

void printSubViews(const orv::UIView& view) { print(view, 0); }

// ---- Corner radius --------------------------------------------------------------------------

void setCornerRadius(orv::UIView& view, double radius) {
    // The radius is kept as the caller gave it, since the layer below gets it multiplied by the
    // screen scale.
    view.setRetainNonatomicProperty(std::make_shared<double>(radius), &kCornerRadiusKey);
    const double s = orv::UIScreen::mainScreen().scale();
    const orv::Point center = view.center();
    const orv::Size size = view.bounds().size;
    // The frame must be set under the identity transform, because a frame set under a scale would
    // give other bounds. Example at scale 2: a view of 100 by 40 with radius 10 gets bounds of 200
    // by 80 and a layer radius of 20, and the scale of 1/2 then shows it as 100 by 40 with radius
    // 10. The centre is put back last, as the new frame moved it.
    view.setTransform(orv::AffineTransform::identity());
    view.setFrame(orv::makeRect(0, 0, s * size.width, s * size.height));
    view.setTransform(orv::AffineTransform::makeScale(1 / s, 1 / s));
    view.setCenter(center);
    view.layer()->setCornerRadius(s * radius);
    view.setClipsToBounds(true);
}

double cornerRadius(const orv::UIView& view) {
    // The radius asked for, not the layer's scaled one; 0 when none was set.
    auto radius = view.getAssociativeValue<double>(&kCornerRadiusKey);
    return radius ? *radius : 0;
}

// ---- Nibs -----------------------------------------------------------------------------------

void registerNib(const std::string& name, NibBuilder builder) { nibs()[name] = std::move(builder); }

std::shared_ptr<orv::UIView> instanceWithNibName(const std::string& className, const std::string& nibName,
                                                 const std::shared_ptr<orv::Object>& owner) {
    auto it = nibs().find(nibName);
    // An unknown name and an empty builder both give null; calling an empty std::function would
    // throw.
    if (it == nibs().end() || !it->second) return nullptr;
    std::shared_ptr<orv::UIView> found;
    for (const auto& object : it->second(owner)) {
        auto view = std::dynamic_pointer_cast<orv::UIView>(object);
        if (!view) continue;
        // Done for each view the builder returns, not just the one answered, so the others get the
        // default font too.
        applyDefaultFont(*view);
        // The first view of the class, or of a subclass, wins; null when none matches.
        if (!found && view->isKindOfClass(className)) found = view;
    }
    return found;
}

// ---- Velocity -------------------------------------------------------------------------------

double velocityX(const orv::UIScrollView& scrollView) { return scrollView.currentVelocity().x; }
double velocityY(const orv::UIScrollView& scrollView) { return scrollView.currentVelocity().y; }
// Gives both parts from one reading, where velocityX and velocityY each take their own.
orv::Point velocity(const orv::UIScrollView& scrollView) { return scrollView.currentVelocity(); }

}  // namespace orv::views
