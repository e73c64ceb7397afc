#pragma once
// VXRPOICommentView: one traveller's comment on a place: the author's round picture and name,
// the rating stars, a short date, the whole text, up to three photo thumbnails and, for a
// comment taken from a travel note, an orange line with the note's title. It measures its own
// height for a width. A view is built for one comment: owners make a new view per comment.
//
// A thumbnail tap opens the full-size photo in a full-screen window of the view's own (it
// grows out of the thumbnail over a black backdrop; a tap anywhere closes it), then tells the
// delegate. The whole application ignores touches while the window opens (0.3 s) and closes
// (0.2 s). A full-size list shorter than the thumbnail list shows the thumbnail's address
// full screen rather than reading past its end.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "places/Namespace.h"
#include "places/VXRRankView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv { class UIWindow; }
namespace orv::store { class PoiCommentItem; }

namespace orv::places {

class VXRPOICommentView;

class VXRPOICommentViewDelegate {
public:
    virtual ~VXRPOICommentViewDelegate() = default;
    // A thumbnail was tapped: its image view, the full-size address and the slot (0 to 2).
    virtual void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view,
                                                    const std::shared_ptr<orv::UIImageView>& imageView,
                                                    const std::string& originImage, uint64_t index) = 0;
};

class VXRPOICommentView : public orv::UIView, public VXRPOICommentViewDelegate {
    ORV_CLASS(VXRPOICommentView, orv::UIView)
public:
    static constexpr int kImageSlots = 3;

    // The frame's width decides the text width.
    explicit VXRPOICommentView(const orv::Rect& frame);
    ~VXRPOICommentView() override;

    // Fills and places everything for the comment; owners then call sizeToFit().
    void setItem(std::shared_ptr<store::PoiCommentItem> item);
    const std::shared_ptr<store::PoiCommentItem>& item() const { return item_; }

    // The bounds width, and for the width the text height + 80, + 108 with photos, + 19 (after
    // photos) or + 24 (without) when the comment names a travel note.
    orv::Size sizeThatFits(const orv::Size& size) const override;

    // The view's own full-screen photo window (it is its own first delegate).
    void VXRPOICommentViewDidClickImageView(VXRPOICommentView& view, const std::shared_ptr<orv::UIImageView>& imageView,
                                            const std::string& originImage, uint64_t index) override;
    // Closes the full-screen window.
    void originimageClick();
    // A thumbnail button (its tag is the slot).
    void imageClick(const orv::UIView& button);
    void noteNameClick();

    using Block = std::function<void()>;
    const Block& onClickNoteName() const { return onClickNoteName_; }
    void setOnClickNoteName(Block block) { onClickNoteName_ = std::move(block); }
    std::shared_ptr<VXRPOICommentViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRPOICommentViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<orv::UIImageView>& userHeadImageView() const { return userHeadImageView_; }
    const std::shared_ptr<orv::UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<VXRRankView>& rankView() const { return rankView_; }
    const std::shared_ptr<orv::UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<orv::UILabel>& commentLabel() const { return commentLabel_; }
    const std::vector<std::shared_ptr<orv::UIImageView>>& imageViews() const { return imageViews_; }
    const std::vector<std::shared_ptr<orv::UIButton>>& imageButtons() const { return imageButtons_; }
    const std::shared_ptr<orv::UIButton>& noteNameButton() const { return noteNameButton_; }
    // The full-screen window while one is open or closing, else null.
    const std::shared_ptr<orv::UIWindow>& imageWindow() const { return imageWindow_; }

    // The comment's thumbnail and full-size addresses (texts only; empty for other entries).
    static std::vector<std::string> thumbnailUrls(const store::PoiCommentItem& item);
    static std::vector<std::string> originUrls(const store::PoiCommentItem& item);
    // The full-size address of slot `index`: the full-size entry when there is a usable one,
    // else the thumbnail's own address.
    static std::string originUrlAt(const store::PoiCommentItem& item, uint64_t index);
    // The comment time with blanks, line breaks and double quotes trimmed from both ends.
    static std::string trimmedTime(const std::string& ctime);

private:
    double textWidth(double width) const { return width - 46; }
    double textHeight(double width) const;

    std::shared_ptr<store::PoiCommentItem> item_;
    Block onClickNoteName_;
    std::weak_ptr<VXRPOICommentViewDelegate> delegate_;
    std::shared_ptr<orv::UIImageView> userHeadImageView_;
    std::shared_ptr<orv::UILabel> userNameLabel_;
    std::shared_ptr<VXRRankView> rankView_;
    std::shared_ptr<orv::UILabel> dateLabel_;
    std::shared_ptr<orv::UILabel> commentLabel_;
    std::vector<std::shared_ptr<orv::UIImageView>> imageViews_;
    std::vector<std::shared_ptr<orv::UIButton>> imageButtons_;
    std::shared_ptr<orv::UIButton> noteNameButton_;
    std::shared_ptr<orv::UIWindow> imageWindow_;
};

}  // namespace orv::places
