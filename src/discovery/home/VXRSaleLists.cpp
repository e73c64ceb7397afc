/*
 * Fills sale rows from store items and drives the two lists that show them, recommended sales and
 * favourites. A shared adapter binds its table to the managed sale model, picks the data id and
 * the request arguments by favorites(), and hands a dequeued or new cell the item at that row of
 * listData(). The favourites adapter adds a swipe button: the removal goes to the user model
 * first, and listData() and the table change only when a successful answer comes back. The
 * recommended screen makes a new adapter at each appearance and drops it after disappearing, so
 * the offset saved in between carries the scroll position over.
 */
#include "discovery/home/VXRSaleLists.h"

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "discovery/VXRSaleBrowserController.h"
#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/DiscoveryItems.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"
#include "views/VXRTableStateCells.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kSaleOrangeRGB = 0xF39C11;
// Left edge of the text column: the picture ends at 10 + 130 = 140, which leaves a gap of 10.
constexpr double kInfoX = 150;
// Shared by the current price and its badge, which lie on top of each other. The discount tag, 20
// high, starts 2 lower and so is centred on their height of 24.
constexpr double kPriceY = 86;
constexpr double kPriceHeight = 24;

std::shared_ptr<store::ListSaleModel> salesModel() { return store::ListSaleModel::managedModelInstance(); }

// Empty text counts as 0 without being measured, so a strike line or badge sized from it shrinks
// to nothing.
double textWidth(const std::string& text, const orv::UIFont& font) {
    return text.empty() ? 0 : orv::TextLayout::sizeWithFont(text, font).width;
}

// Keeps y and height, so a caller can only shift or stretch a view along its line.
void setWidthAndX(orv::UIView& view, double x, double width) {
    orv::Rect frame = view.frame();
    frame.origin.x = x;
    frame.size.width = width;
    view.setFrame(frame);
}

}  // namespace

// ---- Row ----------------------------------------------------------------------------------------

SaleCell::SaleCell(std::string reuseIdentifier)
    : orv::UISwipeTableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    imgv_ = std::make_shared<orv::UIImageView>(orv::makeRect(10, 13, 130, 100));
    imgv_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    imgv_->setClipsToBounds(true);
    title_ = home::clearLabel(orv::makeRect(kInfoX, 13, 160, 40), 14, 0x333333);
    title_->setNumberOfLines(2);
    priceOrigin_ = home::clearLabel(orv::makeRect(kInfoX, 58, 160, 16), 11, 0xA4A4A4);
    // Runs through the middle of the list price label: 58 + 16 / 2 = 66. The width stays 0 until
    // setItem measures a price.
    strike_ = std::make_shared<orv::UIImageView>(orv::makeRect(kInfoX, 66, 0, 1));
    strike_->setBackgroundColor(orv::UIColor::colorWithRGB(0xA4A4A4));
    discount_ = home::clearLabel(orv::makeRect(kInfoX, kPriceY + 2, 40, 20), 11, 0xFFFFFF);
    discount_->setBackgroundColor(orv::UIColor::colorWithRGB(0x5CB85C));
    discount_->setTextAlignment(orv::NSTextAlignment::Center);
    badge_ = std::make_shared<orv::UIImageView>(orv::makeRect(kInfoX, kPriceY, 0, kPriceHeight));
    priceCurrent_ = home::clearLabel(orv::makeRect(kInfoX, kPriceY, 0, kPriceHeight), 15, 0xFFFFFF);
    // Later subviews are drawn over earlier ones, so the strike line must follow the list price,
    // and the badge must come before the current price that is read on top of it.
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{imgv_, title_, priceOrigin_, strike_,
                                                                              discount_, badge_, priceCurrent_})
        contentView()->addSubview(view);
}

std::shared_ptr<SaleCell> SaleCell::createNewView() { return styled(std::make_shared<SaleCell>("")); }

std::shared_ptr<SaleCell> SaleCell::initWithStyle(const std::string& reuseIdentifier) {
    return styled(std::make_shared<SaleCell>(reuseIdentifier));
}

// Finishing shared by both factories. A cell made with the constructor alone lacks this styling
// and has no rmb_, which is why setItem tests that pointer.
std::shared_ptr<SaleCell> SaleCell::styled(std::shared_ptr<SaleCell> cell) {
    cell->discount_->layer()->setCornerRadius(2);
    cell->discount_->setClipsToBounds(true);
    views::setVerticalAlignment(*cell->title_, 1);
    // Fills the last point of the row: 125 + 1 = 126, the value of kHeight.
    auto line = std::make_shared<orv::UIView>(orv::makeRect(0, 125, 320, 1));
    line->setBackgroundColor(orv::UIColor::colorWithIntRed(229, 229, 229, 1));
    cell->contentView()->addSubview(line);
    cell->rmb_ = home::clearLabel(orv::makeRect(4, 4, 12, 12), 12, 0xFFFFFF);
    cell->rmb_->setText("￥");
    // As a child of the price label the sign moves with it when a discount tag pushes the price to
    // the right. It takes x 4 to 16, over the leading spaces that setItem puts before the figures.
    cell->priceCurrent_->addSubview(cell->rmb_);
    return cell;
}

std::shared_ptr<orv::UIImage> SaleCell::imagePriceCurrentByType(const std::string& type) {
    // Caps of 2 points above, below and on the left; the right cap is the rest of the picture
    // but 2 points.
    auto picture = orv::UIImage::imageNamed(store::SaleItem::typeImg(type));
    // A type without a picture gives null, and setItem passes that on to the badge as no picture.
    if (!picture) return nullptr;
    return picture->resizableImageWithCapInsets(orv::EdgeInsets{2, 2, 2, picture->size().width - 2});
}

// Rewrites the row even for a null item or an empty field, because a reused cell still holds the
// values of the sale it showed before. The order matters along the price line: the discount tag is
// sized first, the price is placed after it, and the badge copies the price's frame last.
void SaleCell::setItem(std::shared_ptr<store::SaleItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = std::move(item);
    const auto& sale = item_;
    views::setImageWithURL(*imgv_, sale ? std::optional<std::string>(sale->img()) : std::nullopt,
                           orv::UIImage::imageNamed("default_image"));
    // The brackets come only with a prefix: prefix "A" and title "B" read "[A]B", while an empty
    // prefix leaves plain "B".
    const std::string prefix = sale && !sale->title_prefix().empty() ? "[" + sale->title_prefix() + "]" : "";
    orv::AttributedString title;
    title.append(prefix, title_->font(), orv::UIColor::colorWithRGB(kSaleOrangeRGB));
    title.append(sale ? sale->title() : "", title_->font());
    title.setLineSpacing(3);
    title_->setAttributedText(title);
    setAccessibilityLabel(prefix + (sale ? sale->title() : ""));

    // Only the list price is struck through, not the followers after it.
    std::string price = sale && !sale->price_origin().empty() ? "原价 " + sale->price_origin() : "";
    // Must be measured before the followers are appended to the same string below, or the line
    // would run through them too. Without a list price the width is 0 and no line shows.
    setWidthAndX(*strike_, strike_->frame().origin.x, textWidth(price, priceOrigin_->font()));
    // The slash is added only between two parts: a list price of 100 with 5 followers reads "原价
    // 100 / 关注 5", and without a list price just "关注 5".
    if (sale && !sale->num_follow().empty()) {
        if (!price.empty()) price += " / ";
        price += "关注 " + sale->num_follow();
    }
    priceOrigin_->setText(price);

    const std::string discount = sale ? sale->discount() : std::string();
    discount_->setText(discount);
    // The hidden state is read again below to decide where the current price starts.
    discount_->setHidden(discount.empty());
    // The 8 extra points leave 4 on either side of the centred text, so a text 20 wide gives a tag
    // 28 wide.
    if (!discount.empty())
        setWidthAndX(*discount_, kInfoX, textWidth(discount, discount_->font()) + 8);

    // The spaces are part of the layout: the leading ones make room for the currency sign, and the
    // trailing ones widen the label, and with it the badge, beyond the figures.
    const std::string current = sale && !sale->price_current().empty() ? "   " + sale->price_current() + "       " : "";
    priceCurrent_->setText(current);
    // A tag 28 wide at x 150 puts the price at 150 + 28 + 5 = 183. With the tag hidden the price
    // takes the tag's own x of 150.
    const double x = discount_->isHidden() ? discount_->frame().origin.x
                                           : discount_->frame().origin.x + discount_->frame().size.width + 5;
    setWidthAndX(*priceCurrent_, x, textWidth(current, priceCurrent_->font()));
    // Copied only after the label has its final x and width, otherwise the badge would keep the
    // place of the previous sale.
    badge_->setFrame(priceCurrent_->frame());
    // A non-empty price can only have come from a non-null sale, so sale->type() needs no null
    // test here.
    badge_->setImage(current.empty() ? nullptr : imagePriceCurrentByType(sale->type()));
    if (rmb_) rmb_->setHidden(current.empty());
}

// ---- Adapters -----------------------------------------------------------------------------------

void VXRSaleTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    // One managed model serves both lists, and the data id chosen below keeps them apart. Without
    // a model the table is still bound, with an empty id.
    auto model = salesModel();
    const std::string dataId =
        !model ? std::string() : (favorites() ? model->dataIdOfUserFavorite() : model->dataIdOfRecommend());
    VXRModel2TableViewAdapter::bindTableView(table, model, dataId, offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed(favorites() ? "none_list_sale" : "none_list"));
    table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
}

// The request type is ignored, so the arguments depend only on which list this is. Without a model
// they are an empty Json value.
orv::Json VXRSaleTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = salesModel();
    if (!model) return orv::Json();
    return favorites() ? model->argParamsOfUserFavorite() : model->argParamsOfRecommend();
}

std::shared_ptr<orv::UITableViewCell> VXRSaleTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<SaleCell>(table.dequeueReusableCellWithIdentifier("SaleCell"));
    // Settings that do not change from sale to sale are made once, when no cell could be reused.
    if (!cell) {
        cell = SaleCell::initWithStyle("SaleCell");
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        cell->setCellHeight(SaleCell::kHeight);
    }
    cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
    // Runs for reused cells as well as new ones, so the favourites' delegate and buttons are set
    // again each time a row is handed out.
    prepareCell(*cell);
    const auto row = static_cast<size_t>(indexPath.row);
    // A negative row turns into a huge size_t and fails the range test like a row past the end.
    // Both, and an entry that is not a SaleItem, give null, which setItem shows as a blank row.
    cell->setItem(row < listData().size() ? std::dynamic_pointer_cast<store::SaleItem>(listData()[row]) : nullptr);
    return cell;
}

bool VXRSaleTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                  const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    // The sale is taken from the cell and not from listData(), so the page opened is that of the
    // sale the row shows. When the table has no SaleCell at this path the selection is reported as
    // not handled.
    auto cell = std::dynamic_pointer_cast<SaleCell>(table.cellForRowAtIndexPath(indexPath));
    if (!cell) return false;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (screen && cell->item())
        home::pushFrom(*screen, screen->triggerAtPoint(std::nullopt, nullptr),
                       std::make_shared<VXRSaleBrowserController>()->initWithId(cell->item()->id()));
    return true;
}

// There is a single button, so the handler of a tap on it can ignore the index.
std::vector<std::shared_ptr<orv::UIButton>> VXRUserSaleTableAdapter::rightButtons() const {
    ORV_DCHECK_MAIN_THREAD();
    return {orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")};
}

// Hands the cell a shared pointer to this adapter, so the adapter must already be owned by a
// shared_ptr when rows are made.
void VXRUserSaleTableAdapter::prepareCell(SaleCell& cell) {
    cell.setDelegate(std::static_pointer_cast<VXRUserSaleTableAdapter>(shared_from_this()));
    cell.setRightUtilityButtons(rightButtons());
}

void VXRUserSaleTableAdapter::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(
    orv::UISwipeTableViewCell& cell, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto* row = dynamic_cast<SaleCell*>(&cell);
    auto sale = row ? row->item() : nullptr;
    // A row without a sale ends here, before an event is recorded or a request made.
    if (!sale) return;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    // Recorded as the removal is asked for, before the service has answered.
    app::VXRClickHelper::event_favorite_sale_at_trigger(screen ? screen->triggerAtPoint(std::nullopt, nullptr) : nullptr,
                                                        sale, std::string("0"));
    auto model = store::UserSaleModel::defaultModel();
    if (!model) return;
    // Held weakly so that a pending request does not keep the adapter alive after its screen drops
    // it; an answer arriving later changes no list and shows no tip. The sale is captured by
    // shared pointer, so it still exists when the answer comes.
    std::weak_ptr<VXRUserSaleTableAdapter> weak = std::static_pointer_cast<VXRUserSaleTableAdapter>(shared_from_this());
    model->requestRemove(sale, [weak, sale](bool success, const orv::ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        // A removal the service refused leaves the row as it was, and says so.
        if (success)
            self->removeSaleFromList(sale);
        else
            self->showTipOverList(orv::views::failureTipOf(error, orv::views::kRemoveFavoriteFailedTip));
    });
}

// Copies the list without the first matching sale, then makes the table follow. With ids 7, 8, 9
// and 8 removed, index becomes 1 and rows holds 7 and 9.
void VXRUserSaleTableAdapter::removeSaleFromList(const std::shared_ptr<store::SaleItem>& sale) {
    ORV_DCHECK_MAIN_THREAD();
    views::VXRListData rows;
    std::optional<int64_t> index;
    for (size_t i = 0; i < listData().size(); ++i) {
        auto other = std::dynamic_pointer_cast<store::BaseItemWithId>(listData()[i]);
        // The id is compared as well as the object, since the list may hold another object for the
        // same sale by the time the answer arrives. Once index is set, later matches are kept: the
        // table deletes one row, so the list must lose exactly one.
        if (!index && other && sale && (other == sale || other->id() == sale->id())) {
            index = static_cast<int64_t>(i);
            continue;
        }
        rows.push_back(listData()[i]);
    }
    const bool empty = rows.empty();
    // The new list has to be in place before the table updates, because a table compares its row
    // count with the data when the updates end.
    setListData(std::move(rows));
    auto table = tableView();
    if (!index || !table) return;
    table->beginUpdates();
    // An emptied list shows the empty cell where the last sale was, so the row count does not
    // simply drop by one and the section is reloaded instead.
    if (empty) table->reloadSections({0}, orv::UITableViewRowAnimation::Fade);
    else table->deleteRowsAtIndexPaths({orv::NSIndexPath{0, *index}}, orv::UITableViewRowAnimation::Top);
    table->endUpdates();
}

// ---- Recommended screen -------------------------------------------------------------------------

void VXRSaleRecommendController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    // The table starts without data; viewWillAppear binds it.
    tableView_ = std::make_shared<orv::UITableView>(view()->bounds(), orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setAccessibilityLabel("特价列表");
    view()->addSubview(tableView_);
    setTitle("Kestrova特价");
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
}

void VXRSaleRecommendController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    auto self = std::static_pointer_cast<VXRSaleRecommendController>(shared_from_this());
    auto adapter = std::make_shared<VXRSaleRecommendTableAdapter>();
    // Delegate and context are set before the binding, so they are in place for whatever the
    // binding starts.
    adapter->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self));
    adapter->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    // At the first appearance offsetY_ is still kNoOffset; later it is the position saved when the
    // screen last went away.
    adapter->bindTableView(tableView_, offsetY_);
    tableAdapter_ = adapter;
}

void VXRSaleRecommendController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Has to be read here, while the adapter still exists: viewDidDisappear drops it.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

void VXRSaleRecommendController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    tableAdapter_ = nullptr;
}

// Nothing on this screen waits for the end of a request; the callback leaves a debug line and no
// more.
void VXRSaleRecommendController::adapterDidFinishRequest(views::VXRModel2TableViewAdapter&, int32_t,
                                                         const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    orv::logDebug("VXRSaleRecommendController", "didFinishRequest");
}

}  // namespace orv::discovery
