/*
 * Fills most of the screen with the travel note of the day and keeps a panel at the bottom that
 * slides up to a list of notes. Both read one list of the shared ListTravelNoteModel, the one
 * under dataIdOfRecommend(), whose first item is the note of the day. viewDidLoad() builds the
 * views; viewWillAppear() restores the panel and the navigation bar, and loadData() shows what the
 * model already holds and binds a new adapter. When that adapter finishes a request of type 0, the
 * first item is read again, or a failure with a retry button is shown if there is no note yet.
 */
#include "discovery/home/VXRTravelNoteDailyController.h"

#include <cmath>
#include <limits>

#include "platform/foundation/JsonValue.h"

#include "app/neighbours/ShareServicesInterface.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "discovery/home/HomeViewSupport.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewControllerBarButtonItem.h"
#include "views/ValueAdditions.h"
#include "views/VXRLoadingView.h"
#include "views/VXRTableStateCells.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kDailyOrangeRGB = 0xF39C11;
constexpr double kPanelAnimation = 0.3;
constexpr const char* kMore = "更多游记";
constexpr const char* kShadowImage = "travelnote_daily_button_more_shadow.png";

// Fetched anew at each use and not kept; the result may be null, which the callers check before
// using it.
std::shared_ptr<store::ListTravelNoteModel> notesModel() { return store::ListTravelNoteModel::managedModelInstance(); }

// Whole seconds since 1970 in a text; nothing for 0, missing or unreadable.
std::optional<orv::Date> dateOfSeconds(const std::string& text) {
    const int64_t seconds = orv::longLongValue(text);
    if (seconds == 0) return std::nullopt;
    return static_cast<orv::Date>(seconds);
}

// Puts the origin back after sizeToFit(), so that a new text changes the label's size but not its
// place. The byline and the place names are positioned from the right edges this gives.
void sizeToFitKeepingOrigin(orv::UILabel& label) {
    const orv::Point origin = label.frame().origin;
    label.sizeToFit();
    orv::Rect frame = label.frame();
    frame.origin = origin;
    label.setFrame(frame);
}

void setX(orv::UIView& view, double x) {
    orv::Rect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}

void setY(orv::UIView& view, double y) {
    orv::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

double maxX(const orv::UIView& view) { return view.frame().origin.x + view.frame().size.width; }

// The author, the clock and the date in one line: the author fitted, the clock 15 points after
// it, the date 5 after the clock.
void layOutByline(orv::UILabel& author, orv::UIImageView& clock, orv::UILabel& date) {
    // The order matters, since each step uses the right edge left by the one before. An author at
    // x 15 fitted to 60 points ends at 75, the 12-point clock goes to 90 and the date to 107.
    sizeToFitKeepingOrigin(author);
    setX(clock, maxX(author) + 15);
    sizeToFitKeepingOrigin(date);
    setX(date, maxX(clock) + 5);
}

std::shared_ptr<orv::UIImageView> clockIcon(double x, double y) {
    auto clock = std::make_shared<orv::UIImageView>(orv::makeRect(x, y, 12, 12));
    clock->setImage(orv::UIImage::imageNamed("icon_clock"));
    return clock;
}

}  // namespace

// ---- Date tiles -------------------------------------------------------------------------------

DateViewSmall::DateViewSmall(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::colorWithRGB(kDailyOrangeRGB, 0.9));
    year_ = home::clearLabel(orv::Rect{}, 9, 0xFFFFFF);
    month_ = home::clearLabel(orv::Rect{}, 10, 0xFFFFFF);
    day_ = home::clearLabel(orv::Rect{}, 18, 0xFFFFFF);
    for (const auto& label : {year_, month_, day_}) {
        label->setTextAlignment(orv::NSTextAlignment::Center);
        addSubview(label);
    }
    // Gives the tile its real size, 40 by 48, whatever size the constructor was passed; the origin
    // is kept.
    layOut(40, 9, 18);
}

// The tile is designed at 40 points wide and its geometry scales with the width, while the font
// sizes are passed in. DateViewBig's width of 56 gives a scale of 1.4: 67.2 points high, with the
// day from y 36.4 and 28 high. The month's font is one point larger than the year's.
void DateViewSmall::layOut(double width, double yearSize, double daySize) {
    const double scale = width / 40;
    setFrame(orv::makeRect(frame().origin.x, frame().origin.y, width, 48 * scale));
    year_->setFrame(orv::makeRect(0, 3 * scale, width, 10 * scale));
    month_->setFrame(orv::makeRect(0, 14 * scale, width, 12 * scale));
    day_->setFrame(orv::makeRect(0, 26 * scale, width, 20 * scale));
    year_->setFont(orv::UIFont::systemFontOfSize(yearSize));
    month_->setFont(orv::UIFont::systemFontOfSize(yearSize + 1));
    day_->setFont(orv::UIFont::boldSystemFontOfSize(daySize));
}

std::shared_ptr<DateViewSmall> DateViewSmall::createNewView() { return std::make_shared<DateViewSmall>(); }

void DateViewSmall::setDate(std::optional<orv::Date> date) {
    ORV_DCHECK_MAIN_THREAD();
    // No date blanks the three labels but leaves the orange tile visible; an owner that wants it
    // gone hides the view itself, as TravelNoteDailyView does.
    if (!date) {
        year_->setText("");
        month_->setText("");
        day_->setText("");
        return;
    }
    const auto parts = orv::Calendar::currentCalendar().components(*date);
    year_->setText(std::to_string(parts.year));
    month_->setText(views::stringOfMonthNumber(parts.month) + "月");
    day_->setText(std::to_string(parts.day));
}

// The base constructor has already laid the tile out at the small size; this second pass replaces
// those frames and fonts.
DateViewBig::DateViewBig(const orv::Rect& frame) : DateViewSmall(frame) { layOut(56, 11, 26); }

std::shared_ptr<DateViewBig> DateViewBig::createNewView() { return std::make_shared<DateViewBig>(); }

// ---- Note of the day ----------------------------------------------------------------------------

TravelNoteDailyView::TravelNoteDailyView(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::colorWithRGB(0xE8E8E8));
    big_ = std::make_shared<orv::UIImageView>();
    big_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    big_->setClipsToBounds(true);
    shade_ = std::make_shared<orv::UIImageView>();
    shade_->setBackgroundColor(orv::UIColor::colorWithRGB(0x000000, 0.45));
    mdd_ = home::clearLabel(orv::Rect{}, 20, 0xFFFFFF);
    pmdd_ = home::clearLabel(orv::Rect{}, 13, 0xFFFFFF);
    title_ = home::clearLabel(orv::Rect{}, 16, 0xFFFFFF);
    title_->setNumberOfLines(2);
    views::setVerticalAlignment(*title_, 1);
    author_ = home::clearLabel(orv::Rect{}, 12, 0xFFFFFF);
    clock_ = clockIcon(0, 0);
    date_ = home::clearLabel(orv::Rect{}, 12, 0xFFFFFF);
    usingDate_ = DateViewBig::createNewView();
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{big_, shade_, mdd_, pmdd_, title_,
                                                                              author_, clock_, date_, usingDate_})
        addSubview(view);
    // Starts in the empty state, with the date badge, clock and shade hidden until a note arrives.
    setItem(nullptr);
}

std::shared_ptr<TravelNoteDailyView> TravelNoteDailyView::createNewView() {
    return std::make_shared<TravelNoteDailyView>();
}

// The texts hang from the bottom edge, over the shade of 124 points. In a view 453 high the shade
// starts at y 329, the place name at 339, the title runs from 371 to 413 and the byline starts at
// 421. The labels keep the sizes that setItem() fitted, so here they are mostly just moved.
void TravelNoteDailyView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    big_->setFrame(bounds());
    shade_->setFrame(orv::makeRect(0, h - 124, w, 124));
    // The big tile is 56 points wide, so this leaves a margin of 14 at the right, the same as at
    // the top.
    usingDate_->setFrame(orv::makeRect(w - 70, 14, usingDate_->frame().size.width, usingDate_->frame().size.height));
    setY(*mdd_, h - 114);
    setX(*mdd_, 15);
    setY(*pmdd_, h - 108);
    // Depends on the final x and width of mdd_, so it has to follow them.
    setX(*pmdd_, maxX(*mdd_) + 6);
    title_->setFrame(orv::makeRect(15, h - 82, w - 30, 42));
    setY(*author_, h - 32);
    setX(*author_, 15);
    setY(*clock_, h - 30);
    setY(*date_, h - 32);
    layOutByline(*author_, *clock_, *date_);
}

// Takes null for "no note": the texts become empty and no picture is requested. Positions set here
// are horizontal; the vertical ones come from layoutSubviews(), which the last line asks for.
void TravelNoteDailyView::setItem(std::shared_ptr<store::TravelNoteItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = std::move(item);
    mdd_->setText(item_ ? item_->mddname() : "");
    sizeToFitKeepingOrigin(*mdd_);
    pmdd_->setText(item_ ? item_->p_mddname() : "");
    sizeToFitKeepingOrigin(*pmdd_);
    setX(*pmdd_, maxX(*mdd_) + 6);
    title_->setText(item_ ? item_->title() : "");
    auto author = item_ ? item_->author() : nullptr;
    author_->setText(author ? author->name() : "");
    const auto created = item_ ? dateOfSeconds(item_->ctime()) : std::nullopt;
    date_->setText(created ? home::dottedDate(static_cast<int64_t>(*created)) : "");
    layOutByline(*author_, *clock_, *date_);
    const auto usingDate = item_ ? dateOfSeconds(item_->using_date()) : std::nullopt;
    usingDate_->setDate(usingDate);
    // Without a note (its request failed) no empty date badge, byline clock or shade under
    // them stays behind the failure.
    usingDate_->setHidden(!usingDate);
    clock_->setHidden(!item_);
    shade_->setHidden(!item_);
    // Drops the former note's picture first, so that it does not stay on screen when there is no
    // new note.
    big_->setImage(nullptr);
    if (item_) views::setImageWithURL(*big_, item_->img_big(), orv::UIImage::imageNamed("default_image"));
    setNeedsLayout();
}

// ---- Row ----------------------------------------------------------------------------------------

DailyTravelNoteCell::DailyTravelNoteCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    // The banner starts 8 points down and reaches the row's bottom edge, so the 8 points are the
    // gap between one row's picture and the next.
    banner_ = std::make_shared<orv::UIImageView>(orv::makeRect(10, 8, 300, kHeight - 8));
    banner_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    banner_->setClipsToBounds(true);
    descBg_ = std::make_shared<orv::UIImageView>(orv::makeRect(10, 8, 300, 72));
    descBg_->setBackgroundColor(orv::UIColor::colorWithRGB(0x000000, 0.45));
    authorIcon_ = std::make_shared<orv::UIImageView>(orv::makeRect(18, 18, 34, 34));
    authorIcon_->layer()->setBorderColor(orv::UIColor::whiteColor());
    authorIcon_->layer()->setBorderWidth(2);
    // Half the width as radius, 17 for the 34-point square, turns the clipped logo into a circle.
    authorIcon_->layer()->setCornerRadius(authorIcon_->frame().size.width / 2);
    authorIcon_->setClipsToBounds(true);
    authorIcon_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    authorIcon_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleRightMargin);
    title_ = home::clearLabel(orv::makeRect(62, 14, 216, 20), 15, 0xFFFFFF);
    title_->setNumberOfLines(0);
    views::setVerticalAlignment(*title_, 1);
    by_ = home::clearLabel(orv::makeRect(62, 40, 16, 14), 11, 0xFFFFFF);
    by_->setText("by");
    author_ = home::clearLabel(orv::makeRect(80, 40, 100, 14), 11, 0xFFFFFF);
    clock_ = clockIcon(0, 41);
    date_ = home::clearLabel(orv::makeRect(0, 40, 80, 14), 11, 0xFFFFFF);
    usingDate_ = DateViewSmall::createNewView();
    // The small tile is 40 by 48, so it ends at x 302 and 12 points above the row's bottom, inside
    // the banner, which ends at x 310.
    usingDate_->setFrame(orv::makeRect(262, kHeight - 60, usingDate_->frame().size.width,
                                       usingDate_->frame().size.height));
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{
             banner_, descBg_, authorIcon_, title_, by_, author_, clock_, date_, usingDate_})
        contentView()->addSubview(view);
}

std::shared_ptr<DailyTravelNoteCell> DailyTravelNoteCell::createNewView() {
    return std::make_shared<DailyTravelNoteCell>("DailyTravelNoteCell");
}

// Fills a new or reused row, so each part is set again even when the item is null. The row must
// already be owned by a shared_ptr, because shared_from_this() is called here; that is why the
// constructor does not call it.
void DailyTravelNoteCell::setItem(std::shared_ptr<store::TravelNoteItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    item_ = std::move(item);
    // Back to the look without a picture: no dark band, and grey texts. This comes before the
    // request, so that a completion that runs at once is not undone afterwards.
    descBg_->setHidden(true);
    setTextsOverBanner(false);
    banner_->setImage(nullptr);
    // The completion holds the row weakly, so a slow download does not keep a discarded row alive.
    std::weak_ptr<DailyTravelNoteCell> weak = std::static_pointer_cast<DailyTravelNoteCell>(shared_from_this());
    views::setImageWithURL(*banner_, item_ ? std::optional<std::string>(item_->img_banner()) : std::nullopt,
                           orv::UIImage::imageNamed("default_image"),
                           [weak](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&,
                                  orv::ImageCacheType) {
                               auto cell = weak.lock();
                               // Without a picture the band stays hidden and the texts stay grey,
                               // which keeps them readable over the placeholder.
                               if (!cell || !image) return;
                               cell->descBg_->setHidden(false);
                               cell->setTextsOverBanner(true);
                           });
    usingDate_->setDate(item_ ? dateOfSeconds(item_->using_date()) : std::nullopt);
    auto author = item_ ? item_->author() : nullptr;
    const std::string logo = author ? author->logo() : std::string();
    views::setImageWithURL(*authorIcon_, logo,
                           orv::UIImage::imageNamed(author ? author->defaultLogo() : store::UserItem::defaultLogoForKey("")));
    title_->setText(item_ ? item_->title() : "");
    const orv::Size fitted = title_->sizeThatFits(orv::Size{216, std::numeric_limits<double>::max()});
    // A title taller than 30 points moves up from y 14 to y 4 to make room, and the byline follows
    // 6 points below it. A title 18 high puts the byline at 14 + 18 + 6 = 38, one 36 high at 4 +
    // 36 + 6 = 46.
    title_->setFrame(orv::makeRect(title_->frame().origin.x, fitted.height > 30 ? 4 : 14, 216, fitted.height));
    const double lineY = title_->frame().origin.y + fitted.height + 6;
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{by_, author_, date_}) setY(*view, lineY);
    setY(*clock_, lineY + 1);
    author_->setText(author ? author->name() : "");
    const auto created = item_ ? dateOfSeconds(item_->ctime()) : std::nullopt;
    // A row without a creation time shows "某一天" in place of the date, where the large view of the
    // day's note leaves the text empty.
    date_->setText(created ? home::dottedDate(static_cast<int64_t>(*created)) : "某一天");
    // Has to come after both texts are set, because it fits the labels to them; a reused row would
    // otherwise keep the widths of its former note.
    layOutByline(*author_, *clock_, *date_);
    setAccessibilityLabel(item_ ? item_->title() : "");
}

// White goes with the dark band over a loaded picture, grey with the bare placeholder. The date
// tile is left out, as it has its own orange background.
void DailyTravelNoteCell::setTextsOverBanner(bool overBanner) {
    const orv::UIColor colour = orv::UIColor::colorWithRGB(overBanner ? 0xFFFFFF : 0x606060);
    for (const auto& label : {title_, by_, author_, date_}) label->setTextColor(colour);
}

// ---- Adapter ------------------------------------------------------------------------------------

void VXRDailyTravelNoteTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = notesModel();
    // Callers give just the table and the offset; the model and the list's id are filled in here.
    // Without a model the id is an empty text and the base class is handed a null model.
    VXRModel2TableViewAdapter::bindTableView(table, model, model ? model->dataIdOfRecommend() : std::string(),
                                             offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_favorite_note"));
    table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
}

// The request type is ignored: first page or later, the model's own parameters for the list are
// returned, or an empty Json when there is no model.
orv::Json VXRDailyTravelNoteTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = notesModel();
    return model ? model->argParamsOfRecommend() : orv::Json();
}

std::shared_ptr<orv::UITableViewCell> VXRDailyTravelNoteTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<DailyTravelNoteCell>(table.dequeueReusableCellWithIdentifier("DailyTravelNoteCell"));
    if (!cell) cell = DailyTravelNoteCell::createNewView();
    const auto row = static_cast<size_t>(indexPath.row);
    // A row past the end of the list, or an item of another type, gives a null note, which
    // setItem() shows as a blank row.
    cell->setItem(row < listData().size() ? std::dynamic_pointer_cast<store::TravelNoteItem>(listData()[row]) : nullptr);
    return cell;
}

// Takes the note from the cell on screen and not from the list, so what opens is what the user
// sees. A row whose cell is absent or of another class returns false; a note row returns true even
// when there is no note or screen to open it with.
bool VXRDailyTravelNoteTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                             const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<DailyTravelNoteCell>(table.cellForRowAtIndexPath(indexPath));
    if (!cell) return false;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (screen && cell->item())
        home::pushFrom(*screen, screen->triggerAtPoint(std::string("每日游记列表"), nullptr),
                       std::make_shared<VXRTravelNoteBrowserController>()->initWithItem(cell->item()));
    return true;
}

// ---- Screen -------------------------------------------------------------------------------------

double VXRTravelNoteDailyController::screenHeight() { return orv::UIScreen::mainScreen().bounds().size.height; }

void VXRTravelNoteDailyController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    const double h = screenHeight();
    auto self = std::static_pointer_cast<VXRTravelNoteDailyController>(shared_from_this());
    auto daily = TravelNoteDailyView::createNewView();
    // Starts below the status and navigation bars, 64 points together, and ends 51 points above
    // the screen's bottom: on a screen 568 high it is 453 high and ends at 517.
    daily->setFrame(orv::makeRect(0, 64, 320, h - 115));
    view()->addSubview(daily);
    dailyView_ = daily;
    // An invisible button of the same frame lies over the note and takes its taps. It is also the
    // parent of the retry button that showDailyFailure() adds.
    auto first = std::make_shared<orv::UIButton>(daily->frame());
    first->setAccessibilityLabel("当日游记");
    first->addTarget(self, &VXRTravelNoteDailyController::buttonFirstTravelNoteClicked, orv::UIControlEventTouchUpInside);
    view()->addSubview(first);
    firstNoteButton_ = first;
    // The recognizer sits on the screen's whole view, so a drag that starts over the note moves
    // the panel too.
    auto pan = std::make_shared<orv::UIPanGestureRecognizer>();
    pan->addTarget(self, &VXRTravelNoteDailyController::handleGesture);
    orv::addGestureRecognizer(*view(), pan);
    // Called after the note and its button are added, so that the panel lies above both when it
    // slides up.
    createBottomView();
    std::weak_ptr<VXRTravelNoteDailyController> weak = self;
    views::setBarButtonWithNormalImg(*this, "icon_share", std::nullopt, orv::WeakReference(self),
                                     [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
                                         if (auto s = weak.lock()) s->buttonShareClicked();
                                     },
                                     2);
    setTitle("每日游记");
}

// The panel is made as high as its bar, filled, and then enlarged to h - 20. The autoresizing
// masks turn that growth into the table's height, so the order of these steps matters.
void VXRTravelNoteDailyController::createBottomView() {
    const double h = screenHeight();
    auto self = std::static_pointer_cast<VXRTravelNoteDailyController>(shared_from_this());
    auto panel = std::make_shared<orv::UIView>(orv::makeRect(0, h - kBarHeight, 320, kBarHeight));
    panel->setBackgroundColor(orv::UIColor::whiteColor());
    auto shadowImage = orv::UIImage::imageNamed(kShadowImage);
    // Sits above the panel's top edge, at y -6, and so falls on the note behind it.
    auto shadow = std::make_shared<orv::UIImageView>(orv::makeRect(0, -6, 320, 6));
    shadow->setImage(shadowImage);
    auto bar = std::make_shared<orv::UIButton>(orv::makeRect(0, 0, 320, kBarHeight));
    // With a flexible bottom margin the bar keeps its height and stays at the top while the panel
    // grows.
    bar->setAutoresizingMask(orv::UIViewAutoresizingFlexibleBottomMargin);
    bar->setAccessibilityLabel(kMore);
    bar->addTarget(self, &VXRTravelNoteDailyController::buttonMoreClicked, orv::UIControlEventTouchUpInside);
    auto label = home::clearLabel(orv::makeRect(0, 21, 320, 25), 13, kDailyOrangeRGB);
    label->setTextAlignment(orv::NSTextAlignment::Center);
    label->setText(kMore);
    auto arrow = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, 18, 8));
    arrow->setImage(orv::UIImage::imageNamed("icon_arrow_up.png"));
    arrow->setCenter(orv::Point{160, kBarHeight / 4 + 2});
    bar->addSubview(label);
    bar->addSubview(arrow);
    // Height 0 is right for a panel that is still just the bar. When the panel grows, the flexible
    // height takes up the whole difference: on a screen 568 high, 548 - kBarHeight.
    auto table = std::make_shared<orv::UITableView>(orv::makeRect(0, kBarHeight, 320, 0), orv::UITableViewStyle::Plain);
    table->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    table->setAccessibilityLabel("每日游记列表");
    auto underBar = std::make_shared<orv::UIImageView>(orv::makeRect(0, kBarHeight, 320, 6));
    underBar->setImage(shadowImage);
    // Half a turn makes the same picture fall downwards, onto the top of the list. It is added
    // after the table so that it is drawn over the rows.
    underBar->setTransform(orv::AffineTransform::makeRotation(M_PI));
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{shadow, bar, table, underBar})
        panel->addSubview(view);
    // The full height is set once, here; opening and closing later changes y alone, and the part
    // below the bar simply lies off the screen.
    panel->setFrame(orv::makeRect(0, h - kBarHeight, 320, h - 20));
    view()->addSubview(panel);
    bottomView_ = panel;
    shadow_ = shadow;
    labelMore_ = label;
    arrow_ = arrow;
    tableView_ = table;
}

void VXRTravelNoteDailyController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // Applies the present state again instead of changing it. The navigation bar belongs to the
    // controller that other screens share, so it may have been shown or hidden since this screen
    // was last visible.
    expandBottomView(isExpand());
    loadData();
}

void VXRTravelNoteDailyController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // loadData() replaces the adapter at the next appearance, so the scroll position is carried
    // over in offsetY_.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

// Shows the note the model already holds without waiting for a request. Without a model the view
// keeps what it had; with an empty list it is cleared.
void VXRTravelNoteDailyController::loadData() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = notesModel();
    if (auto daily = dailyView(); daily && model) {
        const auto items = model->listModelItemForDataId(model->dataIdOfRecommend());
        daily->setItem(items.empty() ? nullptr : std::dynamic_pointer_cast<store::TravelNoteItem>(items.front()));
    }
    auto self = std::static_pointer_cast<VXRTravelNoteDailyController>(shared_from_this());
    tableAdapter_ = std::make_shared<VXRDailyTravelNoteTableAdapter>();
    // The delegate and the context are set before binding, so that whatever the binding sets off
    // can already reach this screen.
    tableAdapter_->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self));
    tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    if (auto table = tableView()) tableAdapter_->bindTableView(table, offsetY_);
}

void VXRTravelNoteDailyController::adapterDidFinishRequest(views::VXRModel2TableViewAdapter&, int32_t requestType,
                                                           const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // The note of the day is the first item of the list, so requests of other types are ignored
    // here.
    if (requestType != 0) return;
    auto daily = dailyView();
    if (error) {
        // A failed refresh leaves a note that is already shown in place; the failure is displayed
        // just when there is none.
        if (daily && !daily->item()) showDailyFailure(error);
        return;
    }
    if (auto first = firstNoteButton()) views::removeSubErrorButton(*first);
    // The adapter has not taken the new page yet: the model holds it already.
    auto model = notesModel();
    if (!model || !daily) return;
    const auto items = model->listModelItemForDataId(model->dataIdOfRecommend());
    daily->setItem(items.empty() ? nullptr : std::dynamic_pointer_cast<store::TravelNoteItem>(items.front()));
}

// Shows the failure twice with the same text: as a tip over the screen and on a retry button that
// stays inside the note's button.
void VXRTravelNoteDailyController::showDailyFailure(const orv::ErrorPtr& error) {
    auto first = firstNoteButton();
    if (!first) return;
    const std::string tip = views::failureTipOf(error);
    views::showTip(*view(), tip);
    std::weak_ptr<VXRTravelNoteDailyController> weak = std::static_pointer_cast<VXRTravelNoteDailyController>(shared_from_this());
    views::addSubErrorButtonWithBlock(*first, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The button goes before the new request starts, so a second failure adds a fresh one and
        // not another on top. The adapter is looked up at the tap, since loadData() may have
        // replaced it since the failure.
        if (auto button = self->firstNoteButton()) views::removeSubErrorButton(*button);
        if (self->tableAdapter_) self->tableAdapter_->requestRefresh();
    }, tip);
}

// The state is read from the panel's position and not kept in a flag: any y other than the resting
// one counts as open, a panel in the middle of a drag included. Without a panel the answer is
// false.
bool VXRTravelNoteDailyController::isExpand() const {
    ORV_DCHECK_MAIN_THREAD();
    auto panel = bottomView();
    return panel && panel->frame().origin.y != screenHeight() - kBarHeight;
}

// Moves the panel between y 20, just under the status bar, and its resting place where the bar
// alone shows. It also ends a drag, from whatever y the finger left the panel at.
void VXRTravelNoteDailyController::expandBottomView(bool expand) {
    ORV_DCHECK_MAIN_THREAD();
    auto panel = bottomView();
    if (!panel) return;
    const double h = screenHeight();
    auto arrow = bottomImgvArrow();
    auto label = bottomLabelMore();
    auto shadow = bottomImgvShadow();
    // Captures by value, so the block holds its own references to the views while the animation
    // runs.
    orv::UIView::animateWithDuration(kPanelAnimation, [=] {
        panel->setFrame(expand ? orv::makeRect(0, 20, 320, h - 20) : orv::makeRect(0, h - kBarHeight, 320, h - 20));
        if (arrow) arrow->setTransform(expand ? orv::AffineTransform::makeRotation(M_PI) : orv::AffineTransform{});
        if (label) label->setText(kMore);
        if (shadow) shadow->setAlpha(expand ? 0 : 1);
    });
    // The open panel covers the place of the navigation bar, so the bar is hidden with it and
    // comes back when the panel closes.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(expand, true);
}

void VXRTravelNoteDailyController::buttonMoreClicked() {
    ORV_DCHECK_MAIN_THREAD();
    expandBottomView(!isExpand());
}

void VXRTravelNoteDailyController::handleGesture(orv::UIGestureRecognizer& recognizer) {
    ORV_DCHECK_MAIN_THREAD();
    auto* pan = dynamic_cast<orv::UIPanGestureRecognizer*>(&recognizer);
    auto panel = bottomView();
    if (!pan || !panel) return;
    const orv::Point translation = pan->translationInView(view().get());
    switch (pan->state()) {
        case orv::UIGestureRecognizerState::Began:
            // Both values are the base for the moves that follow. If the translation was -4 at the
            // start with the panel at y 500, a later translation of -104 puts it at 500 + (-104 -
            // -4) = 400.
            pointBegan_ = translation;
            pointOrigin_ = panel->frame().origin;
            break;
        case orv::UIGestureRecognizerState::Changed: {
            orv::Rect frame = panel->frame();
            frame.origin = orv::Point{pointOrigin_.x, pointOrigin_.y + (translation.y - pointBegan_.y)};
            panel->setFrame(frame);
            break;
        }
        case orv::UIGestureRecognizerState::Ended:
        case orv::UIGestureRecognizerState::Cancelled:
            // The direction at release decides, not the distance: a velocity of -200, upwards,
            // opens the panel, while 0 or a downward one closes it. A cancelled gesture is settled
            // the same way, so the panel does not stay halfway.
            expandBottomView(pan->velocityInView(view().get()).y < 0);
            break;
        default:
            break;
    }
}

void VXRTravelNoteDailyController::buttonShareClicked() {
    ORV_DCHECK_MAIN_THREAD();
    auto daily = dailyView();
    auto note = daily ? daily->item() : nullptr;
    if (!note) return;
    std::weak_ptr<VXRTravelNoteDailyController> weak =
        std::static_pointer_cast<VXRTravelNoteDailyController>(shared_from_this());
    // The completion keeps the note itself, so the event names the note that was shared even if
    // another one is shown by then. The screen is held weakly, and without it no event is sent. A
    // missing error is passed on as an empty text.
    app::ShareServicesInterface::sharedServices()->shareText(
        note->shareText(), nullptr, note->img_big(), note->contentUrl(), note->shareTitle(), std::static_pointer_cast<orv::UIViewController>(shared_from_this()),
        [weak, note](int32_t type, int32_t state, const std::optional<std::string>& error) {
            auto self = weak.lock();
            if (!self) return;
            app::VXRClickHelper::event_travelnote_browser_share_at_trigger(
                self->triggerAtPoint(std::string("当日游记"), nullptr), nullptr, type, state, error.value_or(""),
                note->contentUrl(), note->title());
        });
}

// Does nothing while there is no note, as when its request failed. The trigger is named "当日游记", as
// for sharing, which tells this way in from a row of the list, "每日游记列表".
void VXRTravelNoteDailyController::buttonFirstTravelNoteClicked() {
    ORV_DCHECK_MAIN_THREAD();
    auto daily = dailyView();
    if (!daily || !daily->item()) return;
    home::pushFrom(*this, triggerAtPoint(std::string("当日游记"), nullptr),
                   std::make_shared<VXRTravelNoteBrowserController>()->initWithItem(daily->item()));
}

}  // namespace orv::discovery
