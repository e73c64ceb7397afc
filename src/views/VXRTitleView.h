#pragma once
// VXRTitleView: the title in a screen's navigation bar: one line of title text, or a title with
// a smaller grey subtitle below it, sized to its texts. The base screen puts a new one into its
// navigation item whenever its title or subtitle changes (zero frame, centred where the old
// one was) and gives it the title first, then the subtitle.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace orv::views {

class VXRTitleView : public orv::UIView {
    ORV_CLASS(VXRTitleView, orv::UIView)
public:
    // initWithFrame: (a zero frame is fine).
    explicit VXRTitleView(const orv::Rect& frame = orv::Rect{});

    // An equal text changes nothing; another one is kept and the view laid out again.
    void setTitle(const std::string& title);
    void setSubTitle(const std::string& subTitle);
    // Sizes the labels and the view to the texts.
    void layoutView();
    // The platform's frame change, then layoutView().
    void setFrame(const orv::Rect& frame) override;

    const std::string& title() const { return title_; }
    const std::string& subTitle() const { return subTitle_; }
    // Made on first need (null before).
    const std::shared_ptr<orv::UILabel>& titleLable() const { return titleLable_; }
    void setTitleLable(std::shared_ptr<orv::UILabel> label) { titleLable_ = std::move(label); }
    const std::shared_ptr<orv::UILabel>& subTitleLable() const { return subTitleLable_; }
    void setSubTitleLable(std::shared_ptr<orv::UILabel> label) { subTitleLable_ = std::move(label); }

private:
    std::shared_ptr<orv::UILabel> makeLabel(uint32_t rgb);

    std::string title_;
    std::string subTitle_;
    std::shared_ptr<orv::UILabel> titleLable_;
    std::shared_ptr<orv::UILabel> subTitleLable_;
};

}  // namespace orv::views
