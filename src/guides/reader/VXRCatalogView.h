#pragma once
// VXRCatalogView: the reader's table of contents. Collapsed, a 44-point bar at the bottom that
// shows the current section's title (the table scrolled to that row); expanded, the numbered
// list of every title over the whole view with the current row highlighted. The change
// animates: the row panels fly in from above and below while the current one rises from the
// bar, and the white background grows out of the bar around the current row (and the
// reverse). The whole application ignores touches while a change runs.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

namespace orv {
class UILabel;
class UIImageView;
}  // namespace orv

namespace orv::guides {

class VXRCatalogView;

class VXRCatalogViewDelegate {
public:
    virtual ~VXRCatalogViewDelegate() = default;
    virtual void VXRCatalogView_didSelectIndex(VXRCatalogView& view, uint32_t index) = 0;
};

class VXRCatalogViewCell : public orv::UITableViewCell {
    ORV_CLASS(VXRCatalogViewCell, orv::UITableViewCell)
public:
    VXRCatalogViewCell() : VXRCatalogViewCell(std::string()) {}
    explicit VXRCatalogViewCell(const std::string& reuseIdentifier);

    const std::shared_ptr<orv::UIView>& titlePanel() const { return titlePanel_; }
    const std::shared_ptr<orv::UILabel>& numberLbl() const { return numberLbl_; }
    const std::shared_ptr<orv::UILabel>& titleLbl() const { return titleLbl_; }
    const std::shared_ptr<orv::UIView>& underLine() const { return underLine_; }
    const std::shared_ptr<orv::UIImageView>& arrow() const { return arrow_; }
    uint32_t style() const { return style_; }
    void setStyle(uint32_t style);
    void layout();
    void highlight(bool on);

    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void prepareForReuse() override;

private:
    std::shared_ptr<orv::UIView> titlePanel_;
    std::shared_ptr<orv::UILabel> numberLbl_, titleLbl_;
    std::shared_ptr<orv::UIView> underLine_;
    std::shared_ptr<orv::UIImageView> arrow_;
    uint32_t style_ = 0;
};

class VXRCatalogView : public orv::UIView, public orv::UITableViewDataSource, public orv::UITableViewDelegate {
    ORV_CLASS(VXRCatalogView, orv::UIView)
public:
    static constexpr double kRowHeight = 44;

    explicit VXRCatalogView(const orv::Rect& frame = orv::Rect{});
    // The view with its table wired to it.
    static std::shared_ptr<VXRCatalogView> initWithFrame(const orv::Rect& frame);

    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> titles);
    std::shared_ptr<VXRCatalogViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRCatalogViewDelegate> d) { delegate_ = std::move(d); }
    bool show() const { return show_; }
    bool showArrow() const { return showArrow_; }
    void setShowArrow(bool on);
    int64_t selectedIndex() const { return selectedIndex_; }
    int64_t index() const { return selectedIndex_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<orv::UIView>& bgViewTop() const { return bgViewTop_; }
    const std::shared_ptr<orv::UIView>& bgViewBottom() const { return bgViewBottom_; }
    orv::EdgeInsets contentInset() const;
    void setContentInset(const orv::EdgeInsets& insets);
    // Whether a change is running (touches of the application are off meanwhile).
    bool isAnimating() const { return animating_; }

    void setShow(bool show, int64_t index, double animationTime);
    // The other presentation: the visible rows slide in from the left one after another,
    // 0.02 s apart counted from the current row (or out to the right), and the view fades
    // in or out at the end.
    void setShow2(bool show, int64_t index, bool animated);

    // ---- table ----
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& tableView, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& tableView,
                                                                         const orv::NSIndexPath& indexPath) override;
    void tableViewWillDisplayCell(orv::UITableView& tableView, orv::UITableViewCell& cell,
                                  const orv::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& tableView, const orv::NSIndexPath& indexPath) override;

private:
    bool validIndex() const { return selectedIndex_ >= 0 && selectedIndex_ < static_cast<int64_t>(titles_.size()); }
    void setHide();
    void setExpanded();
    void setCellsHidden(bool hidden);
    void setPanelHidden(bool hidden);
    void showAnimatedEnd();

    std::vector<std::string> titles_;
    std::weak_ptr<VXRCatalogViewDelegate> delegate_;
    bool show_ = false;
    bool showArrow_ = false;
    bool animating_ = false;
    int64_t selectedIndex_ = -1;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<orv::UIView> bgViewTop_, bgViewBottom_;
};

}  // namespace orv::guides
