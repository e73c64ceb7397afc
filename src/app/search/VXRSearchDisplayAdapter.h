#pragma once
// VXRSearchDisplayAdapter: the search controller of the search tab and of the discovery home.
// While its bar is active it shows, below the bar, one of three things:
//   mode 0  the history (newest first, at most ten) in a table of its own, with a row that
//           clears it;
//   mode 1  suggestions for the text being typed (the service's suggestion request);
//   mode 2  the results of a search: matching destinations, then matching travel notes,
//           the notes paged by resting the list with its more row in view.
// The owning screen (the inner delegate) is told which destination or note was picked and
// opens it; the adapter opens nothing.
//
// A search is two requests in a row: destinations, then travel notes once the destinations
// have answered; the results show when the notes answer. Results whose data identifier is not
// the current keyword's are dropped, whatever order they arrive in: an older search that
// answers last never replaces the current one.
//
// Suggestions are asked for the text trimmed of white space and line ends, as a search is: a
// text of blanks alone is an empty one.
//
// Typing schedules the suggestion step on the main run loop with zero delay; every new step
// and every search first cancels the steps still scheduled, so several changes within one
// pass of the loop send one request, and a suggestion request still running for an earlier
// text is cancelled when the next one starts.
//
// Thread-safety: main thread only. The engine calls back on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv {
class UIButton;
class UIImageView;
class UILabel;
}  // namespace orv
namespace orv::sdk {
class KSVHttpRequest;
class KSVHttpTask;
}  // namespace orv::sdk
namespace orv::store {
class ListMddModel;
class ListTravelNoteModel;
class MddItem;
class TravelNoteItem;
}  // namespace orv::store
namespace orv::views {
class VXRFloatSectioinHeaderView;
class VXRTableEmptyCell;
class VXRTableMoreCell;
}  // namespace orv::views

namespace orv::app {

class VXRClickTrigger;
class VXRSearchDisplayAdapter;

// The owning screen. The four begin/end hooks are forwarded to it as they come.
class VXRSearchDisplayDelegate {
public:
    virtual ~VXRSearchDisplayDelegate() = default;
    virtual void searchDisplayControllerDidSelectedMddItem(VXRSearchDisplayAdapter& adapter,
                                                           const std::shared_ptr<store::MddItem>& item) = 0;
    virtual void searchDisplayControllerDidSelectedNoteItem(VXRSearchDisplayAdapter& adapter,
                                                            const std::shared_ptr<store::TravelNoteItem>& item) = 0;
    // Nothing: the screen does not answer (cancelling is animated).
    virtual std::optional<bool> shouldSearchDisplayControllerCancelAnimated(VXRSearchDisplayAdapter& adapter) {
        return std::nullopt;
    }
    virtual void searchDisplayControllerWillBeginSearch(VXRSearchDisplayAdapter& adapter) {}
    virtual void searchDisplayControllerDidBeginSearch(VXRSearchDisplayAdapter& adapter) {}
    virtual void searchDisplayControllerWillEndSearch(VXRSearchDisplayAdapter& adapter) {}
    virtual void searchDisplayControllerDidEndSearch(VXRSearchDisplayAdapter& adapter) {}
};

// The row of a suggestion or of a history keyword.
class VXRSearchSuggestCell : public orv::UITableViewCell {
    ORV_CLASS(VXRSearchSuggestCell, orv::UITableViewCell)
public:
    VXRSearchSuggestCell() : VXRSearchSuggestCell(orv::UITableViewCellStyle::Default, "suggest_cell") {}
    VXRSearchSuggestCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UIImageView>& sepLine() const { return sepLine_; }

private:
    std::shared_ptr<orv::UILabel> titleLabel_;
    std::shared_ptr<orv::UIImageView> sepLine_;
};

// A results section header with a count, offered beside the adapter.
class VXRSearchTableSectionHeaderView : public orv::UIView {
    ORV_CLASS(VXRSearchTableSectionHeaderView, orv::UIView)
public:
    VXRSearchTableSectionHeaderView() : VXRSearchTableSectionHeaderView(orv::makeRect(0, 0, 320, 44)) {}
    explicit VXRSearchTableSectionHeaderView(const orv::Rect& frame);
    void setTotalNum(int32_t total);
    int32_t totalNum() const { return totalNum_; }
    const std::shared_ptr<orv::UILabel>& sectionTitle() const { return sectionTitle_; }
    const std::shared_ptr<orv::UILabel>& totalNumLabel() const { return totalNumLabel_; }

private:
    int32_t totalNum_ = 0;
    std::shared_ptr<orv::UILabel> sectionTitle_;
    std::shared_ptr<orv::UILabel> totalNumLabel_;
};

class VXRSearchDisplayAdapter : public orv::UISearchDisplayController,
                                public orv::UISearchDisplayDelegate,
                                public orv::UITableViewDataSource,
                                public orv::UITableViewDelegate,
                                public sdk::KSVDataObserver {
    ORV_CLASS(VXRSearchDisplayAdapter, orv::UISearchDisplayController)
public:
    enum Mode : int32_t { kHistory = 0, kSuggest = 1, kSearch = 2 };
    // A section of the results: type 0 destinations, 1 travel notes.
    struct Section {
        int32_t type = 0;
        std::vector<std::shared_ptr<orv::Object>> data;
    };
    static constexpr double kSuggestRowHeight = 44;
    // The row that says the suggestions are coming or failed: it stays above the keyboard.
    static constexpr double kSuggestStateRowHeight = 160;
    static constexpr double kClearRowHeight = 72;
    static constexpr double kMddRowHeight = 45;
    static constexpr double kNoteRowHeight = 96;
    static constexpr double kMoreRowHeight = 45;
    static constexpr double kHeaderHeight = 40;

    VXRSearchDisplayAdapter() = default;
    ~VXRSearchDisplayAdapter() override;
    static std::shared_ptr<VXRSearchDisplayAdapter> initWithSearchBar(
        const std::shared_ptr<orv::UISearchBar>& searchBar, const std::shared_ptr<orv::UIViewController>& contents);

    std::shared_ptr<VXRSearchDisplayDelegate> innerDelegate() const { return innerDelegate_.lock(); }
    void setInnerDelegate(std::weak_ptr<VXRSearchDisplayDelegate> delegate) { innerDelegate_ = std::move(delegate); }
    const std::shared_ptr<VXRClickTrigger>& clickTrigger() const { return clickTrigger_; }
    void setClickTrigger(std::shared_ptr<VXRClickTrigger> trigger) { clickTrigger_ = std::move(trigger); }
    const std::string& searchKey() const { return searchKey_; }
    void setSearchKey(std::string key) { searchKey_ = std::move(key); }

    // ---- Steps ---------------------------------------------------------------------------
    void doSearchForText(const std::string& text);
    void doSuggestForText(const std::string& text);
    void searchRequestComplete(const orv::ErrorPtr& error, const std::optional<std::vector<std::string>>& resultData);
    void showHistory();
    void hideHistory();
    std::shared_ptr<orv::UIView> findSuperView() const;
    void cancelAllRequest();
    void startSearchMdds();
    void startSearchNotes();
    void startSearchMoreNotes();
    void cleanSearchState();
    void updateTableDataForRefresh(bool scrollToTop);
    bool hasMoreNote() const;
    void clearHistoryClick();

    // ---- Tables (results in modes 1 and 2, the history table in mode 0) --------------------
    int64_t numberOfSectionsInTableView(orv::UITableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& tableView, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& tableView,
                                                                         const orv::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(orv::UITableView& tableView, const orv::NSIndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(orv::UITableView& tableView, int64_t section) override;
    std::shared_ptr<orv::UIView> tableViewViewForHeaderInSection(orv::UITableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& tableView, const orv::NSIndexPath& indexPath) override;
    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(orv::UIScrollView& scrollView) override;

    // ---- The platform controller's hooks ------------------------------------------------------
    void searchDisplayControllerWillBeginSearch(orv::UISearchDisplayController& controller) override;
    void searchDisplayControllerDidBeginSearch(orv::UISearchDisplayController& controller) override;
    void searchDisplayControllerWillEndSearch(orv::UISearchDisplayController& controller) override;
    void searchDisplayControllerDidEndSearch(orv::UISearchDisplayController& controller) override;
    bool searchDisplayControllerShouldReloadTableForSearchString(orv::UISearchDisplayController& controller,
                                                                 const std::string& searchString) override;
    void searchDisplayControllerWillShowSearchResultsTableView(orv::UISearchDisplayController& controller,
                                                               orv::UITableView& tableView) override;
    void searchDisplayControllerWillHideSearchResultsTableView(orv::UISearchDisplayController& controller,
                                                               orv::UITableView& tableView) override;
    // The search button searches the bar's text, trimmed; cancel ends the search.
    void searchBarSearchButtonClicked(orv::UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(orv::UISearchBar& searchBar) override;

    // ---- Results of the list models --------------------------------------------------------
    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    // ---- State -------------------------------------------------------------------------------
    int32_t searchStatus() const { return searchStatus_; }
    const std::shared_ptr<orv::UITableView>& historyTableview() const { return historyTableview_; }
    const std::vector<std::string>& historyArray() const { return historyArray_; }
    const std::optional<std::vector<std::string>>& suggestArray() const { return suggestArray_; }
    bool searchRequestLoading() const { return searchRequestLoading_; }
    bool searchFailed() const { return searchFailed_; }
    // The suggestion request under way, and whether the last one failed with no suggestions to
    // show: the results table then shows one row, the spinner or the failure (its tap asks
    // again), and only an answer without suggestions says that nothing matches.
    bool suggestLoading() const { return suggestLoading_; }
    bool suggestFailed() const { return suggestFailed_; }
    const std::vector<std::shared_ptr<orv::Object>>& mddArray() const { return mddArray_; }
    const std::vector<std::shared_ptr<orv::Object>>& noteArray() const { return noteArray_; }
    const std::vector<Section>& tableData() const { return tableData_; }
    int32_t noteTotalNum() const { return noteTotalNum_; }
    const std::shared_ptr<views::VXRTableEmptyCell>& emptyCell() const { return emptyCell_; }
    const std::shared_ptr<views::VXRTableMoreCell>& getMoreCell() const { return getMoreCell_; }
    const std::shared_ptr<sdk::KSVHttpRequest>& curSuggestionRequest() const { return curSuggestionRequest_; }
    const std::shared_ptr<sdk::KSVHttpTask>& currentSearchTask() const { return currentSearchTask_; }
    const std::shared_ptr<views::VXRFloatSectioinHeaderView>& historySectionView() const { return historySectionView_; }
    const std::shared_ptr<views::VXRFloatSectioinHeaderView>& mddSectionView() const { return mddSectionView_; }
    const std::shared_ptr<views::VXRFloatSectioinHeaderView>& noteSectionView() const { return noteSectionView_; }
    const std::shared_ptr<views::VXRFloatSectioinHeaderView>& suggestSectionView() const { return suggestSectionView_; }

private:
    void setUp();
    // Runs `step` on the main run loop after a zero delay, unless the scheduled steps are
    // cancelled first.
    void schedule(std::function<void(VXRSearchDisplayAdapter&)> step);
    void cancelScheduledSteps();
    // Puts a picked keyword into the bar as typing would, then searches it.
    void searchPicked(const std::string& keyword);
    bool isHistoryTable(const orv::UITableView& tableView) const { return &tableView == historyTableview_.get(); }

    std::shared_ptr<orv::UITableViewCell> searchCell(orv::UITableView& tableView, const orv::NSIndexPath& path);
    std::shared_ptr<orv::UITableViewCell> suggestCell(orv::UITableView& tableView, const orv::NSIndexPath& path);
    std::shared_ptr<orv::UITableViewCell> historyCell(orv::UITableView& tableView, const orv::NSIndexPath& path);
    void selectSearchRow(const orv::NSIndexPath& path);
    // With no suggestions to show: the one row that says a request runs or failed.
    bool showsSuggestStateRow() const;

    int32_t searchStatus_ = kHistory;
    std::shared_ptr<views::VXRFloatSectioinHeaderView> historySectionView_, mddSectionView_, noteSectionView_,
        suggestSectionView_;
    std::shared_ptr<orv::UITableView> historyTableview_;
    std::vector<std::string> historyArray_;
    std::optional<std::vector<std::string>> suggestArray_;
    bool searchRequestLoading_ = false;
    // The last search's requests failed: its empty row says so and a tap on it asks again,
    // rather than say that nothing matches.
    bool searchFailed_ = false;
    bool suggestLoading_ = false;
    bool suggestFailed_ = false;
    // What the last failed search and suggestion say (failureTipOf their errors).
    std::string searchFailureTip_, suggestFailureTip_;
    // The keyword of the last suggestion request (trimmed).
    std::string suggestKey_;
    std::shared_ptr<store::ListMddModel> searchMddModel_;
    std::shared_ptr<store::ListTravelNoteModel> searchNoteModel_;
    std::vector<std::shared_ptr<orv::Object>> mddArray_, noteArray_;
    std::vector<Section> tableData_;
    int32_t noteTotalNum_ = 0;
    std::shared_ptr<views::VXRTableEmptyCell> emptyCell_;
    std::shared_ptr<views::VXRTableMoreCell> getMoreCell_;
    std::weak_ptr<VXRSearchDisplayDelegate> innerDelegate_;
    std::shared_ptr<sdk::KSVHttpRequest> curSuggestionRequest_;
    std::shared_ptr<sdk::KSVHttpTask> currentSearchTask_;
    std::shared_ptr<VXRClickTrigger> clickTrigger_;
    std::string searchKey_;
};

}  // namespace orv::app
