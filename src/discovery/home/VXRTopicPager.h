#pragma once
// Views for a strip of topic cards: VXRTopicPagingScrollView (a paging scroll view that draws
// outside its bounds, so the neighbouring cards show at its sides), VXRTopicCardView (a card
// that forwards a tap on its cover), and VXRTopicPageIndicatorView, a row of 3-point dots
// (CubeIndicator) 6 points apart from x 18 at y 32, with a speech-bubble title over the current
// dot that slides there in 0.1 s; the dot lights up once the bubble has arrived.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discovery/Namespace.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

namespace orv { class UIButton; class UIImage; class UIImageView; class UILabel; }
namespace orv::store { class ThemeItem; }

namespace orv::discovery {

class VXRTopicPagingScrollView : public orv::UIScrollView {
    ORV_CLASS(VXRTopicPagingScrollView, orv::UIScrollView)
public:
    VXRTopicPagingScrollView() : VXRTopicPagingScrollView(orv::Rect{}) {}
    explicit VXRTopicPagingScrollView(const orv::Rect& frame);
    void awakeFromNib();
};

class VXRTopicCardView;

class VXRTopicCardViewDelegate {
public:
    virtual ~VXRTopicCardViewDelegate() = default;
    virtual void topicCardViewClicked(VXRTopicCardView& card) = 0;
};

class VXRTopicCardView : public orv::UIView {
    ORV_CLASS(VXRTopicCardView, orv::UIView)
public:
    VXRTopicCardView() : VXRTopicCardView(orv::Rect{}) {}
    explicit VXRTopicCardView(const orv::Rect& frame);
    void coverClicked();

    // Only kept: the card's content is laid out by its owner.
    void setTopicData(std::shared_ptr<store::ThemeItem> item) { topicData_ = std::move(item); }
    const std::shared_ptr<store::ThemeItem>& topicData() const { return topicData_; }
    std::shared_ptr<VXRTopicCardViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRTopicCardViewDelegate> d);
    const std::shared_ptr<orv::UIButton>& coverButton() const { return coverButton_; }
    const std::shared_ptr<orv::UIImageView>& topicCoverView() const { return cover_; }
    const std::shared_ptr<orv::UILabel>& topicDescTxtField() const { return desc_; }
    const std::shared_ptr<orv::UILabel>& timeLabel() const { return time_; }

private:
    std::shared_ptr<orv::UIImageView> cover_, defaultCover_;
    std::shared_ptr<orv::UIButton> coverButton_;
    std::shared_ptr<orv::UILabel> desc_, time_;
    std::shared_ptr<store::ThemeItem> topicData_;
    std::weak_ptr<VXRTopicCardViewDelegate> delegate_;
    bool wired_ = false;
};

class CubeIndicator : public orv::UIView {
    ORV_CLASS(CubeIndicator, orv::UIView)
public:
    static constexpr double kSize = 3;
    CubeIndicator() : CubeIndicator(orv::Rect{}) {}
    explicit CubeIndicator(const orv::Rect& frame);
    static std::shared_ptr<CubeIndicator> commonIndicatorViewAnchorOrigin(const orv::Point& origin);
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    // The image centred in a transparent image of the size; null when it does not fit.
    static std::shared_ptr<orv::UIImage> imageFitInCenterForSize(const orv::Size& size,
                                                                 const std::shared_ptr<orv::UIImage>& image);
    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }

private:
    bool highlighted_ = false;
    std::shared_ptr<orv::UIImageView> imageView_;
};

class VXRTopicPageIndicatorView;

class VXRTopicPageIndicatorDataSource {
public:
    virtual ~VXRTopicPageIndicatorDataSource() = default;
    virtual uint32_t countOfIndicator(VXRTopicPageIndicatorView& view) = 0;
    virtual std::string topicPageIndicatorViewTitleForIndicatorIndex(VXRTopicPageIndicatorView& view,
                                                                     uint32_t index) = 0;
};

class VXRTopicPageIndicatorView : public orv::UIView {
    ORV_CLASS(VXRTopicPageIndicatorView, orv::UIView)
public:
    static constexpr double kTitleAnimation = 0.1;
    VXRTopicPageIndicatorView() : VXRTopicPageIndicatorView(orv::Rect{}) {}
    explicit VXRTopicPageIndicatorView(const orv::Rect& frame);

    // A new data source reloads.
    void setDataSource(std::weak_ptr<VXRTopicPageIndicatorDataSource> source);
    void reload();
    // min(index, count): the count itself lights no dot.
    void setHilightIndex(uint32_t index);
    uint32_t hilightIndex() const { return hilightIndex_; }
    void layoutSubviews() override;
    void adjustHightTitleAnimated(bool animated);

    uint32_t indicatorCount() const { return indicatorCount_; }
    const std::vector<std::shared_ptr<CubeIndicator>>& indicators() const { return indicators_; }
    const std::shared_ptr<orv::UIImageView>& titleView() const { return titleView_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }

private:
    double paddingLeft_ = 18;
    double indicatorSpacing_ = 3;
    uint32_t indicatorCount_ = 0;
    uint32_t hilightIndex_ = 0;
    bool adjustOnLayout_ = false;
    std::shared_ptr<orv::UIImageView> titleView_;
    std::shared_ptr<orv::UILabel> titleLabel_;
    std::vector<std::shared_ptr<CubeIndicator>> indicators_;
    std::weak_ptr<VXRTopicPageIndicatorDataSource> dataSource_;
};

}  // namespace orv::discovery
