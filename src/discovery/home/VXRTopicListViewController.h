#pragma once
// The topic list ("专题"): the service's topics in its order, one tall row each (subtitle and
// date, title, cover picture, up to three lines of description), 223 to 266 points high by the
// description. A row opens the topic's page.
//
// Thread-safety: main thread only; a picture's completion only touches the placeholder it
// holds weakly.
#include <cstdint>
#include <memory>

#include "app/VXRBaseViewController.h"
#include "discovery/Namespace.h"
#include "platform/ui/UITableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class ThemeItem; }

namespace orv::discovery {

class VXRTopicCell : public orv::UITableViewCell {
    ORV_CLASS(VXRTopicCell, orv::UITableViewCell)
public:
    VXRTopicCell() : VXRTopicCell("VXRTopicCell") {}
    explicit VXRTopicCell(std::string reuseIdentifier);

    void setThemeItem(std::shared_ptr<store::ThemeItem> item);
    const std::shared_ptr<store::ThemeItem>& themeItem() const { return themeItem_; }
    // 206 + 17 + the description's height in (292, 43), which counts as 43 once it reaches 44.
    static int32_t heightOfThemeItem(const std::shared_ptr<store::ThemeItem>& item);

    const std::shared_ptr<orv::UILabel>& subtitleLabel() const { return subtitle_; }
    const std::shared_ptr<orv::UILabel>& timeLabel() const { return time_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<orv::UILabel>& descLable() const { return desc_; }
    const std::shared_ptr<orv::UIImageView>& topicImageView() const { return image_; }
    const std::shared_ptr<orv::UIImageView>& defaultImageView() const { return placeholder_; }

private:
    std::shared_ptr<orv::UILabel> subtitle_, time_, title_, desc_;
    std::shared_ptr<orv::UIImageView> image_, placeholder_;
    std::shared_ptr<store::ThemeItem> themeItem_;
};

class VXRTopicTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRTopicTableAdapter, views::VXRModel2TableViewAdapter)
public:
    bool supportPullRefreshHeader() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    orv::Json argParamsForRequestModelData(int32_t requestType) override;

private:
    std::shared_ptr<store::ThemeItem> itemAt(const orv::NSIndexPath& indexPath) const;
};

class VXRTopicListViewController : public app::VXRBaseViewController,
                                   public views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRTopicListViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<VXRTopicTableAdapter>& tableAdapter() const { return tableAdapter_; }
    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    std::shared_ptr<VXRTopicTableAdapter> tableAdapter_;
    std::shared_ptr<orv::UITableView> tableview_;
};

}  // namespace orv::discovery
