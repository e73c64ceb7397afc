#pragma once
// "我的想去": the destinations the signed-in user wants to go to (the favourite destinations),
// in the sub-destination list's rows of three, pulled to refresh, never with a "more" row. A
// destination opens its destination screen, recorded with the screen's own page and no point
// name. The adapter is made once and bound again at each appearance, which restores the offset
// kept at the last disappearance.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "destinations/Namespace.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv {
class UITableView;
}

namespace orv::destinations {

class VXRFavoriateMddTableAdapter : public VXRSubMddTableAdapter {
    ORV_CLASS(VXRFavoriateMddTableAdapter, VXRSubMddTableAdapter)
public:
    // The favourite list of the bound destination model, whatever destination the base holds.
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    // The service sends the whole list at once.
    bool supportGetMoreFooter() override { return false; }

protected:
    std::optional<std::string> itemClickedPoint() const override { return std::nullopt; }
};

class VXRFavoriteMddListViewController : public app::VXRBaseViewController,
                                         public views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRFavoriteMddListViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRFavoriateMddTableAdapter>& tableAdapter() const { return tableAdapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    std::shared_ptr<VXRFavoriateMddTableAdapter> tableAdapter_;
    std::shared_ptr<orv::UITableView> tableview_;
};

}  // namespace orv::destinations
