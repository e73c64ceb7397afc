/*
 * Lays out a navigation title from a title and an optional subtitle. Each text setter and frame
 * change ends in layoutView, which creates the labels on demand, measures them and then sets the
 * view's own bounds from the result. A label is kept once made and is given an empty text when it
 * has nothing to show.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/VXRTitleView.h"

#include <algorithm>

namespace orv::views {

using orv::Rect;
using orv::Size;

namespace {

constexpr uint32_t kTitleColor = 0x606060;
constexpr uint32_t kSubTitleColor = 0xA4A4A4;

// UILabel(SetFontSize): the label's own font at another size.
void setTitleFontSize(orv::UILabel& label, double size) { label.setFont(label.font().fontWithSize(size)); }

}  // namespace

VXRTitleView::VXRTitleView(const Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::clearColor());
    // The labels have a flexible-width mask, so letting the view resize them would disturb the
    // sizes layoutView gives them.
    setAutoresizesSubviews(false);
}

void VXRTitleView::setTitle(const std::string& title) {
    ORV_DCHECK_MAIN_THREAD();
    if (title == title_) return;
    title_ = title;
    layoutView();
}

void VXRTitleView::setSubTitle(const std::string& subTitle) {
    ORV_DCHECK_MAIN_THREAD();
    if (subTitle == subTitle_) return;
    subTitle_ = subTitle;
    layoutView();
}

void VXRTitleView::setFrame(const Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::setFrame(frame);
    layoutView();
}

std::shared_ptr<orv::UILabel> VXRTitleView::makeLabel(uint32_t rgb) {
    auto label = std::make_shared<orv::UILabel>();
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setTextColor(orv::UIColor::colorWithRGB(rgb));
    label->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    addSubview(label);
    return label;
}

void VXRTitleView::layoutView() {
    ORV_DCHECK_MAIN_THREAD();
    std::string t = title_, s = subTitle_;
    // A subtitle alone stands in the title's place.
    if (t.empty() && !s.empty()) {
        t = s;
        s.clear();
    }
    if (!t.empty() && !titleLable_) titleLable_ = makeLabel(kTitleColor);
    if (!s.empty() && !subTitleLable_) subTitleLable_ = makeLabel(kSubTitleColor);
    if (titleLable_) titleLable_->setText(t);
    if (subTitleLable_) subTitleLable_->setText(s);

    const double limit = bounds().size.width;
    auto measure = [limit](const std::shared_ptr<orv::UILabel>& label) {
        if (!label) return Size{};
        Size size = label->sizeThatFits(Size{0, 0});
        // A zero width, as in a view made without a frame, means no cap.
        if (limit != 0) size.width = std::min(size.width, limit);
        return size;
    };

    if (!s.empty()) {
        // Both labels exist here: a subtitle left in s implies a title in t, since a lone subtitle
        // was moved above.
        titleLable_->setFont(orv::UIFont::systemFontOfSize(16));
        setTitleFontSize(*subTitleLable_, 9);
        const Size ts = measure(titleLable_), ss = measure(subTitleLable_);
        // The extra 3 is the gap: text heights of 20 and 11 give 34, with the title centred at 10
        // and the subtitle at 28.5, so its top is at 23.
        const double w = std::max(ts.width, ss.width), h = ts.height + ss.height + 3;
        setBounds(orv::makeRect(0, 0, w, h));
        titleLable_->setBounds(Rect{{0, 0}, ts});
        titleLable_->setCenter(orv::makePoint(w / 2, ts.height / 2));
        subTitleLable_->setBounds(Rect{{0, 0}, ss});
        subTitleLable_->setCenter(orv::makePoint(w / 2, h - ss.height / 2));
        return;
    }
    // Without any label there is nothing to measure, and the bounds stay as they are.
    if (!titleLable_) return;
    titleLable_->setFont(orv::UIFont::systemFontOfSize(17));
    const Size ts = measure(titleLable_);
    setBounds(Rect{{0, 0}, ts});
    titleLable_->setFrame(Rect{{0, 0}, ts});
}

}  // namespace orv::views
