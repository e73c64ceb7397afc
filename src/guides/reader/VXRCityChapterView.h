#pragma once
// VXRCityChapterView: a page view holding one web view, whose content pulled past its top or
// its bottom shows a label in the gap ("pull" texts until the pull is dragLength deep, then
// "release" texts) and, released that far, runs the block of that edge. A view of the guide
// reader's kit that no screen uses at present.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"
#include "platform/web/UIWebView.h"

namespace orv { class UILabel; }

namespace orv::guides {

class VXRCityChapterView : public orv::UIView, public orv::UIWebViewDelegate, public orv::UIScrollViewDelegate {
    ORV_CLASS(VXRCityChapterView, orv::UIView)
public:
    VXRCityChapterView() : VXRCityChapterView(orv::Rect{}) {}
    explicit VXRCityChapterView(const orv::Rect& frame);
    ~VXRCityChapterView() override;

    // A new web view filling the view loads the URL (the last one is dropped first).
    void loadUrl(const std::string& url);
    // Drops the web view, stopping its load.
    void stop();

    const std::shared_ptr<orv::UIWebView>& webView() const { return webView_; }
    std::string dragDownText, releseDownText, dragUpText, releseUpText;
    std::function<void()> dragUpBlock, dragDownBlock;
    double dragLength() const { return dragLength_; }
    void setDragLength(double length) { dragLength_ = length; }
    const std::shared_ptr<orv::UILabel>& upLable() const { return upLable_; }
    const std::shared_ptr<orv::UILabel>& downLable() const { return downLable_; }

    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(orv::UIScrollView& scrollView, bool decelerate) override;

private:
    std::shared_ptr<orv::UILabel> makeLable();
    // How far the content is pulled past its bottom (0 or less: not at all).
    double pulledPastBottom(const orv::UIScrollView& scrollView) const;

    std::shared_ptr<orv::UIWebView> webView_;
    std::shared_ptr<orv::UILabel> upLable_, downLable_;
    double dragLength_ = 80;
};

}  // namespace orv::guides
