#pragma once
// VXRPOICell: the row of one place in the place lists: thumbnail, name with an optional badge,
// rating stars, the comment and travel-note counts, the tags (or a hotel's class), the area,
// the lowest bookable price with its "￥" mark, a rank mark for the first rows of a ranked
// list, and optionally the first comment of the place under it. Rows are 150 points high, or
// 133 + the comment's text height + 24 with the comment.
//
// The row comes from the layout "VXRPOICell" (registered by registerNib); initWithStyle loads
// it, so every row has the same views. setItem rewrites every field it touches, so a reused
// row shows nothing of its last place.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "places/Namespace.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "views/UILabelAdditions.h"

namespace orv {
class UIButton;
class UIImageView;
class UILabel;
}  // namespace orv
namespace orv::store {
class PoiCommentItem;
class PoiItem;
}  // namespace orv::store

namespace orv::places {

class VXRRankView;

// The first (or, searching backwards, the last) occurrence of `needle` in `text`, counted in
// UTF-16 units as the labels' ranges are; nothing for an empty needle or none found.
std::optional<orv::views::NSRange> rangeOfText(const std::string& text, const std::string& needle,
                                               bool backwards = false);
// A badge colour text read as "%x" reads it, after "0x" is put in front unless it is there:
// hexadecimal digits up to the first other character, 0 without any.
uint32_t badgeColorValue(const std::string& color);

class VXRPOICell : public orv::UISwipeTableViewCell {
    ORV_CLASS(VXRPOICell, orv::UISwipeTableViewCell)
public:
    static constexpr double kDefaultHeight = 150;
    static constexpr double kCommentTextWidth = 273;
    static constexpr int32_t kCurrencyTag = 111;

    VXRPOICell() : VXRPOICell("VXRPOICell") {}
    explicit VXRPOICell(std::string reuseIdentifier);

    // The row of the layout "VXRPOICell" (the style is not used); null when the layout gives
    // no row. Rows of this system all take the identifier "VXRPOICell".
    static std::shared_ptr<VXRPOICell> initWithStyle(orv::UITableViewCellStyle style,
                                                     const std::string& reuseIdentifier);
    static void registerNib();

    const std::shared_ptr<orv::store::PoiItem>& item() const { return item_; }
    void setItem(const std::shared_ptr<orv::store::PoiItem>& item);
    int32_t position() const { return position_; }
    void setPosition(int32_t position);
    bool showPosition() const { return showPosition_; }
    void setShowPosition(bool show);
    bool showComment() const { return showComment_; }
    // Read by the next setItem.
    void setShowComment(bool show) { showComment_ = show; }
    bool isFavorite() const { return isFavorite_; }
    void setIsFavorite(bool favorite);
    bool hideFavorite() const;
    void setHideFavorite(bool hide);
    // didClickButtonFavorite: what a tap on the favourite button does; nothing while empty.
    std::function<void(VXRPOICell&)> didClickButtonFavorite;
    void buttonFavoriteClick();

    // 150 without the comment (or when the place has none), else 133 + comment + 24.
    static double heightOfItem(const std::shared_ptr<orv::store::PoiItem>& item, bool showComment);
    static double defaultHeight() { return heightOfItem(nullptr, false); }
    // The text "<user name> <comment>" at 11 points, 273 wide, at most 3 lines.
    static double heightOfComment(const std::shared_ptr<orv::store::PoiCommentItem>& comment);

    // Outlets.
    const std::shared_ptr<orv::UILabel>& labelName() const { return labelName_; }
    const std::shared_ptr<orv::UIImageView>& imageViewCanOrder() const { return imageViewCanOrder_; }
    const std::shared_ptr<orv::UIButton>& buttonFavorite() const { return buttonFavorite_; }
    const std::shared_ptr<orv::UIView>& viewBadge() const { return viewBadge_; }
    const std::shared_ptr<orv::UIImageView>& imgvBadgeImg() const { return imgvBadgeImg_; }
    const std::shared_ptr<orv::UILabel>& labelBadgeTitle() const { return labelBadgeTitle_; }
    const std::shared_ptr<orv::UIImageView>& imageViewPoi() const { return imageViewPoi_; }
    const std::shared_ptr<orv::UIView>& viewPosition() const { return viewPosition_; }
    const std::shared_ptr<orv::UIImageView>& imageViewPosition() const { return imageViewPosition_; }
    const std::shared_ptr<orv::UILabel>& labelPosition() const { return labelPosition_; }
    const std::shared_ptr<VXRRankView>& rankView() const { return rankView_; }
    const std::shared_ptr<orv::UILabel>& labelNumComment() const { return labelNumComment_; }
    const std::shared_ptr<orv::UILabel>& labelTags() const { return labelTags_; }
    const std::shared_ptr<orv::UILabel>& labelRegion() const { return labelRegion_; }
    const std::shared_ptr<orv::UILabel>& labelPrice() const { return labelPrice_; }
    const std::shared_ptr<orv::UIView>& viewComment() const { return viewComment_; }
    const std::shared_ptr<orv::UIImageView>& imgvSeperatorVertical() const { return imgvSeperatorVertical_; }
    const std::shared_ptr<orv::UILabel>& labelCommentContent() const { return labelCommentContent_; }
    // The "￥" mark beside the price (made by the first setItem).
    std::shared_ptr<orv::UILabel> currencyLabel() const;

private:
    void buildLayout();
    void fillBadge();
    void fillCounts();
    void fillTags();
    void fillPrice();
    void fillComment();

    std::shared_ptr<orv::store::PoiItem> item_;
    int32_t position_ = 0;
    bool showPosition_ = false;
    bool isFavorite_ = false;
    bool showComment_ = false;

    std::shared_ptr<orv::UILabel> labelName_;
    std::shared_ptr<orv::UIImageView> imageViewCanOrder_;
    std::shared_ptr<orv::UIButton> buttonFavorite_;
    std::shared_ptr<orv::UIView> viewBadge_;
    std::shared_ptr<orv::UIImageView> imgvBadgeImg_;
    std::shared_ptr<orv::UILabel> labelBadgeTitle_;
    std::shared_ptr<orv::UIImageView> imageViewPoi_;
    std::shared_ptr<orv::UIView> viewPosition_;
    std::shared_ptr<orv::UIImageView> imageViewPosition_;
    std::shared_ptr<orv::UILabel> labelPosition_;
    std::shared_ptr<VXRRankView> rankView_;
    std::shared_ptr<orv::UILabel> labelNumComment_;
    std::shared_ptr<orv::UILabel> labelTags_;
    std::shared_ptr<orv::UILabel> labelRegion_;
    std::shared_ptr<orv::UILabel> labelPrice_;
    std::shared_ptr<orv::UIView> viewComment_;
    std::shared_ptr<orv::UIImageView> imgvSeperatorVertical_;
    std::shared_ptr<orv::UILabel> labelCommentContent_;
};

}  // namespace orv::places
