/*
 * Serves colours and fonts from weak slots behind one mutex. The getters end in color() or font(),
 * which answers the object still held or builds the default from its table entry or point size;
 * the setters overwrite the same slots. The rank and cell getters are aliases that call another
 * getter, so they share its slot and follow its setter.
 */
#include "views/VXRUIStyleConfig.h"

namespace orv::views {

namespace {

struct ColorValue {
    uint32_t rgb;
    double alpha;
};

// In the order of the slots.
constexpr ColorValue kColors[] = {
    {0xF39C11, 1}, {0xDFDFDF, 1}, {0xF8B848, 1}, {0xF6D192, 1}, {0xD1D1D1, 1}, {0xE3E3E3, 1},
    {0x696969, 1}, {0xF3F3F3, 1}, {0xA3A3A3, 1}, {0x333333, 1}, {0x787878, 1}, {0x000000, 0.05},
};

}  // namespace

VXRUIStyleConfig& VXRUIStyleConfig::sharedInstance() {
    // The instance is never deleted, so it stays usable while other statics are being destroyed;
    // its initialisation runs once even with several threads calling.
    static VXRUIStyleConfig* instance = new VXRUIStyleConfig();
    return *instance;
}

// The slot indexes both arrays unchecked, so it must be below SlotCount, and a new slot needs its
// kColors entry at the same position.
VXRUIStyleConfig::Color VXRUIStyleConfig::color(Slot slot) {
    std::lock_guard lock(mutex_);
    // Taking the strong reference and refilling an expired slot under one lock keeps two threads
    // from making two objects for the same slot.
    if (auto held = colors_[slot].lock()) return held;
    auto made = std::make_shared<const orv::UIColor>(
        orv::UIColor::colorWithRGB(kColors[slot].rgb, kColors[slot].alpha));
    // Only a weak reference is stored, so the returned pointer is what keeps the colour alive.
    colors_[slot] = made;
    return made;
}

// A null colour empties the slot, and the next getter builds the table's default again.
void VXRUIStyleConfig::setColor(Slot slot, const Color& c) {
    std::lock_guard lock(mutex_);
    colors_[slot] = c;
}

// The size counts only when a font is made: a live font put in by a setter comes back at whatever
// size it has.
VXRUIStyleConfig::Font VXRUIStyleConfig::font(std::weak_ptr<const orv::UIFont>& field, double size) {
    std::lock_guard lock(mutex_);
    if (auto held = field.lock()) return held;
    auto made = std::make_shared<const orv::UIFont>(orv::UIFont::systemFontOfSize(size));
    field = made;
    return made;
}

VXRUIStyleConfig::Color VXRUIStyleConfig::colorFA9F00() { return color(FA9F00); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorDFDFDF() { return color(DFDFDF); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorF8B848() { return color(F8B848); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorF6D192() { return color(F6D192); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorD1D1D1() { return color(D1D1D1); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorE3E3E3() { return color(E3E3E3); }
VXRUIStyleConfig::Color VXRUIStyleConfig::color696969() { return color(C696969); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorF3F3F3() { return color(F3F3F3); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorA3A3A3() { return color(A3A3A3); }
VXRUIStyleConfig::Color VXRUIStyleConfig::color333333() { return color(C333333); }
VXRUIStyleConfig::Color VXRUIStyleConfig::color787878() { return color(C787878); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorHighlighted() { return color(Highlighted); }
// Takes no lock here: mutex_ is not recursive, and color() locks it further down.
VXRUIStyleConfig::Color VXRUIStyleConfig::colorRank1() { return colorFA9F00(); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorRank2() { return colorF8B848(); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorRank3() { return colorF6D192(); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorRankDefault() { return colorD1D1D1(); }
VXRUIStyleConfig::Color VXRUIStyleConfig::colorCommonCellNormalBg() { return colorF3F3F3(); }
VXRUIStyleConfig::Font VXRUIStyleConfig::font12() { return font(font12_, 12); }
VXRUIStyleConfig::Font VXRUIStyleConfig::font14() { return font(font14_, 14); }

void VXRUIStyleConfig::setColorFA9F00(const Color& c) { setColor(FA9F00, c); }
void VXRUIStyleConfig::setColorDFDFDF(const Color& c) { setColor(DFDFDF, c); }
void VXRUIStyleConfig::setColorF8B848(const Color& c) { setColor(F8B848, c); }
void VXRUIStyleConfig::setColorF6D192(const Color& c) { setColor(F6D192, c); }
void VXRUIStyleConfig::setColorD1D1D1(const Color& c) { setColor(D1D1D1, c); }
void VXRUIStyleConfig::setColorE3E3E3(const Color& c) { setColor(E3E3E3, c); }
void VXRUIStyleConfig::setColor696969(const Color& c) { setColor(C696969, c); }
void VXRUIStyleConfig::setColorF3F3F3(const Color& c) { setColor(F3F3F3, c); }
void VXRUIStyleConfig::setColorA3A3A3(const Color& c) { setColor(A3A3A3, c); }
void VXRUIStyleConfig::setColor333333(const Color& c) { setColor(C333333, c); }
void VXRUIStyleConfig::setColor787878(const Color& c) { setColor(C787878, c); }
void VXRUIStyleConfig::setColorHighlighted(const Color& c) { setColor(Highlighted, c); }
void VXRUIStyleConfig::setFont14(const Font& f) {
    std::lock_guard lock(mutex_);
    font14_ = f;
}
void VXRUIStyleConfig::setFont12(const Font& f) {
    std::lock_guard lock(mutex_);
    font12_ = f;
}

}  // namespace orv::views
