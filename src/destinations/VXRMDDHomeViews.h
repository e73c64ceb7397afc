#pragma once
// Two views for a destination home page built as one long list under a tall picture:
//
// VXRMDDHomeHeadView shows the destination's picture with a title and a subtitle. The list
// feeds it the scroll position through setStretchTop (negative while pulled down): a pull
// enlarges the picture upwards and fades title, back button and weather out over 30 points;
// scrolling up keeps the back button at the visible top until less than 65 points of the
// head are left, where it slides away. The first usable forecast day slides in at the top right.
//
// VXRMDDHomeSwitchView is a bar of section titles of equal width (the selected one orange)
// with an optional back button at its left and a "Top" button at its right; hidden titles
// take no width.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "destinations/Namespace.h"
#include "destinations/VXRWeatherView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv { class WebImageOperation; }
namespace orv::store { class WeatherItem; }

namespace orv::destinations {

class VXRMDDHomeHeadView : public orv::UIView {
    ORV_CLASS(VXRMDDHomeHeadView, orv::UIView)
public:
    static constexpr double kHideBackOffset = 65;

    VXRMDDHomeHeadView() : VXRMDDHomeHeadView(orv::Rect{}) {}
    explicit VXRMDDHomeHeadView(const orv::Rect& frame);
    ~VXRMDDHomeHeadView() override;

    double stretchTop() const { return stretchTop_; }
    void setStretchTop(double top);
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(const std::string& url);
    void cancelImageDownload();
    // Only the first day counts; it shows only with both temperatures.
    void setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day);
    const std::shared_ptr<orv::store::WeatherItem>& weatherItem() const { return weatherItem_; }
    void setTitle(const std::string& title) { titleLabel_->setText(title); }
    std::string title() const { return titleLabel_->text(); }
    void setSubTitle(const std::string& subTitle) { subTitleLabel_->setText(subTitle); }
    std::string subTitle() const { return subTitleLabel_->text(); }
    const std::function<void()>& backBtnClick() const { return backBtnClick_; }
    void setBackBtnClick(std::function<void()> block) { backBtnClick_ = std::move(block); }
    double hideBackOffset() const { return kHideBackOffset; }
    bool showBackBtn() const { return showBackBtn_; }
    void setShowBackBtn(bool on) { showBackBtn_ = on; }

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UIImageView>& blurView() const { return blurView_; }
    const std::shared_ptr<orv::UIView>& maskTopPanel() const { return maskTopPanel_; }
    const std::shared_ptr<orv::UIView>& maskBottomPanel() const { return maskBottomPanel_; }
    const std::shared_ptr<orv::UIButton>& backBtn() const { return backBtn_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UILabel>& subTitleLabel() const { return subTitleLabel_; }
    const std::shared_ptr<VXRWeatherView>& weatherView() const { return weatherView_; }
    const std::shared_ptr<orv::WebImageOperation>& webImageOperatioin() const { return webImageOperatioin_; }

private:
    double stretchTop_ = 0;
    std::string imageUrl_;
    std::shared_ptr<orv::WebImageOperation> webImageOperatioin_;
    std::shared_ptr<orv::store::WeatherItem> weatherItem_;
    std::function<void()> backBtnClick_;
    bool showBackBtn_ = false;
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UIView> maskTopPanel_, maskBottomPanel_, navigationView_;
    std::shared_ptr<orv::UIImageView> blurView_;
    std::shared_ptr<orv::UILabel> titleLabel_, subTitleLabel_;
    std::shared_ptr<orv::UIButton> backBtn_;
    std::shared_ptr<VXRWeatherView> weatherView_;
};

class VXRMDDHomeSwitchView;

class VXRMDDHomeSwitchViewDelegate {
public:
    virtual ~VXRMDDHomeSwitchViewDelegate() = default;
    virtual void VXRMDDHomeSwitchViewWillSelectIndex(VXRMDDHomeSwitchView&, uint64_t) {}
    virtual void VXRMDDHomeSwitchViewDidSelectIndex(VXRMDDHomeSwitchView&, uint64_t) {}
};

class VXRMDDHomeSwitchView : public orv::UIView {
    ORV_CLASS(VXRMDDHomeSwitchView, orv::UIView)
public:
    VXRMDDHomeSwitchView() : VXRMDDHomeSwitchView(orv::Rect{}, {}) {}
    VXRMDDHomeSwitchView(const orv::Rect& frame, const std::vector<std::string>& titles);

    std::shared_ptr<VXRMDDHomeSwitchViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRMDDHomeSwitchViewDelegate> d) { delegate_ = std::move(d); }

    uint64_t selectIndex() const { return selectIndex_; }
    void setSelectIndex(uint64_t index) { setSelectIndex(index, true); }
    void setSelectIndex(uint64_t index, bool animated);
    bool showBackAndTop() const { return showBackAndTop_; }
    void setShowBackAndTop(bool on) { setShowBackAndTop(on, true); }
    void setShowBackAndTop(bool on, bool animated);
    const std::set<uint64_t>& hiddenIndex() const { return hiddenIndex_; }
    void setHiddenIndex(const std::set<uint64_t>& indexes);
    // A badge beside a title: left edge 10 points right of the title text, centred vertically.
    void addView(const std::shared_ptr<orv::UIView>& view, uint64_t titleIndex);
    void setFrame(const orv::Rect& frame) override;

    void setBackBtnClick(std::function<void()> block) { backBtnClick_ = std::move(block); }
    void setTopBtnClick(std::function<void()> block) { topBtnClick_ = std::move(block); }
    // What a tap on a title does.
    void click(uint64_t index);

    const std::vector<std::shared_ptr<orv::UIButton>>& titleViews() const { return titleViews_; }
    const std::vector<std::shared_ptr<orv::UIView>>& subLines() const { return subLines_; }
    const std::shared_ptr<orv::UIButton>& backBtn() const { return backBtn_; }
    const std::shared_ptr<orv::UIButton>& topBtn() const { return topBtn_; }

private:
    void layout(bool animated);

    std::weak_ptr<VXRMDDHomeSwitchViewDelegate> delegate_;
    uint64_t selectIndex_ = 0;
    bool showBackAndTop_ = false;
    std::set<uint64_t> hiddenIndex_;
    std::function<void()> backBtnClick_, topBtnClick_;
    std::vector<std::shared_ptr<orv::UIButton>> titleViews_;
    std::vector<std::shared_ptr<orv::UIView>> subLines_;
    std::shared_ptr<orv::UIButton> backBtn_, topBtn_;
    bool built_ = false;
};

}  // namespace orv::destinations
