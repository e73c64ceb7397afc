#pragma once
// The share-account screen: the connected social services that post with an account of the
// user's own (those connected with a secret), each with a switch that binds (authorises) or
// unbinds the account, and the bound account's nick name.
//
// Usage event "ksvsdk_auth": public "status" ("1" bound, "0" binding failed, "-1" unbound)
// and "type"; private "uid", "uname", "error".
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

namespace orv { class UISwitch; }
namespace orv::sdk { class IKSVShareUserInfo; }

namespace orv::account {

class VXRShareCell : public orv::UITableViewCell {
    ORV_CLASS(VXRShareCell, orv::UITableViewCell)
public:
    explicit VXRShareCell(std::string reuseIdentifier);
    void layoutSubviews() override;
    const std::shared_ptr<orv::UISwitch>& authSwitch() const { return switch_; }

private:
    std::shared_ptr<orv::UISwitch> switch_;
};

class VXRAuthViewController : public VXRBaseViewController,
                              public orv::UITableViewDataSource,
                              public orv::UITableViewDelegate {
    ORV_CLASS(VXRAuthViewController, VXRBaseViewController)
public:
    using UserInfo = std::shared_ptr<sdk::IKSVShareUserInfo>;
    using ProfileCompletion = std::function<void(int32_t type, const UserInfo& userInfo, int32_t state,
                                                 const std::optional<std::string>& error)>;
    struct Row {
        int32_t type = 0;
        UserInfo userinfo;
    };

    // Builds the rows and starts the profile fetches of the bound ones.
    std::shared_ptr<VXRAuthViewController> init();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void reloadShareType(int32_t type, const UserInfo& userInfo);
    void getUserInfoWithShareDict(const Row& row, ProfileCompletion completion);
    void authSwitchChangeHandler(const std::shared_ptr<orv::UIControl>& sender);
    static void eventAuthTypeValue(int32_t type, const std::string& status, const std::optional<std::string>& uid,
                                   const std::optional<std::string>& uname, const std::optional<std::string>& error);

    // The sharing kit's display name of the service.
    static std::string shareTypeName(int32_t type);

    const std::vector<Row>& shareTypeArray() const { return rows_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }

    int64_t tableViewNumberOfRowsInSection(orv::UITableView& tableView, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& tableView,
                                                                         const orv::NSIndexPath& indexPath) override;

private:
    std::shared_ptr<VXRAuthViewController> self();
    std::vector<Row> rows_;
    std::shared_ptr<orv::UITableView> tableView_;
};

}  // namespace orv::account
