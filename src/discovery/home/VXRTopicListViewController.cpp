/*
 * Shows the list of topics in rows whose height follows the length of each description. The same
 * measuring function sizes the description box inside a row and the row itself, so the two agree.
 * The adapter looks its topics up in listData() for heights, cells and selections, and a selected
 * topic opens its detail page. The screen keeps one adapter across appearances and binds it to the
 * managed theme model whenever it is not bound, passing the scroll offset saved at the last
 * disappearance.
 */
#include "discovery/home/VXRTopicListViewController.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "discovery/VXRTopicDetailViewController.h"
#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/ContentItems.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"

namespace orv::discovery {

namespace {

constexpr double kDescWidth = 292;
constexpr double kDescHeight = 43;
constexpr double kDescFont = 12;

std::shared_ptr<store::ListThemeModel> themesModel() { return store::ListThemeModel::managedModelInstance(); }

// The height the description takes at the box's width of 292, as a label without a line limit
// measures it (the box's height of 43 does not bound it), counted as 43 once it reaches 44.
double descriptionHeight(const std::string& text) {
    // No description takes no height, and the row shrinks by the whole box.
    if (text.empty()) return 0;
    const double h = orv::TextLayout::sizeWithFont(text, orv::UIFont::systemFontOfSize(kDescFont),
                                                   orv::Size{kDescWidth, 0})
                         .height;
    // The fraction is dropped before the comparison: 30 stays 30, 43.9 truncates to 43 and stays
    // 43.9, and 44.2 is cut to 43.
    return std::trunc(h) >= 44 ? kDescHeight : h;
}

}  // namespace

// ---- Row ----------------------------------------------------------------------------------------

VXRTopicCell::VXRTopicCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(orv::makeRect(0, 0, 320, 266));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    subtitle_ = home::clearLabel(orv::makeRect(13, 15, 170, 14), 13, 0xF39C11);
    views::setVerticalAlignment(*subtitle_, 1);
    time_ = home::clearLabel(orv::makeRect(237, 16, 68, 13), 12, 0xD7D6D6);
    time_->setTextAlignment(orv::NSTextAlignment::Right);
    title_ = home::clearLabel(orv::makeRect(13, 37, 292, 18), 17, 0x696969);
    image_ = std::make_shared<orv::UIImageView>(orv::makeRect(10, 66, 300, 128));
    image_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    image_->setClipsToBounds(true);
    image_->setBackgroundColor(orv::UIColor::colorWithRGB(0xFBD497));
    placeholder_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("vxr_icon_round"));
    // The middle of the picture view, which is 300 by 128; the point is in that view's own
    // coordinates.
    placeholder_->setCenter(orv::Point{150, 64});
    image_->addSubview(placeholder_);
    desc_ = home::clearLabel(orv::makeRect(13, 206, kDescWidth, kDescHeight), kDescFont, 0x696969);
    desc_->setNumberOfLines(3);
    views::setVerticalAlignment(*desc_, 1);
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{subtitle_, time_, title_, image_, desc_})
        contentView()->addSubview(view);
    auto line = home::bottomSeparator(0, 320, contentView()->bounds().size.height);
    // Row heights differ from the 266 laid out here, so the flexible top margin keeps the line at
    // the bottom edge when the cell is resized.
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(line);
}

// Also clears the row when the topic is null: the texts become empty, the description box gets
// height 0 and the placeholder stays.
void VXRTopicCell::setThemeItem(std::shared_ptr<store::ThemeItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    themeItem_ = std::move(item);
    const auto& topic = themeItem_;
    // A reused row shows the placeholder again until its own picture arrives.
    placeholder_->setHidden(false);
    // Cleared before the load starts, so a picture that is delivered at once is not wiped
    // afterwards.
    image_->setImage(nullptr);
    // Weak, so that a load still running does not keep the placeholder of a discarded row alive.
    std::weak_ptr<orv::UIImageView> placeholder = placeholder_;
    views::setImageWithURL(*image_, topic ? std::optional<std::string>(topic->img()) : std::nullopt,
                           [placeholder](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&,
                                         orv::ImageCacheType) {
                               // A load that ends without a picture leaves the placeholder
                               // showing.
                               if (auto p = placeholder.lock(); p && image) p->setHidden(true);
                           });
    title_->setText(topic ? topic->title() : "");
    desc_->setText(topic ? topic->desc() : "");
    orv::Rect descFrame = desc_->frame();
    // Must use the same measure as heightOfThemeItem, or the text would be cut off or leave a gap
    // in its row.
    descFrame.size.height = descriptionHeight(topic ? topic->desc() : "");
    desc_->setFrame(descFrame);
    subtitle_->setText(topic ? topic->subtitle() : "");
    time_->setText(topic ? home::dottedDate(orv::longLongValue(topic->publish_time())) : "");
    setAccessibilityLabel(topic ? topic->title() : "");
}

int32_t VXRTopicCell::heightOfThemeItem(const std::shared_ptr<store::ThemeItem>& item) {
    // 206 is the top of the description box and 17 the space below it. A full box gives 43 + 206 +
    // 17 = 266, the constructor's height; no description gives 223, and 14.6 gives 237.6,
    // truncated to 237.
    return static_cast<int32_t>(descriptionHeight(item ? item->desc() : "") + 206 + 17);
}

// ---- Adapter ------------------------------------------------------------------------------------

std::shared_ptr<store::ThemeItem> VXRTopicTableAdapter::itemAt(const orv::NSIndexPath& indexPath) const {
    const auto row = static_cast<size_t>(indexPath.row);
    // The sign is tested before the converted row is used. A row out of range or an entry of
    // another type gives null, which callers treat as a blank row 223 high that cannot be opened.
    return indexPath.row >= 0 && row < listData().size() ? std::dynamic_pointer_cast<store::ThemeItem>(listData()[row])
                                                         : nullptr;
}

double VXRTopicTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&,
                                                                     const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRTopicCell::heightOfThemeItem(itemAt(indexPath));
}

std::shared_ptr<orv::UITableViewCell> VXRTopicTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRTopicCell>(table.dequeueReusableCellWithIdentifier("VXRTopicCell"));
    if (!cell) cell = std::make_shared<VXRTopicCell>("VXRTopicCell");
    cell->setThemeItem(itemAt(indexPath));
    return cell;
}

bool VXRTopicTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&,
                                                                   const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto topic = itemAt(indexPath);
    // Without a topic the selection is reported as not handled. With one it counts as handled even
    // if there is no screen to push from.
    if (!topic) return false;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (screen)
        home::pushFrom(*screen, screen->triggerAtPoint(std::nullopt, nullptr),
                       std::make_shared<VXRTopicDetailViewController>()->initWithItem(topic));
    return true;
}

orv::Json VXRTopicTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    // Asks the model this adapter is bound to, not the managed instance. No model, or one of
    // another type, gives an empty Json value, and the request type makes no difference.
    auto model = std::dynamic_pointer_cast<store::ListThemeModel>(this->model());
    return model ? model->argParams() : orv::Json();
}

// ---- Screen -------------------------------------------------------------------------------------

void VXRTopicListViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("专题");
    tableview_ = std::make_shared<orv::UITableView>(view()->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableview_->setAccessibilityLabel("专题列表");
    view()->addSubview(tableview_);
}

void VXRTopicListViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    auto self = std::static_pointer_cast<VXRTopicListViewController>(shared_from_this());
    // Made once and kept for later appearances, so the delegate and the context are set only here.
    if (!tableAdapter_) {
        tableAdapter_ = std::make_shared<VXRTopicTableAdapter>();
        tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
        tableAdapter_->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self));
    }
    // An adapter that is still bound is left alone, so coming back to the screen does not bind the
    // table a second time.
    if (!tableAdapter_->hasBinded()) {
        auto model = themesModel();
        tableAdapter_->bindTableView(tableview_, model, model ? model->dataId() : std::string(), offsetY_);
    }
}

void VXRTopicListViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Saved at each disappearance, though it is used only if a later appearance has to bind again.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

}  // namespace orv::discovery
