#pragma once
// The view of a container controller (navigation, tab bar): it lets its controller lay out
// the bars and the shown screen whenever it lays out.
// Thread-safety: main thread only.
#include <functional>

#include "platform/ui/UIView.h"

namespace orv {

class UILayoutContainerView : public UIView {
    ORV_CLASS(UILayoutContainerView, UIView)
public:
    UILayoutContainerView() = default;
    explicit UILayoutContainerView(const Rect& frame) : UIView(frame) {}
    void setLayoutHandler(std::function<void()> handler) { onLayout_ = std::move(handler); }
    void layoutSubviews() override {
        if (onLayout_) onLayout_();
    }

private:
    std::function<void()> onLayout_;
};

}  // namespace orv
