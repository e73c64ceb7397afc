#pragma once
// Top lists on a home screen. VXRHomeTopListCell is one entry (166 points high): icon, title,
// subtitle and arrow over a 64-point header button, then up to three square pictures of the
// entry's children ranked 1 to 3 on a badge; pictures past the children are transparent and take
// no touches. VXRHomeTopListGroupView stacks one entry per item, 166 points apart, forwards their
// taps to its own delegate and can show a spinner while its owner loads.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "discovery/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

namespace orv { class UIImageView; class UILabel; }
namespace orv::store { class TopListChildItem; class TopListItem; }
namespace orv::views { class VXRActivityIndicatorView; }

namespace orv::discovery {

class VXRHomeTopListCell;
class VXRHomeTopListGroupView;

class VXRHomeTopListCellDelegate {
public:
    virtual ~VXRHomeTopListCellDelegate() = default;
    virtual void homeTopListCellDidSelectItem(VXRHomeTopListCell& cell, const std::shared_ptr<store::TopListItem>& item) = 0;
    virtual void homeTopListCellDidSelectChildItem(VXRHomeTopListCell& cell,
                                                   const std::shared_ptr<store::TopListChildItem>& child) = 0;
};

class VXRHomeTopListCell : public orv::UIView {
    ORV_CLASS(VXRHomeTopListCell, orv::UIView)
public:
    static constexpr double kHeight = 166;
    static constexpr size_t kPictures = 3;
    static constexpr int32_t kBadgeTag = 90;
    static constexpr int32_t kRankTag = 91;

    VXRHomeTopListCell() : VXRHomeTopListCell(orv::Rect{}) {}
    explicit VXRHomeTopListCell(const orv::Rect& frame);

    orv::Size sizeThatFits(const orv::Size& size) const override { return orv::Size{size.width, kHeight}; }
    void setItem(std::shared_ptr<store::TopListItem> item);
    const std::shared_ptr<store::TopListItem>& item() const { return item_; }
    void setData();
    void layoutSubviews() override;
    void setFrame(const orv::Rect& frame) override;
    void setBounds(const orv::Rect& bounds) override;
    // Adds the badge and the number to the view once (found again by their tags), then the text.
    static void showPosition(int32_t position, orv::UIView& view);
    void titleClick();
    void imageBtnclick(const std::shared_ptr<orv::UIControl>& sender);

    // A plain (non-owning) hold: the group that owns the cell is its delegate.
    VXRHomeTopListCellDelegate* delegate() const { return delegate_; }
    void setDelegate(VXRHomeTopListCellDelegate* d) { delegate_ = d; }
    const std::vector<std::shared_ptr<orv::UIButton>>& btnViews() const { return buttons_; }
    const std::vector<std::shared_ptr<orv::UIImageView>>& imageViews() const { return images_; }
    const std::shared_ptr<orv::UILabel>& labelTitle() const { return title_; }
    const std::shared_ptr<orv::UILabel>& labelSubtitle() const { return subtitle_; }
    const std::shared_ptr<orv::UIButton>& titleBtn() const { return titleBtn_; }

private:
    void wire();

    std::shared_ptr<store::TopListItem> item_;
    VXRHomeTopListCellDelegate* delegate_ = nullptr;
    std::shared_ptr<orv::UILabel> title_, subtitle_;
    std::shared_ptr<orv::UIImageView> icon_, arrow_;
    std::vector<std::shared_ptr<orv::UIImageView>> images_;
    std::vector<std::shared_ptr<orv::UIButton>> buttons_;
    std::shared_ptr<orv::UIButton> titleBtn_;
    std::shared_ptr<orv::UIView> line_;
    bool wired_ = false;
};

// Both optional: a delegate answers the operations it implements.
class VXRHomeTopListGroupViewDelegate {
public:
    virtual ~VXRHomeTopListGroupViewDelegate() = default;
    virtual bool respondsToDidSelectItem() const { return false; }
    virtual bool respondsToDidSelectChildItem() const { return false; }
    virtual void homeTopListGroupViewDidSelectItem(VXRHomeTopListGroupView&, const std::shared_ptr<store::TopListItem>&) {}
    virtual void homeTopListGroupViewDidSelectChildItem(VXRHomeTopListGroupView&,
                                                        const std::shared_ptr<store::TopListChildItem>&) {}
};

class VXRHomeTopListGroupView : public orv::UIView, public VXRHomeTopListCellDelegate {
    ORV_CLASS(VXRHomeTopListGroupView, orv::UIView)
public:
    VXRHomeTopListGroupView() : VXRHomeTopListGroupView(orv::Rect{}) {}
    explicit VXRHomeTopListGroupView(const orv::Rect& frame) : orv::UIView(frame) {}
    ~VXRHomeTopListGroupView() override;

    void setItems(std::vector<std::shared_ptr<store::TopListItem>> items);
    const std::vector<std::shared_ptr<store::TopListItem>>& items() const { return items_; }
    orv::Size sizeThatFits(const orv::Size& size) const override;
    void startLoading();
    void stopLoading();

    void homeTopListCellDidSelectItem(VXRHomeTopListCell& cell, const std::shared_ptr<store::TopListItem>& item) override;
    void homeTopListCellDidSelectChildItem(VXRHomeTopListCell& cell,
                                           const std::shared_ptr<store::TopListChildItem>& child) override;

    // Held weakly: a delegate that went away is skipped rather than called.
    std::shared_ptr<VXRHomeTopListGroupViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRHomeTopListGroupViewDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<VXRHomeTopListCell>>& cells() const { return cells_; }
    const std::shared_ptr<views::VXRActivityIndicatorView>& loadView() const { return loadView_; }

private:
    std::vector<std::shared_ptr<store::TopListItem>> items_;
    std::weak_ptr<VXRHomeTopListGroupViewDelegate> delegate_;
    std::vector<std::shared_ptr<VXRHomeTopListCell>> cells_;
    std::shared_ptr<views::VXRActivityIndicatorView> loadView_;
};

}  // namespace orv::discovery
