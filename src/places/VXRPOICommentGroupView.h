#pragma once
// VXRPOICommentGroupView: the comment section of a place's page. A title, a count line the
// owner fills, a spinner until the first comments arrive, at most five comments one under the
// other, and a 40-point strip at the bottom with "查看全部点评" (when the place has more
// comments than are shown) or "点击刷新" (when loading failed). With no comments it measures
// 0 x 0. It opens nothing itself: the rows and the comments' travel-note lines run the owner's
// blocks, and photo taps go on to the delegate.
//
// The strip holds at most one row of each kind: a repeated call replaces the row shown.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "places/Namespace.h"
#include "places/VXRPOICommentView.h"
#include "platform/ui/UIActivityIndicatorView.h"

namespace orv::places {

// Declares nothing of its own: the group hands on its comments' photo taps (doing nothing
// unless the delegate overrides it).
class VXRPOICommentGroupViewDelegate : public VXRPOICommentViewDelegate {
public:
    void VXRPOICommentViewDidClickImageView(VXRPOICommentView&, const std::shared_ptr<orv::UIImageView>&,
                                            const std::string&, uint64_t) override {}
};

class VXRPOICommentGroupView : public orv::UIView, public VXRPOICommentViewDelegate {
    ORV_CLASS(VXRPOICommentGroupView, orv::UIView)
public:
    using Items = std::vector<std::shared_ptr<store::PoiCommentItem>>;
    using Block = std::function<void()>;
    using NoteBlock = std::function<void(const std::string& noteId)>;
    static constexpr size_t kMaxShown = 5;
    static constexpr double kPanelTop = 52;
    static constexpr double kStripHeight = 40;

    // The page makes it at x 0 with its own width.
    explicit VXRPOICommentGroupView(const orv::Rect& frame);

    // Shows the first five comments (all when the total says there are no more); the
    // show-more row applies when `count` exceeds the number shown, and also for a count of 0.
    void setCommentItems(const Items& items, uint64_t count);
    // With a count of 9999: the show-more row always applies.
    void setCommentItems(const Items& items);
    // Nothing is kept.
    const Items& commentItems() const;

    // What the refresh row says unless the owner gives the failure's own words.
    static constexpr const char* kRefreshText = "点击刷新";
    // Shows (YES) or takes away (NO) the refresh row, titled `text`; the spinner hides while it
    // shows.
    void setLoadfail(bool loadfail, const std::string& text = kRefreshText);
    bool loadfail() const { return loadfail_; }
    bool showMore() const { return showMore_; }

    // 0 x 0 without comments; else the bounds width and 52 + the comments + 40 while a row
    // applies.
    orv::Size sizeThatFits(const orv::Size& size) const override;
    // Takes that size and places the strip (hidden while no row applies).
    void sizeToFit();

    // The two rows' actions: each runs its block when set.
    void click();
    void btnClickRefresh();

    void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view, const std::shared_ptr<orv::UIImageView>& imageView,
                                            const std::string& originImage, uint64_t index) override;

    void setClickShowMoreBlock(Block block) { clickShowMoreBlock_ = std::move(block); }
    const Block& clickShowMoreBlock() const { return clickShowMoreBlock_; }
    void setClickRefresh(Block block) { clickRefresh_ = std::move(block); }
    const Block& clickRefresh() const { return clickRefresh_; }
    void setOnClickNote(NoteBlock block) { onClickNote_ = std::move(block); }
    const NoteBlock& onClickNote() const { return onClickNote_; }
    std::shared_ptr<VXRPOICommentGroupViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRPOICommentGroupViewDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<orv::UILabel>& lblCount() const { return lblCount_; }
    const std::shared_ptr<orv::UIView>& commentViewPanel() const { return commentViewPanel_; }
    const std::shared_ptr<orv::UIView>& controlView() const { return controlView_; }
    const std::shared_ptr<orv::UIActivityIndicatorView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<orv::UIButton>& refreshView() const { return refreshView_; }
    const std::shared_ptr<orv::UIButton>& showMoreView() const { return showMoreView_; }
    const std::vector<std::shared_ptr<VXRPOICommentView>>& cells() const { return cells_; }

private:
    std::shared_ptr<orv::UIButton> makeShowMoreRow();
    std::shared_ptr<orv::UIButton> makeRefreshRow(const std::string& text);
    double width() const;

    Block clickShowMoreBlock_, clickRefresh_;
    NoteBlock onClickNote_;
    std::weak_ptr<VXRPOICommentGroupViewDelegate> delegate_;
    double pageWidth_ = 0;
    bool loadfail_ = false;
    bool showMore_ = false;
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> lblCount_;
    std::shared_ptr<orv::UIView> commentViewPanel_;
    std::shared_ptr<orv::UIView> controlView_;
    std::shared_ptr<orv::UIActivityIndicatorView> loadingView_;
    std::shared_ptr<orv::UIButton> refreshView_;
    std::shared_ptr<orv::UIButton> showMoreView_;
    std::vector<std::shared_ptr<VXRPOICommentView>> cells_;
};

}  // namespace orv::places
