#pragma once
// The signed-in user's favourite travel notes ("游记收藏") and sales ("特价收藏"): twin plain
// tables, each bound by its adapter to the favourite list of a list model. Pull to refresh,
// never a "load more" row; a row opens the item's page; a swipe reveals "删除", which removes
// the favourite on the service and then the row (the last row turns the table to its empty
// picture in one update). The scroll offset survives a push and the way back.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class BaseItemWithId; class BaseUserFavoriteModel; class VXRListModel; }

namespace orv::account {

// A favourite's row: picture, title and a line under it, 96 points high, swiped for "删除".
class VXRFavoriteRowCell : public orv::UISwipeTableViewCell {
    ORV_CLASS(VXRFavoriteRowCell, orv::UISwipeTableViewCell)
public:
    static constexpr double kHeight = 96;
    VXRFavoriteRowCell() : VXRFavoriteRowCell("notesKey") {}
    explicit VXRFavoriteRowCell(std::string reuseIdentifier);

    const std::shared_ptr<store::BaseItemWithId>& item() const { return item_; }
    void setItem(std::shared_ptr<store::BaseItemWithId> item, const std::string& title, const std::string& line,
                 const std::string& picture);
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return title_; }

private:
    std::shared_ptr<store::BaseItemWithId> item_;
    std::shared_ptr<orv::UIImageView> picture_;
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<orv::UILabel> line_;
};

// What the two adapters share; a subclass names its model, its empty picture, its row texts,
// its removal and the page a row opens.
class VXRUserFavoriteTableAdapter : public orv::views::VXRModel2TableViewAdapter,
                                    public orv::UISwipeTableViewCellDelegate {
    ORV_CLASS(VXRUserFavoriteTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return VXRFavoriteRowCell::kHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::vector<std::shared_ptr<orv::UIButton>> rightButtons() const;
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                     int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(orv::UISwipeTableViewCell&) override { return true; }
    // After the service removed it: the row goes (the section reloads when it was the last).
    void removeItemFromList(const std::shared_ptr<store::BaseItemWithId>& item);

protected:
    virtual std::shared_ptr<store::VXRListModel> listModel() const = 0;
    virtual std::string favoriteDataId() const = 0;
    virtual std::string emptyImageName() const = 0;
    virtual void describe(const store::BaseItemWithId& item, std::string& title, std::string& line,
                          std::string& picture) const = 0;
    // Records the usage event and asks the favourite model; the completion answers success.
    virtual void requestRemove(const std::shared_ptr<store::BaseItemWithId>& item,
                               std::function<void(bool)> completion) = 0;
    virtual std::shared_ptr<orv::UIViewController> pageOf(const std::shared_ptr<store::BaseItemWithId>& item) const = 0;
};

class VXRUserTravelNoteTableAdapter : public VXRUserFavoriteTableAdapter {
    ORV_CLASS(VXRUserTravelNoteTableAdapter, VXRUserFavoriteTableAdapter)
public:
    orv::Json argParamsForRequestModelData(int32_t requestType) override;

protected:
    std::shared_ptr<store::VXRListModel> listModel() const override;
    std::string favoriteDataId() const override;
    std::string emptyImageName() const override { return "none_favorite_note"; }
    void describe(const store::BaseItemWithId& item, std::string& title, std::string& line,
                  std::string& picture) const override;
    void requestRemove(const std::shared_ptr<store::BaseItemWithId>& item, std::function<void(bool)> completion) override;
    std::shared_ptr<orv::UIViewController> pageOf(const std::shared_ptr<store::BaseItemWithId>& item) const override;
};

class VXRUserSaleTableAdapter : public VXRUserFavoriteTableAdapter {
    ORV_CLASS(VXRUserSaleTableAdapter, VXRUserFavoriteTableAdapter)
public:
    orv::Json argParamsForRequestModelData(int32_t requestType) override;

protected:
    std::shared_ptr<store::VXRListModel> listModel() const override;
    std::string favoriteDataId() const override;
    std::string emptyImageName() const override { return "none_favorite_sale"; }
    void describe(const store::BaseItemWithId& item, std::string& title, std::string& line,
                  std::string& picture) const override;
    void requestRemove(const std::shared_ptr<store::BaseItemWithId>& item, std::function<void(bool)> completion) override;
    std::shared_ptr<orv::UIViewController> pageOf(const std::shared_ptr<store::BaseItemWithId>& item) const override;
};

// The screen of one adapter kind: a fresh adapter at each appearance, the offset kept between.
class VXRUserFavoriteListController : public app::VXRBaseViewController,
                                      public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRUserFavoriteListController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRUserFavoriteTableAdapter>& tableAdapter() const { return adapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

protected:
    virtual std::string screenTitle() const = 0;
    virtual std::shared_ptr<VXRUserFavoriteTableAdapter> makeAdapter() const = 0;

private:
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRUserFavoriteTableAdapter> adapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
};

class VXRUserTravelNoteController : public VXRUserFavoriteListController {
    ORV_CLASS(VXRUserTravelNoteController, VXRUserFavoriteListController)
protected:
    std::string screenTitle() const override { return "游记收藏"; }
    std::shared_ptr<VXRUserFavoriteTableAdapter> makeAdapter() const override {
        return std::make_shared<VXRUserTravelNoteTableAdapter>();
    }
};

class VXRUserSaleController : public VXRUserFavoriteListController {
    ORV_CLASS(VXRUserSaleController, VXRUserFavoriteListController)
protected:
    std::string screenTitle() const override { return "特价收藏"; }
    std::shared_ptr<VXRUserFavoriteTableAdapter> makeAdapter() const override {
        return std::make_shared<VXRUserSaleTableAdapter>();
    }
};

}  // namespace orv::account
