#include "guides/lists/VXRMyDownloadViewController.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/click/VXRClickHelper.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "guides/search/SearchCoreManager.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "store/items/BookItem.h"

namespace orv::guides {

namespace {
constexpr const char* kBookCellId = "bookcell";
constexpr const char* kUpdateAllCellId = "updateall";
constexpr double kEmptyTipsDelay = 0.4;
}  // namespace

VXRMyDownloadViewController::VXRMyDownloadViewController() : model_(DownloadBookModel::defaultModel()) {}

VXRMyDownloadViewController::~VXRMyDownloadViewController() = default;

std::shared_ptr<VXRMyDownloadViewController> VXRMyDownloadViewController::init() {
    setTitle("我的攻略");
    return std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
}

void VXRMyDownloadViewController::viewDidLoad() {
    app::VXRBaseViewController::viewDidLoad();
    setTitle("我的攻略");
    const auto& root = view();
    const auto bounds = root->bounds();
    auto self = std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());

    searchField_ = std::make_shared<orv::UITextField>(orv::makeRect(8, 7, bounds.size.width - 16, kSearchBarHeight - 14));
    searchField_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    searchField_->setPlaceholder("搜索攻略");
    searchField_->setAccessibilityLabel("搜索攻略");
    searchField_->setBackgroundColor(orv::UIColor::colorWithRGB(0xEFEFF4));
    searchField_->setDelegate(std::static_pointer_cast<orv::UITextFieldDelegate>(self));
    std::weak_ptr<VXRMyDownloadViewController> weak = self;
    searchField_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
        auto me = weak.lock();
        auto field = std::dynamic_pointer_cast<orv::UITextField>(sender);
        if (me && field) me->searchDisplayControllerShouldReloadTableForSearchString(field->text());
    }, orv::UIControlEventEditingChanged);
    auto bar = std::make_shared<orv::UIView>(orv::makeRect(0, 0, bounds.size.width, kSearchBarHeight));
    bar->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    bar->setBackgroundColor(orv::UIColor::colorWithRGB(0xD9D9DE));
    bar->addSubview(searchField_);
    root->addSubview(bar);

    const orv::Rect below = orv::makeRect(0, kSearchBarHeight, bounds.size.width, bounds.size.height - kSearchBarHeight);
    auto makeTable = [&](const char* label) {
        auto table = std::make_shared<orv::UITableView>(below, orv::UITableViewStyle::Plain);
        table->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
        table->setBackgroundColor(orv::UIColor::whiteColor());
        table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
        table->setAccessibilityLabel(label);
        table->setDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(self));
        root->addSubview(table);
        return table;
    };
    tableView_ = makeTable("我的攻略列表");
    resultsTableView_ = makeTable("搜索结果");
    resultsTableView_->setHidden(true);
}

void VXRMyDownloadViewController::viewWillAppear(bool animated) {
    app::VXRBaseViewController::viewWillAppear(animated);
    // The view reaches under the navigation bar: the search bar sits below it.
    const double top = topLayoutGuide().length;
    const auto bounds = view()->bounds();
    if (auto bar = searchField_ ? searchField_->superview() : nullptr) {
        bar->setFrame(orv::makeRect(0, top, bounds.size.width, kSearchBarHeight));
        const auto below = orv::makeRect(0, top + kSearchBarHeight, bounds.size.width,
                                         bounds.size.height - top - kSearchBarHeight);
        tableView_->setFrame(below);
        resultsTableView_->setFrame(below);
    }
    setMyBooksData(model_->getListDownload());
}

void VXRMyDownloadViewController::addEmputyTips() {
    if (!tableView_) return;
    for (const auto& sub : tableView_->subviews())
        if (sub->tag() == kEmptyTipsTag) sub->removeFromSuperview();
    auto image = orv::UIImage::imageNamed("none_down_book");
    auto tips = std::make_shared<orv::UIImageView>(image);
    tips->setTag(kEmptyTipsTag);
    tips->setAccessibilityLabel("还没有下载攻略");
    const auto size = tips->frame().size;
    const auto table = tableView_->bounds().size;
    tips->setFrame(orv::Rect{{(table.width - size.width) / 2, (table.height - size.height - 44) / 2}, size});
    tableView_->addSubview(tips);
}

void VXRMyDownloadViewController::setMyBooksData(const Books& books) {
    if (booksSet_ && books == myBooksData_) return;
    booksSet_ = true;
    myBooksData_ = books;
    if (!myBooksData_.empty()) {
        if (tableView_)
            for (const auto& sub : tableView_->subviews())
                if (sub->tag() == kEmptyTipsTag) sub->removeFromSuperview();
        checkNeedUpdateCountOfMyBooksDatas();
    } else {
        needUpdateBooksData_.clear();
        addEmputyTips();
    }
    if (tableView_) tableView_->reloadData();
}

void VXRMyDownloadViewController::checkNeedUpdateCountOfMyBooksDatas() {
    needUpdateBooksData_.clear();
    for (const auto& book : myBooksData_)
        if (book && model_->bookDownloadNeedUpdate(book->id())) needUpdateBooksData_.push_back(book);
}

void VXRMyDownloadViewController::buildSearchIndexs() {
    // The new index is made before the old one goes; the readings they share stay loaded.
    auto fresh = std::make_unique<SearchCoreManager>();
    for (size_t i = 0; i < myBooksData_.size(); ++i)
        fresh->AddContact(static_cast<int32_t>(i), myBooksData_[i] ? myBooksData_[i]->title() : "", nullptr);
    searchCoreManager_ = std::move(fresh);
}

bool VXRMyDownloadViewController::searchBarShouldBeginEditing() {
    if (myBooksData_.empty()) return false;
    buildSearchIndexs();
    return true;
}

bool VXRMyDownloadViewController::searchDisplayControllerShouldReloadTableForSearchString(const std::string& text) {
    if (searchCoreManager_) searchCoreManager_->Search(text, nullptr, searchResultData_, nullptr);
    if (resultsTableView_) {
        resultsTableView_->setHidden(!searchActive_ || text.empty());
        resultsTableView_->reloadData();
    }
    return true;
}

void VXRMyDownloadViewController::searchDisplayControllerWillBeginSearch() {
    if (!tableView_) return;
    for (const auto& cell : tableView_->visibleCells())
        if (auto swipe = std::dynamic_pointer_cast<orv::UISwipeTableViewCell>(cell)) swipe->hideUtilityButtonsAnimated(true);
}

void VXRMyDownloadViewController::setSearchActive(bool active) {
    if (active == searchActive_) return;
    searchActive_ = active;
    if (!active) {
        if (searchField_) {
            searchField_->resignFirstResponder();
            searchField_->setText("");
        }
        searchResultData_.clear();
        if (resultsTableView_) resultsTableView_->setHidden(true);
    }
}

bool VXRMyDownloadViewController::textFieldShouldBeginEditing(orv::UITextField&) {
    return searchBarShouldBeginEditing();
}

void VXRMyDownloadViewController::textFieldDidBeginEditing(orv::UITextField& field) {
    searchDisplayControllerWillBeginSearch();
    searchActive_ = true;
    searchDisplayControllerShouldReloadTableForSearchString(field.text());
}

bool VXRMyDownloadViewController::textFieldShouldReturn(orv::UITextField& field) {
    field.resignFirstResponder();
    return true;
}

// ---- Tables -----------------------------------------------------------------------------------

std::shared_ptr<store::BookItem> VXRMyDownloadViewController::bookAt(orv::UITableView& table, int64_t row) const {
    if (&table == resultsTableView_.get()) {
        if (row < 0 || static_cast<size_t>(row) >= searchResultData_.size()) return nullptr;
        const int32_t index = searchResultData_[static_cast<size_t>(row)];
        return index >= 0 && static_cast<size_t>(index) < myBooksData_.size() ? myBooksData_[static_cast<size_t>(index)]
                                                                               : nullptr;
    }
    const int64_t index = row - (hasUpdateRow() ? 1 : 0);
    return index >= 0 && static_cast<size_t>(index) < myBooksData_.size() ? myBooksData_[static_cast<size_t>(index)]
                                                                           : nullptr;
}

int64_t VXRMyDownloadViewController::tableViewNumberOfRowsInSection(orv::UITableView& table, int64_t) {
    if (&table == resultsTableView_.get()) return static_cast<int64_t>(searchResultData_.size());
    return static_cast<int64_t>(myBooksData_.size()) + (hasUpdateRow() ? 1 : 0);
}

std::shared_ptr<orv::UITableViewCell> VXRMyDownloadViewController::updateAllCell(orv::UITableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(kUpdateAllCellId);
    if (!cell) {
        cell = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, kUpdateAllCellId);
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
        button->setFrame(orv::makeRect(20, 8, 280, 35));
        button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
        button->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
        button->setBackgroundColor(orv::UIColor::colorWithRGB(0xF39C11));
        std::weak_ptr<VXRMyDownloadViewController> weak =
            std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
        button->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto me = weak.lock()) me->updateAllClick();
        }, orv::UIControlEventTouchUpInside);
        cell->contentView()->addSubview(button);
    }
    for (const auto& sub : cell->contentView()->subviews())
        if (auto button = std::dynamic_pointer_cast<orv::UIButton>(sub)) updateAllBtn_ = button;
    fillUpdatingAllBtnText();
    return cell;
}

std::shared_ptr<orv::UITableViewCell> VXRMyDownloadViewController::tableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    const bool results = &table == resultsTableView_.get();
    if (!results && hasUpdateRow() && path.row == 0) return updateAllCell(table);
    auto cell = std::dynamic_pointer_cast<VXRBookListCell>(table.dequeueReusableCellWithIdentifier(kBookCellId));
    if (!cell) {
        cell = VXRBookListCell::initWithStyle(orv::UITableViewCellStyle::Default, kBookCellId);
        cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        if (!results) cell->setRightUtilityButtons({orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")});
        auto self = std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
        cell->setDelegate(std::static_pointer_cast<orv::UISwipeTableViewCellDelegate>(self));
        cell->setBookDelegate(std::static_pointer_cast<VXRBookListCellDelegate>(self));
        cell->setClickTrigger(triggerAtPoint(std::nullopt, nullptr));
    }
    cell->setBookItemData(bookAt(table, path.row));
    cell->setCellHeight(VXRBookListCell::kHeight);
    return cell;
}

double VXRMyDownloadViewController::tableViewHeightForRowAtIndexPath(orv::UITableView& table,
                                                                     const orv::NSIndexPath& path) {
    if (&table != resultsTableView_.get() && hasUpdateRow() && path.row == 0) return kUpdateAllRowHeight;
    return VXRBookListCell::kHeight;
}

void VXRMyDownloadViewController::tableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                   const orv::NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<VXRBookListCell>(table.cellForRowAtIndexPath(path));
    if (cell) bookInfoCellClickedBook(cell.get());
}

void VXRMyDownloadViewController::bookInfoCellClickedBook(VXRBookListCell* cell) {
    if (!cell) return;
    auto book = cell->bookItemData();
    setSearchActive(false);
    VXRPushReader(*this, book);
}

// ---- Deleting and updating --------------------------------------------------------------------

void VXRMyDownloadViewController::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(
    orv::UISwipeTableViewCell& swipeCell, int64_t index) {
    if (index != 0 || !tableView_) return;
    auto* cell = dynamic_cast<VXRBookListCell*>(&swipeCell);
    if (!cell) return;
    auto path = tableView_->indexPathForCell(cell);
    if (!path) return;
    const bool hadUpdates = hasUpdateRow();
    const int64_t bookIndex = path->row - (hadUpdates ? 1 : 0);
    if (bookIndex < 0 || static_cast<size_t>(bookIndex) >= myBooksData_.size()) return;
    auto book = cell->bookItemData();
    app::VXRClickHelper::event_global_book_download_at_trigger(triggerAtPoint(std::string("我的攻略"), nullptr), book,
                                                              std::string("-1"), false);
    if (!book) return;
    if (!model_->bookDownloadRemove(book->id())) return;
    myBooksData_.erase(myBooksData_.begin() + bookIndex);
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths({*path}, orv::UITableViewRowAnimation::Left);
    tableView_->endUpdates();
    if (hadUpdates) {
        checkNeedUpdateCountOfMyBooksDatas();
        fillUpdatingAllBtnText();
    }
    std::weak_ptr<VXRMyDownloadViewController> weak =
        std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
    orv::RunLoop::main().postDelayed(kEmptyTipsDelay, [weak] {
        auto me = weak.lock();
        if (me && me->myBooksData_.empty()) me->addEmputyTips();
    });
}

void VXRMyDownloadViewController::bookListCellDidClickUpdateWithData(VXRBookListCell& cell,
                                                                     const std::shared_ptr<store::BookItem>& book) {
    if (!book || book->id().empty()) return;
    app::VXRClickHelper::event_global_book_download_at_trigger(cell.clickTrigger(), book, std::string("0"), false);
    model_->bookDownloadUpdate(book->id());
    const std::string id = book->id();
    std::erase_if(needUpdateBooksData_, [&](const auto& b) { return b && b->id() == id; });
    fillUpdatingAllBtnText();
}

void VXRMyDownloadViewController::bookListCellDidClickOpenWithData(VXRBookListCell&,
                                                                   const std::shared_ptr<store::BookItem>& book) {
    VXRPushReader(*this, book);
}

void VXRMyDownloadViewController::updateAllClick() {
    app::VXRClickHelper::event_book_update_all_batch_at_trigger(triggerAtPoint(std::string("一键更新"), nullptr));
    model_->bookDownloadUpdateAll();
    needUpdateBooksData_.clear();
    removeUpdateAllCell();
}

void VXRMyDownloadViewController::fillUpdatingAllBtnText() {
    if (needUpdateBooksData_.empty()) {
        removeUpdateAllCell();
        return;
    }
    if (auto button = updateAllBtn_.lock())
        button->setTitle("全部更新 (" + std::to_string(needUpdateBooksData_.size()) + ")", orv::UIControlStateNormal);
}

void VXRMyDownloadViewController::removeUpdateAllCell() {
    if (!tableView_) return;
    const orv::NSIndexPath first{0, 0};
    auto cell = tableView_->cellForRowAtIndexPath(first);
    if (!cell) {
        tableView_->reloadData();
        return;
    }
    if (std::dynamic_pointer_cast<VXRBookListCell>(cell)) return;
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths({first}, orv::UITableViewRowAnimation::Fade);
    tableView_->endUpdates();
}

void VXRMyDownloadViewController::registerScreen() {
    orv::registerClass<VXRMyDownloadViewController>();
    orv::defineInstanceOperation<VXRMyDownloadViewController, app::VXRInitOperation>(
        "init", [](VXRMyDownloadViewController& self, app::VXRInitArguments) -> std::shared_ptr<orv::Object> {
            return self.init();
        });
}

}  // namespace orv::guides
