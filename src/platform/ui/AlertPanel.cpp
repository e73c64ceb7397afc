#include "platform/ui/AlertPanel.h"

#include <algorithm>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace orv::detail {

namespace {

constexpr double kAlertMargin = 16;
constexpr double kButtonHeight = 44;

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

int64_t AlertPanelCore::addButton(UIView& panel, const std::string& title, std::function<void(int64_t)> tapped) {
    const auto index = static_cast<int64_t>(titles.size());
    titles.push_back(title);
    auto button = std::make_shared<UIAlertButton>();
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRGB(0x007AFF), UIControlStateNormal);
    button->addTarget(WeakReference(), [tapped, index](const std::shared_ptr<UIControl>&, UIControlEvents) {
        tapped(index);
    }, UIControlEventTouchUpInside);
    buttons.push_back(button);
    panel.addSubview(button);
    return index;
}

std::string AlertPanelCore::titleAt(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(titles.size())) return "";
    return titles[static_cast<size_t>(index)];
}

double AlertPanelCore::layout(double width, bool sideBySide) {
    double y = kAlertMargin;
    for (const auto& label : {titleLabel, messageLabel}) {
        if (!label || label->text().empty()) {
            if (label) label->setFrame(Rect{});
            continue;
        }
        Size s = label->sizeThatFits(Size{width - 2 * kAlertMargin, 0});
        label->setFrame(makeRect(kAlertMargin, y, width - 2 * kAlertMargin, s.height));
        y += s.height + 8;
    }
    y += 8;
    if (sideBySide && buttons.size() == 2) {
        buttons[0]->setFrame(makeRect(0, y, width / 2, kButtonHeight));
        buttons[1]->setFrame(makeRect(width / 2, y, width / 2, kButtonHeight));
        return y + kButtonHeight;
    }
    for (const auto& b : buttons) {
        b->setFrame(makeRect(0, y, width, kButtonHeight));
        y += kButtonHeight;
    }
    return y;
}

void AlertPanelCore::showPanel(const std::shared_ptr<UIView>& panel, bool atBottom) {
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
    f.origin.y = atBottom ? b.size.height - f.size.height : (b.size.height - f.size.height) / 2;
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
    if (visible) return;
    will();
    visible = true;
    showPanel(panel, atBottom);
    did();
}

void AlertPanelCore::dismiss(const std::shared_ptr<UIView>& panel, bool animated, const std::function<void()>& will,
                             std::function<void()> did) {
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

