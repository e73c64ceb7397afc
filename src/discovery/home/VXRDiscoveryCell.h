#pragma once
// The recommendation groups of the discovery tab. VXRDiscoveryCell is one group's row (370
// points): the group's title and subtitle over a header button, and a 2 x 2 grid of
// VXRRecommendCardView cards for its first four members. A tap on the header or a card goes to
// the cell's delegate (the discovery screen). VXRDiscoveryDetailController is the grid of all
// members of one group, each cell a VXRDiscoveryDetailCell; row n opens member n's URL.
//
// A reused row shows only the cards of its own group: the cards past the group's members are
// cleared, hidden and take no taps, so a tap never reaches a member of the group shown before.
//
// Thread-safety: main thread only; pictures land on the main thread, and only on a card that
// still exists.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "discovery/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UITableViewCell.h"

namespace orv { class UIImageView; class UILabel; }
namespace orv::store { class RecommendGroupItem; class RecommendItem; }

namespace orv::discovery {

class VXRDiscoveryCell;

class VXRDiscovryCellDelegate {
public:
    virtual ~VXRDiscovryCellDelegate() = default;
    virtual void discoveryCellDidSelectGroupItem(VXRDiscoveryCell& cell,
                                                 const std::shared_ptr<store::RecommendGroupItem>& item) = 0;
    virtual void discoveryCellDidSelectTargetItem(VXRDiscoveryCell& cell,
                                                  const std::shared_ptr<store::RecommendItem>& item,
                                                  int32_t index) = 0;
};

class VXRRecommendCardView : public orv::UIButton {
    ORV_CLASS(VXRRecommendCardView, orv::UIButton)
public:
    static constexpr double kSize = 147;
    VXRRecommendCardView() : VXRRecommendCardView(orv::Rect{}) {}
    explicit VXRRecommendCardView(const orv::Rect& frame);
    static std::shared_ptr<VXRRecommendCardView> recommendCardViewAtPoint(const orv::Point& origin);

    // Null clears the card (no texts, no picture, no shadow).
    void setRecommendItem(std::shared_ptr<store::RecommendItem> item);
    const std::shared_ptr<store::RecommendItem>& recommendItem() const { return recommendItem_; }
    const std::shared_ptr<orv::UILabel>& cardTitleLabel() const { return title_; }
    const std::shared_ptr<orv::UILabel>& subTitleLabel() const { return subtitle_; }
    const std::shared_ptr<orv::UIImageView>& shadowImageView() const { return shadow_; }

private:
    std::shared_ptr<orv::UIImageView> shadow_;
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> subtitle_;
    std::shared_ptr<store::RecommendItem> recommendItem_;
};

class VXRDiscoveryCell : public orv::UITableViewCell {
    ORV_CLASS(VXRDiscoveryCell, orv::UITableViewCell)
public:
    static constexpr double kHeight = 370;
    static constexpr size_t kCards = 4;
    VXRDiscoveryCell() : VXRDiscoveryCell("VXRDiscoveryCell") {}
    explicit VXRDiscoveryCell(std::string reuseIdentifier);

    void setModelItem(std::shared_ptr<store::RecommendGroupItem> item);
    const std::shared_ptr<store::RecommendGroupItem>& modelItem() const { return modelItem_; }
    void groupBtnClicked();
    void remdItemClicked(const std::shared_ptr<orv::UIControl>& sender);

    std::shared_ptr<VXRDiscovryCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRDiscovryCellDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<VXRRecommendCardView>>& recmdCardViewArray() const { return cards_; }
    const std::shared_ptr<orv::UILabel>& cellTitleLabel() const { return title_; }
    const std::shared_ptr<orv::UILabel>& subTitleLabel() const { return subtitle_; }
    const std::shared_ptr<orv::UIButton>& headerButton() const { return header_; }

private:
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> subtitle_;
    std::shared_ptr<orv::UIButton> header_;
    std::vector<std::shared_ptr<VXRRecommendCardView>> cards_;
    std::shared_ptr<store::RecommendGroupItem> modelItem_;
    std::weak_ptr<VXRDiscovryCellDelegate> delegate_;
    bool wired_ = false;
};

class VXRDiscoveryDetailCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRDiscoveryDetailCell, orv::UICollectionViewCell)
public:
    VXRDiscoveryDetailCell() : VXRDiscoveryDetailCell(orv::Rect{}) {}
    explicit VXRDiscoveryDetailCell(const orv::Rect& frame);
    void setModelItem(std::shared_ptr<store::RecommendItem> item);
    const std::shared_ptr<store::RecommendItem>& modelItem() const { return modelItem_; }
    const std::shared_ptr<orv::UIButton>& imageBtn() const { return imageBtn_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<orv::UILabel>& subtitleLabel() const { return subtitle_; }

private:
    std::shared_ptr<orv::UIButton> imageBtn_;
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> subtitle_;
    std::shared_ptr<store::RecommendItem> modelItem_;
};

class VXRDiscoveryDetailController : public app::VXRBaseViewController,
                                     public orv::UICollectionViewDataSource,
                                     public orv::UICollectionViewDelegateFlowLayout {
    ORV_CLASS(VXRDiscoveryDetailController, app::VXRBaseViewController)
public:
    std::shared_ptr<VXRDiscoveryDetailController> initWithRecommendItem(
        std::shared_ptr<store::RecommendGroupItem> groupItem);
    void viewDidLoad() override;

    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView& grid, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        orv::UICollectionView& grid, const orv::NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& grid, const orv::NSIndexPath& indexPath) override;

    const std::shared_ptr<store::RecommendGroupItem>& groupItem() const { return groupItem_; }
    const std::shared_ptr<orv::UICollectionView>& collectionView() const { return grid_; }

private:
    std::vector<std::shared_ptr<store::RecommendItem>> members() const;

    std::shared_ptr<store::RecommendGroupItem> groupItem_;
    std::shared_ptr<orv::UICollectionView> grid_;
};

}  // namespace orv::discovery
