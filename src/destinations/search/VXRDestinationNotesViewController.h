#pragma once
// The travel notes of a destination ("notes" in the screen registry, share-jump type 11): a
// list of the notes written about one destination, pulled to refresh and loaded page by page
// through its "more" row, each row opening the note's page.
//
// A fresh adapter is bound at each appearance: the first bind refreshes when the list wants
// it; coming back to the screen restores the offset kept when it disappeared, with no request.
// The list-opened usage event goes once per screen; the empty-list event after every refresh
// that leaves the destination without notes, failed refreshes included.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "destinations/Namespace.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv {
class UITableView;
}

namespace orv::destinations {

// VXRNoteListTableAdapter: the notes of one destination, from the shared ListTravelNoteModel.
class VXRNoteListTableAdapter : public orv::views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRNoteListTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    VXRNoteListTableAdapter() = default;
    static std::shared_ptr<VXRNoteListTableAdapter> initWithMddID(const std::optional<std::string>& mddID);

    const std::optional<std::string>& MddID() const { return mddID_; }
    std::string dataId() const;
    orv::Json argParams() const;
    // bindTableView(table, the shared ListTravelNoteModel, dataId(), offset).
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    // Opens the note's page for a row of the list; NO for any other row.
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

private:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
    std::optional<std::string> mddID_;
};

class VXRDestinationNotesViewController : public app::VXRBaseViewController,
                                          public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRDestinationNotesViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    VXRDestinationNotesViewController() = default;

    // The title is the name, or "游记列表" without one.
    std::shared_ptr<VXRDestinationNotesViewController> initWithMddID(const Text& mddID, const Text& mddName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // After a refresh that leaves the destination without notes (failed ones too): the
    // empty-list usage event.
    void adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                 const orv::ErrorPtr& error) override;

    const Text& MddID() const { return mddID_; }
    const Text& MddName() const { return mddName_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<VXRNoteListTableAdapter>& adapter() const { return adapter_; }
    int32_t savedOffsetY() const { return savedOffsetY_; }

    // The class and its registered initialiser (part of the layer's registration).
    static void registerScreen();

private:
    void keepArguments(const Text& mddID, const Text& mddName);

    Text mddID_, mddName_;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<VXRNoteListTableAdapter> adapter_;
    int32_t savedOffsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    bool listEventSent_ = false;
};

}  // namespace orv::destinations
