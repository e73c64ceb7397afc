/*
 * Keeps one inner bar whose width stands for a fraction: setProgress picks how a change is shown,
 * and updateAnimated works out the new frame and applies it.
 */
#include "guides/lists/VXRProgressIndicatorView.h"

#include "platform/foundation/ThreadCheck.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::guides {

VXRProgressIndicatorView::VXRProgressIndicatorView(const orv::Rect& frame) : orv::UIView(frame) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    setBackgroundColor(*style.colorE3E3E3());
    progressView_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 0, frame.size.height));
    progressView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight);
    progressView_->setBackgroundColor(*style.colorFA9F00());
    addSubview(progressView_);
}

void VXRProgressIndicatorView::setProgress(float progress) {
    ORV_DCHECK_MAIN_THREAD();
    if (progress == progress_) return;
    const bool grows = progress > progress_;
    progress_ = progress;
    updateAnimated(grows);
}

void VXRProgressIndicatorView::updateAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect f = progressView_->frame();
    // Worked out from the bounds of the moment: 200 points at 0.25 gives 50. After a change of the
    // view's width call this method, since setProgress returns early on an equal fraction.
    f.size.width = bounds().size.width * progress_;
    if (!animated) {
        progressView_->setFrame(f);
        return;
    }
    // The block holds the bar itself, not this view.
    auto bar = progressView_;
    orv::UIView::animateWithDuration(0.4, [bar, f] { bar->setFrame(f); });
}

}  // namespace orv::guides
