/*
 * Drives two pull-to-refresh headers and a load-more footer from a scroll view's events. The owner
 * forwards scrolling, the end of a drag and the end of loading; from the offset each view picks
 * its state, asks its delegate whether a load is running, tells it to start one and holds extra
 * content inset open meanwhile. The finished call is what closes that inset and returns the view
 * to its idle state, so each load has to end with it. The festival header has its own subviews and
 * state display but relies on the base header's scroll handling.
 */
#include "views/ZPRRefreshTableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImage.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"

namespace orv::views {

namespace {

constexpr double kRefreshSquare = 5;
constexpr uint32_t kRefreshAccentRGB = 0xF39C11;
// Where the pull turns into a refresh, and where the squares begin to spread.
constexpr double kTriggerOffset = -55;
constexpr double kSpreadStart = -38;
// The part of the header kept in view while loading.
constexpr double kLoadingHeight = 60;
// The squares' and the spinner's centre: the middle of a 320-point-wide screen.
constexpr double kCentreX = 160;
// Measured upwards from the header's bottom edge, the part that a pull uncovers first.
constexpr double kCentreFromBottom = 34;

std::shared_ptr<orv::UIView> square() {
    auto view = std::make_shared<orv::UIView>(orv::makeRect(0, 0, kRefreshSquare, kRefreshSquare));
    view->setBackgroundColor(orv::UIColor::colorWithRGB(kRefreshAccentRGB, 1));
    view->setAlpha(1);
    return view;
}

// The pull distance: 0 at rest, negative while pulled down.
double pullOffset(orv::UIScrollView& scrollView, const orv::EdgeInsets& idle) {
    // With an idle top inset of 64 a resting list has offset -64, which gives 0; pulled to -104 it
    // gives -40. The idle inset is used rather than the scroll view's current one, so the larger
    // inset held while loading does not shift the result.
    return scrollView.contentOffset().y + idle.top;
}

}  // namespace

// ---- ScrollScaleView ------------------------------------------------------------------------

ScrollScaleView::ScrollScaleView(const orv::Rect& frame)
    : orv::UIView(frame), viewLT_(square()), viewRT_(square()), viewLB_(square()), viewRB_(square()) {
    for (const auto& v : {viewLT_, viewRT_, viewLB_, viewRB_}) addSubview(v);
    reset();
}

void ScrollScaleView::reset() {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Point middle = boundsCenter(this);
    // Equal in size and colour, the stacked squares look like a single one.
    for (const auto& v : {viewLT_, viewRT_, viewLB_, viewRB_}) v->setCenter(middle);
}

// Maps a pull of 0 to 17 points, the span between kSpreadStart and kTriggerOffset, to a shift of 0
// to 3.5 from 7.5, the middle of the 15-point view. At 17 the centres lie at 4 and 11, so the
// 5-point squares end up 2 points apart. The directions are -1 or 1 and choose the corner.
orv::Point ScrollScaleView::centerOfFactorDistance(double distance, int directionX, int directionY) {
    const double k = 3.5 / 17;
    return orv::Point{distance * directionX * k + 7.5, distance * directionY * k + 7.5};
}

void ScrollScaleView::scaleRaletaiveDeltaDistance(double distance) {
    ORV_DCHECK_MAIN_THREAD();
    viewLT_->setCenter(centerOfFactorDistance(distance, -1, -1));
    viewRT_->setCenter(centerOfFactorDistance(distance, 1, -1));
    viewLB_->setCenter(centerOfFactorDistance(distance, -1, 1));
    viewRB_->setCenter(centerOfFactorDistance(distance, 1, 1));
}

// ---- ZPRRefreshTableHeaderView --------------------------------------------------------------

ZPRRefreshTableHeaderView::~ZPRRefreshTableHeaderView() {
    // An id of 0 means that no hide is pending.
    if (hideTimer_) orv::RunLoop::main().cancel(hideTimer_);
}

void ZPRRefreshTableHeaderView::initWithFrame(const orv::Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    initializeWithFrame(frame, "blueArrow.png", orv::UIColor::colorWithWhite(120 / 255.0, 1));
}

// The image name is not used. The subviews are placed from the frame's bottom edge, so they show
// up as soon as the header's lower part is pulled into view.
void ZPRRefreshTableHeaderView::initializeWithFrame(const orv::Rect& frame, const std::string&,
                                                    const orv::UIColor& textColor) {
    ORV_DCHECK_MAIN_THREAD();
    setFrame(frame);
    const double h = frame.size.height, w = frame.size.width;
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(orv::UIColor::clearColor());

    // The 15-point size has to match the fixed 7.5 in centerOfFactorDistance; the origin given
    // here is replaced by setCenter.
    scrollScaleView_ = std::make_shared<ScrollScaleView>(orv::makeRect(kCentreX, 0, 15, 15));
    scrollScaleView_->setBackgroundColor(orv::UIColor::clearColor());
    scrollScaleView_->setCenter(orv::Point{kCentreX, h - kCentreFromBottom});
    addSubview(scrollScaleView_);

    statusLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(0, h - 22, w, 12));
    statusLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    statusLabel_->setFont(orv::UIFont::systemFontOfSize(12));
    statusLabel_->setTextColor(textColor);
    makeClear(statusLabel_);
    statusLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    addSubview(statusLabel_);

    activityView_ = VXRActivityIndicatorView::defaultActivityIndicatorView();
    activityView_->setCenter(orv::Point{kCentreX, h - kCentreFromBottom});
    activityView_->setHidden(true);
    addSubview(activityView_);

    // Comes last, since setState fills the label and sets up the views made above.
    setState(Normal);
}

// Without a delegate the idle inset is zero on all sides.
orv::EdgeInsets ZPRRefreshTableHeaderView::scrollViewInset() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate()) return d->zprRefreshTableHeaderContentInset(*this);
    return orv::EdgeInsets{};
}

// Without a delegate nothing counts as loading.
bool ZPRRefreshTableHeaderView::delegateIsLoading() {
    auto d = delegate();
    return d && d->zprRefreshTableHeaderDataSourceIsLoading(*this);
}

// Each subview is checked for null, so a state can be set before the subviews exist. Pulling
// changes only the text, because the squares are moved by the scroll handler. An unknown value
// changes no view but is still stored.
void ZPRRefreshTableHeaderView::setState(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    switch (state) {
        case Pulling:
            if (statusLabel_) statusLabel_->setText("释放刷新");
            break;
        case Normal:
            if (statusLabel_) statusLabel_->setText("下拉刷新");
            if (activityView_) activityView_->stopAnimating();
            if (scrollScaleView_) scrollScaleView_->setHidden(false);
            break;
        case Loading:
            if (statusLabel_) statusLabel_->setText("加载中...");
            if (activityView_) activityView_->startAnimating();
            if (scrollScaleView_) {
                scrollScaleView_->setHidden(true);
                // Stacked again while hidden, so the next pull starts from one square instead of
                // the spread left by the last.
                scrollScaleView_->reset();
            }
            break;
        default: break;
    }
    state_ = state;
}

// Grows by 0.24 per point up to 14: a pull of 50 gives 12 and one of 100 gives 14. Here y is
// positive for a pull, unlike the offsets above.
double ZPRRefreshTableHeaderView::scaleViewSizeOfOffsetY(double y) { return y > 0 ? std::min(14.0, 0.24 * y) : 0; }

double ZPRRefreshTableHeaderView::scaleViewAlphaOfOffsetY(double y) {
    // From 33 on, each point takes off 0.01: 63 gives 0.7, and from 83 the floor of 0.5 holds.
    return y > 0 ? std::max(0.5, 1 - (y - 33) * 0.01) : 1;
}

void ZPRRefreshTableHeaderView::zprRefreshScrollViewDidScroll(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::EdgeInsets idle = scrollViewInset();
    const double offset = pullOffset(scrollView, idle);
    // The cast drops the fraction, so a pull of 0.9 still hides the header and one of 1 shows it.
    // This stands before the return below, so visibility follows the offset while loading and
    // after the finger lifts too.
    setHidden(static_cast<int64_t>(-offset) < 1);
    // Only a drag by the user may change the state; the bounce back after release must not turn
    // Pulling into Normal or touch the inset.
    if (state_ == Loading || !scrollView.isDragging()) return;
    const bool loading = delegateIsLoading();
    // Between the two limits the squares follow the finger: an offset of -46.5 passes 8.5 and
    // shifts each square by 1.75. Past the trigger they keep their last position.
    if (offset > kTriggerOffset && offset < kSpreadStart && scrollScaleView_)
        scrollScaleView_->scaleRaletaiveDeltaDistance(kSpreadStart - offset);
    // Moving back above -55 cancels the pull and moving below it arms the header. At exactly -55
    // neither branch applies, so the state holds.
    if (state_ == Pulling && offset > kTriggerOffset) {
        if (scrollView.contentOffset().y < 0 && !loading) setState(Normal);
    } else if (offset < kTriggerOffset && state_ == Normal && !loading) {
        setState(Pulling);
    }
    // Outside Loading, a drag brings the inset back to the idle one the delegate names, and sets
    // it only when the top differs.
    if (scrollView.contentInset().top != idle.top) scrollView.setContentInset(idle);
}

void ZPRRefreshTableHeaderView::zprRefreshScrollViewDidEndDragging(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::EdgeInsets idle = scrollViewInset();
    // Read before the delegate is told below, because the delegate may report itself as loading
    // from then on.
    const bool loading = delegateIsLoading();
    // The offset decides here, not state_, and exactly -55 is enough to start a refresh.
    if (pullOffset(scrollView, idle) > kTriggerOffset || loading) return;
    // Kept alive: the delegate may drop its header while it starts the refresh.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->zprRefreshTableHeaderDidTriggerRefresh(*this);
    setState(Loading);
    // The block captures locals by reference, so it must run before animateWithDuration returns.
    // With an idle top of 64 the held inset is 124, which keeps 60 points of the header in view.
    orv::UIView::animateWithDuration(0.2, [&] {
        orv::EdgeInsets holding = idle;
        holding.top += kLoadingHeight;
        scrollView.setContentInset(holding);
    });
}

void ZPRRefreshTableHeaderView::zprRefreshScrollViewDataSourceDidFinishedLoading(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::EdgeInsets idle = scrollViewInset();
    orv::UIView::animateWithDuration(0.3, [&] { scrollView.setContentInset(idle); });
    // The platform's scroll view keeps an offset that the smaller inset leaves above the top;
    // bring a resting list back to its top, as the phone's does when the inset shrinks.
    if (!scrollView.isTracking() && scrollView.contentOffset().y < -idle.top)
        scrollView.setContentOffset(orv::Point{scrollView.contentOffset().x, -idle.top}, true);
    setState(Normal);
    // A second finish within 0.3 seconds replaces the pending hide, so at most one timer belongs
    // to the header.
    if (hideTimer_) orv::RunLoop::main().cancel(hideTimer_);
    // The timer holds only a weak reference and so does not prolong the header's life. Its delay
    // equals the inset animation's, so the header is hidden once it has slid out.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    hideTimer_ = orv::RunLoop::main().postDelayed(0.3, [weak] {
        auto self = std::static_pointer_cast<ZPRRefreshTableHeaderView>(weak.lock());
        if (!self) return;
        // The timer has fired, so its id is cleared and neither the destructor nor a later finish
        // cancels it again.
        self->hideTimer_ = 0;
        self->setHidden(true);
    }, this);
}

// ---- VXRFestivalRefreshHeaderView -----------------------------------------------------------

void VXRFestivalRefreshHeaderView::initializeWithFrame(const orv::Rect& frame, const std::string&,
                                                       const orv::UIColor& textColor) {
    // Builds its own subviews instead of the base's. Those already there are removed first, so a
    // repeated call does not stack a second set. The squares are not made here; the base's scroll
    // handler checks for them and does without.
    ORV_DCHECK_MAIN_THREAD();
    setFrame(frame);
    const double h = frame.size.height, w = frame.size.width;
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(orv::UIColor::clearColor());
    while (!subviews().empty()) subviews().back()->removeFromSuperview();

    // The texts start at 85, clear of the lantern, which spans 23 to 68.
    auto label = std::make_shared<orv::UILabel>(orv::makeRect(85, h - 49, w - 85, 14));
    label->setFont(orv::UIFont::systemFontOfSize(12));
    label->setTextAlignment(orv::NSTextAlignment::Left);
    label->setTextColor(textColor);
    makeClear(label);
    addSubview(label);
    // Handed to the base's accessor because setState below reads the label through statusLabel().
    setStatusLabel(label);

    refreshTimeStampLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(85, h - 33, w - 85, 10));
    refreshTimeStampLabel_->setFont(orv::UIFont::systemFontOfSize(8));
    refreshTimeStampLabel_->setTextColor(textColor);
    refreshTimeStampLabel_->setTextAlignment(orv::NSTextAlignment::Left);
    makeClear(refreshTimeStampLabel_);
    addSubview(refreshTimeStampLabel_);

    // The line ends one point below the lantern's top edge at h - 56. For a header lower than 55
    // the height is held at 0 instead of going negative.
    auto line = std::make_shared<orv::UIImageView>(orv::makeRect(45, 0, 1, std::max(0.0, h - 55)));
    line->setImage(orv::UIImage::imageNamed("refresh_line"));
    addSubview(line);

    hideDogsCatsImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(41, 49, 146, 67));
    hideDogsCatsImageView_->setImage(orv::UIImage::imageNamed("refresh_top_pic"));
    addSubview(hideDogsCatsImageView_);

    // The still lantern and the animated one share a frame; setState hides the still one while the
    // other runs.
    refreshStubImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(23, h - 56, 45, 51));
    refreshStubImageView_->setImage(orv::UIImage::imageNamed("refresh_lantern1"));
    addSubview(refreshStubImageView_);

    refreshAnimationImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(23, h - 56, 45, 51));
    // An image that cannot be found is left out, so the animation list holds no null.
    std::vector<std::shared_ptr<orv::UIImage>> lanterns;
    for (const char* name : {"refresh_lantern1", "refresh_lantern2", "refresh_lantern3"})
        if (auto image = orv::UIImage::imageNamed(name)) lanterns.push_back(image);
    refreshAnimationImageView_->setAnimationImages(std::move(lanterns));
    addSubview(refreshAnimationImageView_);

    // Must follow the creation of the subviews, which this class's setState uses without null
    // checks.
    setState(Normal);
}

void VXRFestivalRefreshHeaderView::setState(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    switch (state) {
        case Pulling: statusLabel()->setText("释放刷新"); break;
        case Normal:
            statusLabel()->setText("下拉刷新");
            refreshAnimationImageView_->stopAnimating();
            refreshStubImageView_->setHidden(false);
            break;
        case Loading:
            statusLabel()->setText("加载中...");
            refreshAnimationImageView_->startAnimating();
            refreshStubImageView_->setHidden(true);
            break;
        default: break;
    }
    // The scroll handling reads the base's state, so the new one is passed on even when the switch
    // did not know it.
    storeState(state);
}

void VXRFestivalRefreshHeaderView::setLastRefreshDate(std::optional<orv::Date> date) {
    ORV_DCHECK_MAIN_THREAD();
    if (date == lastRefreshDate()) return;
    // Kept in the base before the label is checked, so a date set before the label exists is not
    // lost.
    ZPRRefreshTableHeaderView::setLastRefreshDate(date);
    if (!refreshTimeStampLabel_) return;
    if (!date) {
        refreshTimeStampLabel_->setText("");
        return;
    }
    orv::DateFormatter formatter("yyyy-MM-dd HH:mm:ss", orv::TimeZone::systemTimeZone());
    refreshTimeStampLabel_->setText(formatter.stringFromDate(*date));
}

void VXRFestivalRefreshHeaderView::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    ZPRRefreshTableHeaderView::didMoveToWindow();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // Put off to a later run-loop turn, so the delegate is asked for its inset after the move to
    // the window has finished. A header released by then is skipped.
    orv::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<VXRFestivalRefreshHeaderView>(weak.lock())) self->adjustLayout();
    });
}

void VXRFestivalRefreshHeaderView::adjustLayout() {
    ORV_DCHECK_MAIN_THREAD();
    // Placed below the idle top inset, so the picture keeps its margin under whatever covers the
    // top of the list.
    if (hideDogsCatsImageView_) setFrameY(hideDogsCatsImageView_, scrollViewInset().top + topMarginOfDogsCats());
}

// ---- LoadMoreTableFooterView ----------------------------------------------------------------

LoadMoreTableFooterView::LoadMoreTableFooterView(const orv::Rect& frame) : orv::UIView(frame) {
    const double w = frame.size.width;
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(orv::UIColor::colorWithIntRed(226, 231, 237, 1));
    statusLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(0, 20, w, 20));
    statusLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    statusLabel_->setFont(orv::UIFont::boldSystemFontOfSize(15));
    statusLabel_->setTextColor(orv::UIColor::colorWithIntRed(87, 108, 137, 1));
    statusLabel_->setShadowColor(orv::UIColor::colorWithWhite(0.9, 1));
    statusLabel_->setShadowOffset(orv::Size{0, 1});
    makeClear(statusLabel_);
    statusLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    addSubview(statusLabel_);
    auto spinner = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
    spinner->setFrame(orv::makeRect(150, 20, 20, 20));
    // setState casts this back to UIActivityIndicatorView unchecked, so no other kind of view may
    // be stored here.
    activityView_ = spinner;
    addSubview(spinner);
    // Stays hidden until a drag nears the end of the content and loadMoreScrollViewDidScroll
    // places it there.
    setHidden(true);
    setState(1);
}

bool LoadMoreTableFooterView::delegateIsLoading() {
    auto d = delegate();
    return d && d->loadMoreTableFooterDataSourceIsLoading(*this);
}

// The states are 0 for ready to release, 1 for idle and 2 for loading. In 2 the spinner takes the
// label's place; going to 1 brings the label back.
void LoadMoreTableFooterView::setState(int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    auto spinner = std::static_pointer_cast<orv::UIActivityIndicatorView>(activityView_);
    switch (state) {
        // No string table is bundled: the keys show as they are.
        case 0: statusLabel_->setText("Release to load more..."); break;
        case 1:
            statusLabel_->setText("Load More...");
            statusLabel_->setHidden(false);
            spinner->stopAnimating();
            break;
        case 2:
            statusLabel_->setHidden(true);
            spinner->startAnimating();
            break;
        default: break;
    }
    state_ = state;
}

void LoadMoreTableFooterView::loadMoreScrollViewDidScroll(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    const double c = scrollView.contentSize().height, y = scrollView.contentOffset().y;
    if (state_ == 2) {
        // While loading, each scroll event sets the bottom space again, so it stays open until the
        // finished call changes the state.
        scrollView.setContentInset(orv::EdgeInsets{0, 0, 60, 0});
        return;
    }
    if (!scrollView.isDragging()) return;
    const bool loading = delegateIsLoading();
    // With a content height of 1000, a drag between 680 and 740 puts the idle footer at y 1000 and
    // shows it, past 740 switches it to 0, and back between the two returns it to 1. The limits
    // themselves match no branch.
    if (state_ == 1 && y > c - 320 && y < c - 260 && !loading) {
        setFrame(orv::Rect{{0, c}, frame().size});
        setHidden(false);
    } else if (state_ == 1 && y > c - 260 && !loading) {
        setState(0);
    } else if (state_ == 0 && y > c - 320 && y < c - 260 && !loading) {
        setState(1);
    }
    if (scrollView.contentInset().bottom != 0) scrollView.setContentInset(orv::EdgeInsets{});
}

void LoadMoreTableFooterView::loadMoreScrollViewDidEndDragging(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    const double c = scrollView.contentSize().height, y = scrollView.contentOffset().y;
    // Released at or above the limit, or with a load already running, nothing starts. As in the
    // header, the offset decides and not the state.
    if (!(y > c - 260) || delegateIsLoading()) return;
    if (auto d = delegate()) d->loadMoreTableFooterDidTriggerRefresh(*this);
    setState(2);
    // The 60 points below the content leave room for the spinner, which spans 20 to 40 in the
    // footer.
    orv::UIView::animateWithDuration(0.2, [&] { scrollView.setContentInset(orv::EdgeInsets{0, 0, 60, 0}); });
}

void LoadMoreTableFooterView::loadMoreScrollViewDataSourceDidFinishedLoading(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::animateWithDuration(0.3, [&] { scrollView.setContentInset(orv::EdgeInsets{}); });
    setState(1);
    // Hidden because the content may have grown; the next drag near the end places the footer
    // under the new height.
    setHidden(true);
}

}  // namespace orv::views
