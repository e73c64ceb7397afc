#pragma once
// The places of one destination and one place type ("pois" in the screen registry, share-jump
// type 12), ranked as the service sends them, paged through the place list adapter. The
// opening usage event is recorded once per screen; every successful request that leaves the
// list empty records the empty-list event. The list position is kept while the screen is away
// (none while a refresh runs, so that coming back refreshes).
//
// VXRPoiTypeHeaderView is the header of one place type (icon, title, subtitle), 320 x 65.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv {
class UIImageView;
class UILabel;
class UITableView;
}  // namespace orv

namespace orv::places {

class VXRPoiListTableAdapter;

class VXRPoiTypeHeaderView : public orv::UIView {
    ORV_CLASS(VXRPoiTypeHeaderView, orv::UIView)
public:
    static constexpr double kHeight = 65;
    VXRPoiTypeHeaderView() : VXRPoiTypeHeaderView(orv::makeRect(0, 0, 320, kHeight)) {}
    explicit VXRPoiTypeHeaderView(const orv::Rect& frame);

    const std::shared_ptr<orv::UIImageView>& imgvIcon() const { return imgvIcon_; }
    const std::shared_ptr<orv::UILabel>& labelTitle() const { return labelTitle_; }
    const std::shared_ptr<orv::UILabel>& labelSubTitle() const { return labelSubTitle_; }

private:
    std::shared_ptr<orv::UIImageView> imgvIcon_;
    std::shared_ptr<orv::UILabel> labelTitle_;
    std::shared_ptr<orv::UILabel> labelSubTitle_;
};

class VXRDestinationHotPoiViewController : public VXRBaseViewController,
                                           public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRDestinationHotPoiViewController, VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    VXRDestinationHotPoiViewController() = default;

    // The type is a decimal text (an empty or other text is type 0); the registry's initialiser.
    std::shared_ptr<VXRDestinationHotPoiViewController> initWithMddID(const Text& mddID, const Text& poiType,
                                                                      const Text& mddName);
    std::shared_ptr<VXRDestinationHotPoiViewController> initWithMddID(const Text& mddID, int32_t poiType,
                                                                      const Text& mddName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                 const orv::ErrorPtr& error) override;

    const Text& MddID() const { return mddID_; }
    const Text& MddName() const { return mddName_; }
    int32_t poiType() const { return poiType_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<VXRPoiListTableAdapter>& tableAdapter() const { return tableAdapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }
    bool hasSentEvent() const { return hasSentEvent_; }

    // The class with its registered initialiser; before the frame registers (its declared
    // initialiser of this name would otherwise answer first).
    static void registerScreen();

private:
    std::shared_ptr<VXRDestinationHotPoiViewController> keepArguments(const Text& mddID, const Text& poiType,
                                                                      const Text& mddName);
    Text mddID_, mddName_;
    int32_t poiType_ = 0;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<VXRPoiListTableAdapter> tableAdapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    bool hasSentEvent_ = false;
};

}  // namespace orv::places
