#pragma once
// VXRPOIHeadImage: the top section of a place's page. The photo with a strip over its bottom
// edge holding the phone and address buttons, and under it the rating (stars and number), the
// comment count and the travel-note count. It shows what it is given and reports taps
// through its four blocks; a phone or address block that is not set hides its button.
//
// The column positions (107, 160, 213, 267) are fixed and do not follow the width.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "places/Namespace.h"
#include "places/VXRRankView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace orv::places {

class VXRPOIHeadImage : public orv::UIView {
    ORV_CLASS(VXRPOIHeadImage, orv::UIView)
public:
    using Block = std::function<void()>;

    // The page gives (0, 0, page width, 240); the layout follows that height.
    explicit VXRPOIHeadImage(const orv::Rect& frame);

    void setImageUrl(const std::string& url);
    const std::string& imageUrl() const { return imageUrl_; }
    void setCommentNumber(uint64_t number);
    uint64_t commentNumber() const { return commentNumber_; }
    void setNoteNumber(uint64_t number);
    uint64_t noteNumber() const { return noteNumber_; }
    void setRate(float rate);
    float rate() const { return rate_; }
    void setAddrStr(const std::string& address);
    const std::string& addrStr() const { return addrStr_; }

    void setHeadClick(Block block) { headClick_ = std::move(block); }
    void setPhoneClick(Block block);
    void setAddrClick(Block block);
    void setCommentClick(Block block) { commentClick_ = std::move(block); }
    const Block& headClick() const { return headClick_; }
    const Block& phoneClick() const { return phoneClick_; }
    const Block& addrClick() const { return addrClick_; }
    const Block& commentClick() const { return commentClick_; }

    // The button actions: each runs its block when it is set.
    void telClick();
    void mapClick();
    void headbtnClick();
    void commentBtnClick();

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UIButton>& telBtn() const { return telBtn_; }
    const std::shared_ptr<orv::UIButton>& addrBtn() const { return addrBtn_; }
    const std::shared_ptr<orv::UIView>& subLine() const { return subLine_; }
    const std::shared_ptr<orv::UIButton>& poiImageBtn() const { return poiImageBtn_; }
    const std::shared_ptr<orv::UIButton>& commentBtn() const { return commentBtn_; }
    const std::shared_ptr<orv::UILabel>& addrLabel() const { return addrLabel_; }
    const std::shared_ptr<orv::UILabel>& lblRate() const { return lblRate_; }
    const std::shared_ptr<orv::UILabel>& lblRate2() const { return lblRate2_; }
    const std::shared_ptr<orv::UILabel>& lblCommentCount() const { return lblCommentCount_; }
    const std::shared_ptr<orv::UILabel>& lblNotesCount() const { return lblNotesCount_; }
    const std::shared_ptr<VXRRankView>& rankView() const { return rankView_; }

private:
    void layoutTelAndAddr();

    Block headClick_, phoneClick_, addrClick_, commentClick_;
    std::string imageUrl_, addrStr_;
    uint64_t commentNumber_ = 0, noteNumber_ = 0;
    float rate_ = 0;
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UIButton> telBtn_, addrBtn_, poiImageBtn_, commentBtn_;
    std::shared_ptr<orv::UIView> subLine_;
    std::shared_ptr<orv::UILabel> addrLabel_, lblRate_, lblRate2_, lblCommentCount_, lblNotesCount_;
    std::shared_ptr<VXRRankView> rankView_;
};

// The rating as the head writes it: the whole part and the first decimal cut toward zero
// ("4.7", "3.0", 0.95 -> "0.9"); below 0 and not-a-number read as 0.
std::string rateText(float rate);
// The whole stars of a rating (its whole part, at least 0).
uint64_t wholeStars(float rate);
// A count as the head writes it: "%d", or "-" for 0.
std::string countText(uint64_t count);

}  // namespace orv::places
