/*
 * Shows one web page and turns a pull beyond the top or bottom of its content into a callback.
 * loadUrl makes this view the delegate of both the web view and its scroll view, so scrolling
 * drives the two gap labels, and the end of a drag compares the same distances with dragLength_ to
 * decide which block runs.
 */
#include "guides/reader/VXRCityChapterView.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UILabel.h"

namespace orv::guides {

VXRCityChapterView::VXRCityChapterView(const orv::Rect& frame) : orv::UIView(frame) {
    // The platform's textured scroll-view background.
    setBackgroundColor(orv::UIColor::colorWithRGB(0x6D7279));
}

VXRCityChapterView::~VXRCityChapterView() { stop(); }

void VXRCityChapterView::stop() {
    ORV_DCHECK_MAIN_THREAD();
    if (!webView_) return;
    webView_->removeFromSuperview();
    if (webView_->isLoading()) {
        webView_->stopLoading();
        webView_->setDelegate({});
        if (const auto& scroll = webView_->scrollView()) scroll->setDelegate({});
    }
    webView_.reset();
}

void VXRCityChapterView::loadUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    stop();
    webView_ = std::make_shared<orv::UIWebView>(bounds());
    webView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    webView_->setBackgroundColor(orv::UIColor::clearColor());
    // shared_from_this needs a shared_ptr owner, so loadUrl cannot be called from a constructor.
    auto self = std::static_pointer_cast<VXRCityChapterView>(shared_from_this());
    webView_->setDelegate(std::static_pointer_cast<orv::UIWebViewDelegate>(self));
    if (const auto& scroll = webView_->scrollView()) scroll->setDelegate(std::static_pointer_cast<orv::UIScrollViewDelegate>(self));
    addSubview(webView_);
    webView_->loadRequest(url);
    webView_->setScalesPageToFit(true);
}

std::shared_ptr<orv::UILabel> VXRCityChapterView::makeLable() {
    auto label = std::make_shared<orv::UILabel>(orv::makeRect(0, 0, bounds().size.width, dragLength_));
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setTextAlignment(orv::NSTextAlignment::Center);
    // Index 0 puts the label behind the web view.
    insertSubview(label, 0);
    return label;
}

double VXRCityChapterView::pulledPastBottom(const orv::UIScrollView& scroll) const {
    // Content 1000 high in a view 500 high gives 0 at offset 500 and 60 at offset 560.
    return scroll.contentOffset().y + bounds().size.height - scroll.contentSize().height;
}

void VXRCityChapterView::scrollViewDidScroll(orv::UIScrollView& scroll) {
    ORV_DCHECK_MAIN_THREAD();
    const double y = scroll.contentOffset().y, w = bounds().size.width, h = bounds().size.height;
    if (y < 0) {
        if (!upLable_) upLable_ = makeLable();
        // The gap is -y high, so its middle is at -y / 2: at y = -60 the centre is at 30 and, with
        // a dragLength_ of 80, the text is still dragUpText.
        upLable_->setCenter(orv::makePoint(w / 2, -y / 2));
        upLable_->setText(-y < dragLength_ ? dragUpText : releseUpText);
    } else if (upLable_) {
        upLable_->removeFromSuperview();
        upLable_.reset();
    }
    const double o = pulledPastBottom(scroll);
    if (o > 0) {
        if (!downLable_) downLable_ = makeLable();
        downLable_->setCenter(orv::makePoint(w / 2, h - o / 2));
        downLable_->setText(o > dragLength_ ? releseDownText : dragDownText);
    } else if (downLable_) {
        downLable_->removeFromSuperview();
        downLable_.reset();
    }
}

void VXRCityChapterView::scrollViewDidEndDragging(orv::UIScrollView& scroll, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // The block is copied before it is called, so it may replace or clear the member while it
    // runs.
    if (scroll.contentOffset().y < -dragLength_)
        if (auto block = dragUpBlock) block();
    if (pulledPastBottom(scroll) > dragLength_)
        if (auto block = dragDownBlock) block();
}

}  // namespace orv::guides
