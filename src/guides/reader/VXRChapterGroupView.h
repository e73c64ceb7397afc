#pragma once
// VXRChapterGroupView: the top-level sections of one guide's catalog as entries that open a
// section, either a grid of square category buttons (rows of four) or a numbered list of
// full-width line buttons. While the catalog loads it shows a spinner, after a failure a
// refresh button (never over entries), and, when made taller than its entries need, the logo
// in the free space at its bottom. Its height follows its entries, plus a 16-point margin.
//
// VXRCityLeadLineBtnView is the line button of one catalog entry: on a grey panel, a ribbon
// ("content_tit_bg") as wide as the entry's title needs, the title on it (15 points, or 13 and
// wrapped within the button when it does not fit on one line) and the entry's 1-based number
// in white near the right end. The button dims to half opacity while it is pressed.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "guides/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::views { class VXRActivityIndicatorView; class VXRRefreshButton; }

namespace orv::guides {

class VXRChapterItem;
class VXRChapterItemManager;

class VXRCityLeadLineBtnView : public orv::UIButton {
    ORV_CLASS(VXRCityLeadLineBtnView, orv::UIButton)
public:
    VXRCityLeadLineBtnView() : VXRCityLeadLineBtnView(orv::Rect{}, nullptr, 0) {}
    VXRCityLeadLineBtnView(const orv::Rect& frame, std::shared_ptr<VXRChapterItem> item,
                           uint64_t indexText);
    // Shows the entry and its position, laying the title, the ribbon and the number out anew.
    void updateItem(std::shared_ptr<VXRChapterItem> item, uint64_t indexText);
    void setHighlighted(bool on) override;
    const std::shared_ptr<VXRChapterItem>& item() const { return item_; }

    const std::shared_ptr<orv::UIImageView>& pImageView() const { return pImageView_; }
    const std::shared_ptr<orv::UILabel>& pTitleView() const { return pTitleView_; }
    const std::shared_ptr<orv::UILabel>& pIndexView() const { return pIndexView_; }

private:
    std::shared_ptr<VXRChapterItem> item_;
    std::shared_ptr<orv::UIImageView> pImageView_;
    std::shared_ptr<orv::UILabel> pTitleView_, pIndexView_;
};

class VXRChapterGroupView;

class VXRChapterGroupViewDelegate {
public:
    virtual ~VXRChapterGroupViewDelegate() = default;
    // The index of the entry in the catalog's rootChapter.
    virtual void VXRChapterGroupViewDidClickIndex(VXRChapterGroupView&, uint64_t) {}
    virtual void VXRChapterGroupViewDidClickRefresh(VXRChapterGroupView&) {}
};

class VXRChapterGroupView : public orv::UIView {
    ORV_CLASS(VXRChapterGroupView, orv::UIView)
public:
    VXRChapterGroupView() : VXRChapterGroupView(orv::Rect{}) {}
    explicit VXRChapterGroupView(const orv::Rect& frame);
    ~VXRChapterGroupView() override;

    std::shared_ptr<VXRChapterGroupViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRChapterGroupViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Only while no entries show.
    void setLoading();
    void setError();
    void setChapter(const std::shared_ptr<VXRChapterItemManager>& manager, bool iconStyle);
    void clickItem(const std::shared_ptr<VXRChapterItem>& item);
    void refreshClick();

    void setFrame(const orv::Rect& frame) override;
    void setBounds(const orv::Rect& bounds) override;
    // The logo shows exactly when the view is taller than baseHeight by more than the logo.
    void setLogo();

    const std::shared_ptr<VXRChapterItemManager>& chapterManager() const { return chapterManager_; }
    const std::vector<std::shared_ptr<orv::UIButton>>& itemViews() const { return itemViews_; }
    std::optional<bool> isIconStyle() const { return isIconStyle_; }
    const std::shared_ptr<orv::views::VXRActivityIndicatorView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<orv::views::VXRRefreshButton>& errorBtn() const { return errorBtn_; }
    const std::shared_ptr<orv::UIImageView>& logoView() const { return logoView_; }
    double baseHeight() const { return baseHeight_; }

private:
    void removeStateViews();
    void layoutGrid(const std::vector<std::shared_ptr<VXRChapterItem>>& entries);
    void layoutList(const std::vector<std::shared_ptr<VXRChapterItem>>& entries);
    std::weak_ptr<VXRChapterGroupView> weakSelf();
    // Adds an entry button whose tap opens its entry.
    template <class Button>
    void addEntryButton(const std::shared_ptr<Button>& button);

    std::weak_ptr<VXRChapterGroupViewDelegate> delegate_;
    std::shared_ptr<VXRChapterItemManager> chapterManager_;
    std::vector<std::shared_ptr<orv::UIButton>> itemViews_;
    std::optional<bool> isIconStyle_;
    std::shared_ptr<orv::views::VXRActivityIndicatorView> loadingView_;
    std::shared_ptr<orv::views::VXRRefreshButton> errorBtn_;
    std::shared_ptr<orv::UIImageView> logoView_;
    double baseHeight_ = 0;
};

}  // namespace orv::guides
