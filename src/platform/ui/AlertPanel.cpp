#include "platform/ui/AlertPanel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace orv::detail {

namespace {

constexpr double kAlertMargin = 16;
constexpr double kButtonHeight = 44;
// Room kept on either side of a button's title.
constexpr double kButtonPadding = 8;
// Space kept free above and below the tallest alert.
constexpr double kScreenMargin = 20;
// A title that does not fit keeps at most this many lines.
constexpr int32_t kCutTitleLines = 3;
// The row of a button set apart, above the title.
constexpr double kApartRowHeight = 36;

double maxPanelHeight() { return UIScreen::mainScreen().bounds().size.height - 2 * kScreenMargin; }

struct PanelRegistry {
    std::shared_ptr<UIWindow> window;
    // The panels that show, oldest first; the registry keeps them alive meanwhile.
    std::vector<std::shared_ptr<UIView>> panels;
};

// Made once and never destroyed, so that nothing here runs during the exit.
PanelRegistry& registry() {
    static auto* r = new PanelRegistry();
    return *r;
}

}  // namespace

AlertPanelCore::~AlertPanelCore() {
    if (dismissTimer) RunLoop::main().cancel(dismissTimer);
}

int64_t AlertPanelCore::addButton(UIView& panel, const std::string& title, std::function<void(int64_t)> tapped,
                                  bool apart) {
    ORV_DCHECK_MAIN_THREAD();
    const auto index = static_cast<int64_t>(titles.size());
    titles.push_back(title);
    auto button = std::make_shared<UIAlertButton>();
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRGB(0x007AFF), UIControlStateNormal);
    button->addTarget(WeakReference(), [tapped, index](const std::shared_ptr<UIControl>&, UIControlEvents) {
        tapped(index);
    }, UIControlEventTouchUpInside);
    buttons.push_back(button);
    pictures.push_back(nullptr);
    if (!apart || apartRow) {
        panel.addSubview(button);
        return index;
    }
    // In a row of its own, not among the panel's buttons: it keeps its quieter look where the
    // application restyles the alerts' buttons.
    apartIndex = index;
    button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    button->setTitleColor(UIColor::colorWithRGB(0x8E8E93), UIControlStateNormal);
    apartRow = std::make_shared<UIView>(Rect{});
    apartRow->addSubview(button);
    panel.addSubview(apartRow);
    return index;
}

std::string AlertPanelCore::titleAt(int64_t index) const {
    ORV_DCHECK_MAIN_THREAD();
    if (index < 0 || index >= static_cast<int64_t>(titles.size())) return "";
    return titles[static_cast<size_t>(index)];
}

void AlertPanelCore::placeSeparator(UIView& panel, size_t n, const Rect& frame, bool band) {
    while (separators.size() <= n) {
        auto line = std::make_shared<UIView>(Rect{});
        line->setUserInteractionEnabled(false);
        separators.push_back(line);
    }
    const auto& line = separators[n];
    line->setBackgroundColor(band ? UIColor::colorWithRGB(0xEFEFF4) : UIColor::colorWithRGB(0xC8C7CC));
    line->setFrame(frame);
    line->setHidden(false);
    // Over the buttons, whose own grounds (a restyled panel's too) would hide it.
    if (line->superview().get() != &panel) panel.addSubview(line);
    else panel.bringSubviewToFront(line.get());
}

void AlertPanelCore::hideSeparatorsFrom(size_t n) {
    for (size_t i = n; i < separators.size(); ++i) separators[i]->setHidden(true);
}

AlertPanelCore::Body AlertPanelCore::layoutBody(UIView& panel, double width, bool sideBySide, double maxHeight,
                                                double top) {
    // Two buttons stand side by side when both titles fit half the width; else one per row,
    // so that no title is cut. The button set apart stands above them all (layout).
    std::vector<size_t> column;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (static_cast<int64_t>(i) != apartIndex) column.push_back(i);
    bool pair = sideBySide && column.size() == 2;
    for (size_t i : column)
        pair = pair && TextLayout::measure(titles[i], buttons[i]->titleLabel()->font(), 0).size.width <=
                           width / 2 - 2 * kButtonPadding;
    const double buttonsHeight = pair ? kButtonHeight : kButtonHeight * static_cast<double>(column.size());
    const double textWidth = width - 2 * kAlertMargin;
    auto shows = [](const std::shared_ptr<UILabel>& label) { return label && !label->text().empty(); };
    double titleHeight = shows(titleLabel) ? titleLabel->sizeThatFits(Size{textWidth, 0}).height : 0;
    double messageHeight = shows(messageLabel) ? messageLabel->sizeThatFits(Size{textWidth, 0}).height : 0;

    // The panel never grows past the screen, so that its buttons stay where a finger reaches
    // them: texts too long for the room above the buttons are cut to whole lines, the title
    // to a few, the message to what is left, and the labels draw the cut with an ellipsis.
    const double labelGaps = (shows(titleLabel) ? 8 : 0) + (shows(messageLabel) ? 8 : 0);
    const double room = maxHeight - kAlertMargin - labelGaps - 8 - buttonsHeight;
    if (titleHeight + messageHeight > room) {
        auto cut = [textWidth](const UILabel& label, int32_t lines, double height) {
            return TextLayout::measure(label.text(), label.font(), textWidth, lines, height, label.lineBreakMode())
                .size.height;
        };
        if (shows(titleLabel)) titleHeight = cut(*titleLabel, kCutTitleLines, std::max(room, 1.0));
        if (shows(messageLabel)) messageHeight = cut(*messageLabel, 0, std::max(room - titleHeight, 1.0));
    }

    double y = top + kAlertMargin;
    for (const auto& [label, height] : {std::pair{titleLabel, titleHeight}, std::pair{messageLabel, messageHeight}}) {
        if (!shows(label)) {
            if (label) label->setFrame(Rect{});
            continue;
        }
        label->setFrame(makeRect(kAlertMargin, y, textWidth, height));
        y += height + 8;
    }
    y += 8;
    size_t lines = 0;
    if (pair) {
        buttons[column[0]]->setFrame(makeRect(0, y, width / 2, kButtonHeight));
        buttons[column[1]]->setFrame(makeRect(width / 2, y, width / 2, kButtonHeight));
        placeSeparator(panel, lines++, makeRect(0, y, width, kPanelHairline));
        placeSeparator(panel, lines++, makeRect(width / 2, y, kPanelHairline, kButtonHeight));
        return Body{y + kButtonHeight, lines};
    }
    for (size_t i : column) {
        buttons[i]->setFrame(makeRect(0, y, width, kButtonHeight));
        placeSeparator(panel, lines++, makeRect(0, y, width, kPanelHairline));
        y += kButtonHeight;
    }
    return Body{y, lines};
}

double AlertPanelCore::layout(UIView& panel, double width, bool sideBySide) {
    ORV_DCHECK_MAIN_THREAD();
    const Body alone = layoutBody(panel, width, sideBySide, maxPanelHeight(), 0);
    centreShift = 0;
    if (apartIndex < 0 || apartIndex >= static_cast<int64_t>(buttons.size())) {
        hideSeparatorsFrom(alone.lines);
        return alone.bottom;
    }
    // The button set apart stands above the title, and the panel grows upwards for it: every
    // other button stays where it stands without it, its bottom where the centred panel's
    // would be, so that a tap meant for one of them cannot land on it. The texts are cut
    // further only where the screen has no room above.
    const double room = (maxPanelHeight() + alone.bottom) / 2 - kApartRowHeight;
    const Body body = layoutBody(panel, width, sideBySide, room < alone.bottom ? room : maxPanelHeight(), kApartRowHeight);
    apartRow->setFrame(makeRect(0, 0, width, kApartRowHeight));
    buttons[static_cast<size_t>(apartIndex)]->setFrame(apartRow->bounds());
    size_t lines = body.lines;
    placeSeparator(panel, lines++, makeRect(0, kApartRowHeight, width, kPanelHairline));
    hideSeparatorsFrom(lines);
    centreShift = (alone.bottom - body.bottom) / 2;
    return body.bottom;
}

double AlertPanelCore::layoutSheet(UIView& panel, double width, int64_t cancelIndex) {
    ORV_DCHECK_MAIN_THREAD();
    constexpr double kColumns = 4, kCellHeight = 92, kIconSide = 48, kBand = 6, kRowHeight = 50;
    double y = 0;
    if (titleLabel && !titleLabel->text().empty()) {
        const Size s = titleLabel->sizeThatFits(Size{width - 2 * kAlertMargin, 0});
        titleLabel->setFrame(makeRect(kAlertMargin, 14, width - 2 * kAlertMargin, s.height));
        y = 14 + s.height + 14;
    } else if (titleLabel) {
        titleLabel->setFrame(Rect{});
    }
    const bool grid = std::any_of(pictures.begin(), pictures.end(), [](const auto& p) { return p != nullptr; });
    size_t lines = 0, cell = 0;
    const double cellWidth = width / kColumns;
    if (grid && y > 0) placeSeparator(panel, lines++, makeRect(0, y, width, kPanelHairline));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        if (static_cast<int64_t>(i) == cancelIndex) continue;
        if (!grid) {
            if (y > 0) placeSeparator(panel, lines++, makeRect(0, y, width, kPanelHairline));
            b->setFrame(makeRect(0, y, width, kRowHeight));
            y += kRowHeight;
            continue;
        }
        // A grid cell: the picture above, the name below it (the button keeps its title).
        const double column = static_cast<double>(cell % 4), row = static_cast<double>(cell / 4);
        const Rect frame = makeRect(column * cellWidth, y + row * kCellHeight, cellWidth, kCellHeight);
        b->setFrame(frame);
        b->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        b->setTitleColor(UIColor::colorWithRGB(0x555555), UIControlStateNormal);
        const double titleTop = 12 + kIconSide + 8, titleHeight = 16;
        const double shift = titleTop + titleHeight / 2 - kCellHeight / 2;
        b->setTitleEdgeInsets(EdgeInsets{shift, 0, -shift, 0});
        if (const auto& picture = pictures[i]) picture->setFrame(makeRect((cellWidth - kIconSide) / 2, 12, kIconSide, kIconSide));
        ++cell;
    }
    if (grid) y += std::ceil(static_cast<double>(cell) / kColumns) * kCellHeight;
    if (cancelIndex >= 0 && cancelIndex < static_cast<int64_t>(buttons.size())) {
        placeSeparator(panel, lines++, makeRect(0, y, width, kBand), true);
        y += kBand;
        buttons[static_cast<size_t>(cancelIndex)]->setFrame(makeRect(0, y, width, kRowHeight));
        y += kRowHeight;
    }
    hideSeparatorsFrom(lines);
    return y;
}

void AlertPanelCore::setPicture(UIView& panel, int64_t index, std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    if (index < 0 || index >= static_cast<int64_t>(buttons.size())) return;
    auto& picture = pictures[static_cast<size_t>(index)];
    if (!image) {
        if (picture) picture->removeFromSuperview();
        picture = nullptr;
        return;
    }
    if (!picture) {
        picture = std::make_shared<UIImageView>(Rect{});
        picture->setUserInteractionEnabled(false);
        buttons[static_cast<size_t>(index)]->addSubview(picture);
    }
    picture->setImage(std::move(image));
    panel.setNeedsLayout();
}

void AlertPanelCore::showPanel(const std::shared_ptr<UIView>& panel, bool atBottom) const {
    ORV_DCHECK_MAIN_THREAD();
    auto& r = registry();
    if (!r.window) {
        r.window = std::make_shared<UIWindow>();
        r.window->setWindowLevel(UIWindowLevelAlert);
        r.window->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    }
    r.panels.push_back(panel);
    r.window->addSubview(panel);
    const Rect b = r.window->bounds();
    Rect f = panel->frame();
    f.origin.x = (b.size.width - f.size.width) / 2;
    f.origin.y = atBottom ? b.size.height - f.size.height : (b.size.height - f.size.height) / 2 + centreShift;
    panel->setFrame(f);
    r.window->setHidden(false);
}

void AlertPanelCore::removePanel(const std::shared_ptr<UIView>& panel) {
    auto& r = registry();
    panel->removeFromSuperview();
    std::erase(r.panels, panel);
    if (r.panels.empty() && r.window) r.window->setHidden(true);
}

std::vector<std::shared_ptr<UIView>> AlertPanelCore::shownPanels() { return registry().panels; }

void AlertPanelCore::present(const std::shared_ptr<UIView>& panel, bool atBottom, const std::function<void()>& will,
                             const std::function<void()>& did) {
    ORV_DCHECK_MAIN_THREAD();
    if (visible) return;
    will();
    visible = true;
    showPanel(panel, atBottom);
    did();
}

void AlertPanelCore::dismiss(const std::shared_ptr<UIView>& panel, bool animated, const std::function<void()>& will,
                             std::function<void()> did) {
    ORV_DCHECK_MAIN_THREAD();
    if (!visible) return;
    visible = false;
    will();
    if (dismissTimer) RunLoop::main().cancel(dismissTimer);
    dismissTimer = 0;
    auto finish = [panel, did = std::move(did)] {
        removePanel(panel);
        did();
    };
    if (!animated) {
        finish();
        return;
    }
    dismissTimer = RunLoop::main().postDelayed(kPanelDismissDuration, [this, finish] {
        dismissTimer = 0;
        finish();
    }, this);
}

}  // namespace orv::detail

