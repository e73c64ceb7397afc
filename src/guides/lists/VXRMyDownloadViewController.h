#pragma once
// "我的攻略": the guides of the guide download list, newest first, each in a row that follows
// its download live. While some guides have a newer version, a row on top offers
// "全部更新 (%d)". A swipe to the left on a row reveals "删除", which takes the guide off the
// list and the device; a removal the download list refuses closes the row's "删除" and says
// why ("删除失败", with the disk's words when it refused). The search bar above the list
// filters it by title through the pinyin match engine (characters, pinyin or initials: "bj"
// finds 北京), its hits in the results table of the search display controller. A tap on a row
// opens the guide in the reader.
//
// Each search begins with a fresh title index; the new index is made before the old one
// goes, and the readings table that every index shares stays loaded while any index lives.
//
// The list is held by id: a row's guide is read when the row shows. The first frame reads the
// ids alone, from the rows' columns; the update check, which parses every listed record and
// its catalog copies, runs off the main thread in one statement and brings the update-all row
// when it is done (a row whose record is no guide goes then too). The title index reads the
// titles in one statement when a search begins and sorts them by name then. So the first
// frame costs what it shows, not the length of the list, and a keystroke the match and the
// rows it shows.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "guides/Namespace.h"
#include "guides/lists/ListedBooks.h"
#include "guides/lists/VXRBookListCell.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "platform/ui/UITableView.h"
#include "store/db/DownloadBookModelInterface.h"

namespace orv {
class UIButton;
class UIImageView;
}  // namespace orv
namespace orv::store { class BookItem; }

namespace orv::guides {

class DownloadBookModel;
class SearchCoreManager;

class VXRMyDownloadViewController : public app::VXRBaseViewController,
                                    public orv::UITableViewDataSource,
                                    public orv::UITableViewDelegate,
                                    public orv::UISearchBarDelegate,
                                    public orv::UISearchDisplayDelegate,
                                    public orv::UISwipeTableViewCellDelegate,
                                    public VXRBookListCellDelegate {
    ORV_CLASS(VXRMyDownloadViewController, app::VXRBaseViewController)
public:
    using Books = std::vector<std::shared_ptr<store::BookItem>>;
    static constexpr int32_t kEmptyTipsTag = 1225;
    // In the place of the empty picture when the list does not read at all (a damaged catalog):
    // the guides are there, the list cannot show them.
    static constexpr int32_t kUnreadTipsTag = 1226;
    static constexpr const char* kUnreadTipsText = "攻略列表读不出来";
    static constexpr double kUpdateAllRowHeight = 44;
    static constexpr double kSearchBarHeight = orv::UISearchBar::kDefaultHeight;

    VXRMyDownloadViewController();
    ~VXRMyDownloadViewController() override;
    std::shared_ptr<VXRMyDownloadViewController> init();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void addEmputyTips();
    // The guides by id, newest first, as the download list answers them, with the ids among
    // them that need an update (both read by one statement).
    void setMyBooksData(std::vector<std::string> bookIds, std::vector<std::string> needingUpdate);
    void buildSearchIndexs();
    void resetSearchIndexs() {}
    void updateAllClick();
    void fillUpdatingAllBtnText();
    void removeUpdateAllCell();
    void bookInfoCellClickedBook(VXRBookListCell* cell);

    // ---- Search -----------------------------------------------------------------------------
    // NO for an empty list; else a fresh title index and YES.
    bool searchBarShouldBeginEditing(orv::UISearchBar& searchBar) override;
    bool searchDisplayControllerShouldReloadTableForSearchString(orv::UISearchDisplayController& controller,
                                                                 const std::string& text) override;
    void searchDisplayControllerWillBeginSearch(orv::UISearchDisplayController& controller) override;

    // ---- Tables -----------------------------------------------------------------------------
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& table, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                         const orv::NSIndexPath& path) override;
    double tableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

    // ---- Rows -----------------------------------------------------------------------------------
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                     int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(orv::UISwipeTableViewCell&) override { return true; }
    void bookListCellDidClickUpdateWithData(VXRBookListCell& cell, const std::shared_ptr<store::BookItem>& book) override;
    void bookListCellDidClickOpenWithData(VXRBookListCell& cell, const std::shared_ptr<store::BookItem>& book) override;

    const ListedBooks& myBooksData() const { return myBooksData_; }
    // The ids of the listed guides that need an update.
    const std::vector<std::string>& needUpdateBooksData() const { return needUpdateBooksData_; }
    const std::vector<int32_t>& searchResultData() const { return searchResultData_; }
    const SearchCoreManager* searchCoreManager() const { return searchCoreManager_.get(); }
    // Whether the update check of the list shown is still running.
    bool updateCheckPending() const { return updateCheckPending_; }
    // Whether the last reading of the list did not read whole: the guides listed are those that
    // still read.
    bool listUnread() const { return listUnread_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<orv::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<orv::UISearchDisplayController>& searchDisplayController() const { return searchDisplay_; }
    // Null before the view loads.
    std::shared_ptr<orv::UITableView> searchResultsTableView() const;
    std::shared_ptr<orv::UIButton> updateAllBtn() const { return updateAllBtn_.lock(); }

    static void registerScreen();

private:
    bool hasUpdateRow() const { return !needUpdateBooksData_.empty(); }
    bool isResults(const orv::UITableView& table) const {
        return searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
    }
    std::shared_ptr<orv::UITableViewCell> updateAllCell(orv::UITableView& table);
    // The guide a row shows in either table; null for the update-all row.
    std::shared_ptr<store::BookItem> bookAt(orv::UITableView& table, int64_t row) const;
    // Starts the update check of the list anew on a worker; an earlier one's answer is dropped.
    void checkListInBackground();
    // Its answer, on the main thread.
    void listChecked(uint64_t check, const store::DownloadBookModelStandIn::ListedVersions& versions);
    // Another change of the list while a check runs: the check starts again, after it.
    void recheckIfPending();

    std::shared_ptr<DownloadBookModel> model_;
    ListedBooks myBooksData_;
    std::vector<std::string> needUpdateBooksData_;
    std::vector<int32_t> searchResultData_;
    std::unique_ptr<SearchCoreManager> searchCoreManager_;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<orv::UISearchBar> searchBar_;
    std::shared_ptr<orv::UISearchDisplayController> searchDisplay_;
    std::weak_ptr<orv::UIButton> updateAllBtn_;
    uint64_t updateCheck_ = 0;
    bool updateCheckPending_ = false;
    bool listUnread_ = false;
};

}  // namespace orv::guides
