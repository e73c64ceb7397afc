/*
 * Builds the search tab's root screen from fixed frames and fills it in two passes, first from
 * stored data and then from the service. Loading the view stacks the search bar, the hot block and
 * the area grid, then shows the hot list the model already holds and the counts from the local
 * catalog. Each appearance starts one request for the hot list and one for the area counts, and
 * disappearing cancels those still pending. The hot result comes back through the model's observer
 * call, the counts through a completion block. Taps become pushes that carry a trigger naming
 * where they came from.
 */
#include "destinations/search/VXRSearchViewController.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "app/VXRScreenSupport.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITextField.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/MddItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "views/UILabelAdditions.h"

namespace orv::destinations {

namespace {

// The position of an entry in kAreas is its area type. That number also picks the map picture, the
// view tag and the place in the grid, so reordering the table changes all of them.
struct Area {
    const char* name;
    const char* mddId;
    const char* countText;
};
constexpr std::array<Area, 8> kAreas = {{
    {"中国", "21536", "个省市或地区"},
    {"亚洲", "52314", "个国家或地区"},
    {"欧洲", "14383", "个国家或地区"},
    {"大洋洲", "14701", "个国家或地区"},
    {"北美洲", "16867", "个国家或地区"},
    {"南美洲", "16406", "个国家或地区"},
    {"非洲", "14517", "个国家或地区"},
    {"南极洲", "10853", "个国家或地区"},
}};
// Index of 南极洲 in kAreas; it has to follow that entry if the table is reordered.
constexpr int32_t kAntarctica = 7;
// Area views are tagged 1000 to 1007, so that area 0 does not get tag 0, the default tag of a
// UIKit view, and viewWithTag can tell it from the grid and its lines.
constexpr int32_t kAreaTagBase = 1000;

std::shared_ptr<orv::UILabel> label(const orv::Rect& frame, double size, uint32_t rgb, const std::string& text = {}) {
    auto l = orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), orv::UIColor::colorWithRGB(rgb));
    l->setText(text);
    return l;
}

std::shared_ptr<orv::UIImageView> imageAt(const std::string& name, const orv::Rect& frame) {
    auto view = std::make_shared<orv::UIImageView>(frame);
    view->setImage(orv::UIImage::imageNamed(name));
    return view;
}

// Takes the frame's size from the picture itself; a picture that can't be found gives an empty
// frame rather than a failure.
std::shared_ptr<orv::UIImageView> imageAt(const std::string& name, const orv::Point& origin) {
    auto image = orv::UIImage::imageNamed(name);
    const orv::Size size = image ? image->size() : orv::Size{0, 0};
    return imageAt(name, orv::makeRect(origin.x, origin.y, size.width, size.height));
}

}  // namespace

// ---- Area view ------------------------------------------------------------------------------------

VXRAreaView::VXRAreaView(int32_t type) : orv::UIButton(orv::makeRect(0, 0, kWidth, kHeight)), type_(type) {
    // A type outside the table still makes a view, with an empty name. areaMddBtnClick ignores
    // taps on such a view.
    const bool known = type >= 0 && type < static_cast<int32_t>(kAreas.size());
    nameLabel_ = label(orv::makeRect(26, 21, 56, 16), 16, 0x696969, known ? kAreas[static_cast<size_t>(type)].name : "");
    addSubview(nameLabel_);
    // Types 1 to 7 have a numbered map picture placed in the button. Type 0 has a highlight placed
    // inside the name label instead, so it moves along when setMddCount raises the name.
    if (type >= 1 && type <= 7)
        addSubview(imageAt("area_map_" + std::to_string(type) + ".png", orv::Point{111, 12}));
    else if (type == 0)
        nameLabel_->addSubview(imageAt("rank_highlight.png", orv::Point{35, 2}));
    // The number starts with no width and, like the unit text after it, hidden. setMddCount sizes
    // and shows both once a count is known.
    numberLabel_ = label(orv::makeRect(26, 34, 0, 14), 12, 0xF39C11);
    numberLabel_->setHidden(true);
    addSubview(numberLabel_);
    descLabel_ = label(orv::makeRect(0, 35, 67, 12), 11, 0xD9D9D9, type == 0 ? "个省市或地区" : "个国家或地区");
    descLabel_->setHidden(true);
    addSubview(descLabel_);
    setAccessibilityLabel(nameLabel_->text());
}

std::string VXRAreaView::nameStr() const {
    ORV_DCHECK_MAIN_THREAD();
    return nameLabel_->text();
}

// Shows the count on a second row, with the unit text placed right after the number. A count of 0
// returns at once, so it also leaves an earlier count standing.
void VXRAreaView::setMddCount(int32_t count) {
    ORV_DCHECK_MAIN_THREAD();
    if (count == 0) return;
    // Read before the label is shown below, because it decides whether this is the first count and
    // so whether to animate.
    const bool wasHidden = numberLabel_->isHidden();
    mddCount_ = count;
    numberLabel_->setText(std::to_string(count));
    // The number is fitted to its text, at most 60 wide. A number 14 points wide puts the unit
    // text at x 26 + 14 + 1 = 41; at the full 60 it starts at 87 and ends at 154, still inside the
    // 159 points of the area.
    const orv::Size fit = numberLabel_->sizeThatFits(orv::Size{60, 14});
    orv::Rect number = numberLabel_->frame();
    number.size = orv::Size{std::min(60.0, fit.width), std::min(14.0, fit.height)};
    numberLabel_->setFrame(number);
    numberLabel_->setHidden(false);
    orv::Rect desc = descLabel_->frame();
    desc.origin.x = number.origin.x + number.size.width + 1;
    descLabel_->setFrame(desc);
    descLabel_->setHidden(false);
    // Later counts only replace the text and move the unit. When the local catalog has already
    // supplied a count, the service's answer changes it with no second animation.
    if (!wasHidden) return;
    // Both labels are visible by now, so they start fully transparent for the fade to have
    // something to do. The name label moves from y 21 to 15 in the same animation.
    numberLabel_->setAlpha(0);
    descLabel_->setAlpha(0);
    // The block holds the labels themselves and not the area view, so they stay valid for as long
    // as the animation keeps the block.
    auto name = nameLabel_;
    auto numberView = numberLabel_;
    auto descView = descLabel_;
    orv::UIView::animateWithDuration(0.4, [name, numberView, descView] {
        orv::Rect frame = name->frame();
        frame.origin.y = 15;
        name->setFrame(frame);
        numberView->setAlpha(1);
        descView->setAlpha(1);
    });
}

// ---- Hot button -----------------------------------------------------------------------------------

std::shared_ptr<VXRHotMddButton> VXRHotMddButton::initWithMddModelItem(const std::shared_ptr<store::MddItem>& item) {
    auto button = std::make_shared<VXRHotMddButton>();
    // The item stays with the button, as hotBtnClick reads the destination from the tapped button
    // and not from a position in the list.
    button->mddItem_ = item;
    const auto font = orv::UIFont::systemFontOfSize(13);
    button->titleLabel()->setFont(font);
    button->setTitleColor(orv::UIColor::colorWithRGB(0x696969), orv::UIControlStateNormal);
    // The round ends keep their shape however long the name: only the middle stretches.
    if (auto round = orv::UIImage::imageNamed("icon_btn_round.png"))
        button->setBackgroundImage(round->stretchableImageWithLeftCapWidth(14, 12), orv::UIControlStateNormal);
    // A missing item or name gives an empty title, and the button is then just its padding, 40
    // points wide.
    const std::string name = item ? item->stringForKey("name").value_or("") : std::string();
    // The text is measured with the same font the title uses. A name 26 points wide gives 20 + 26
    // + 20 = 66; names wider than 218 reach the limit of 258.
    const double width = padingLeftOrRight() * 2 + orv::TextLayout::sizeWithFont(name, font).width;
    button->setFrame(orv::makeRect(0, 0, std::min(kMaxWidth, width), kHeight));
    button->setTitle(name, orv::UIControlStateNormal);
    return button;
}

// Flows the sizes from left to right. With endX 310 and buttons of 66 by 25, x runs 42, 128, 214;
// the fourth would end at 366, so it goes to x 42, y 52 + 25 + 10 = 87. The third line is at y 122
// and ends at 147, inside the hot block's 167 points.
std::vector<orv::Point> hotButtonOrigins(const std::vector<orv::Size>& sizes, double endX) {
    constexpr double kStartX = 42, kStartY = 52, kGapX = 20, kGapY = 10;
    std::vector<orv::Point> origins;
    int line = 1;
    double x = kStartX, y = kStartY;
    for (const auto& size : sizes) {
        // A button ending exactly at endX still fits. The widest hot button, 258, ends at 300 on a
        // fresh line, so one wrap is enough for it. The step down uses the height of the button
        // being wrapped, which relies on all buttons being equally high.
        if (x + size.width > endX) {
            y += size.height + kGapY;
            ++line;
            x = kStartX;
        }
        // Stopping here makes the result shorter than the input. Origins match sizes by index, so
        // callers must loop over the origins.
        if (line > 3) break;
        origins.push_back(orv::Point{x, y});
        x += size.width + kGapX;
    }
    return origins;
}

// ---- Screen ---------------------------------------------------------------------------------------

VXRSearchViewController::VXRSearchViewController() : mddListModel_(store::ListMddModel::managedModelInstance()) {}

// Only a screen that registered itself is removed. The raw pointer is used because
// shared_from_this no longer works during destruction.
VXRSearchViewController::~VXRSearchViewController() {
    if (observing_) store::ListMddModel::removeDataObserver(this);
}

// Registers at most once. It is called from viewDidLoad and not from the constructor, since
// shared_from_this needs an object already owned by a shared_ptr.
void VXRSearchViewController::observeModel() {
    if (observing_) return;
    observing_ = true;
    store::ListMddModel::addDataObserver(std::dynamic_pointer_cast<sdk::KSVDataObserver>(shared_from_this()));
}

// Built from kAreas on first use and then kept, so the two can't drift apart; "52314" maps to 1,
// for example.
const std::map<std::string, int32_t>& VXRSearchViewController::areaMddTypeDic() {
    static const std::map<std::string, int32_t> types = [] {
        std::map<std::string, int32_t> out;
        for (size_t i = 0; i < kAreas.size(); ++i) out[kAreas[i].mddId] = static_cast<int32_t>(i);
        return out;
    }();
    return types;
}

// Returns -1 for an id that is not one of the areas, which fillAreaMddInfo uses to skip the item.
int32_t VXRSearchViewController::areaTypeOfMddId(const std::string& mddId) {
    auto it = areaMddTypeDic().find(mddId);
    return it == areaMddTypeDic().end() ? -1 : it->second;
}

// The reverse lookup, with the range checked before indexing; an unknown type gives no id.
std::optional<std::string> VXRSearchViewController::mddIdForAreaType(int32_t type) {
    if (type < 0 || type >= static_cast<int32_t>(kAreas.size())) return std::nullopt;
    return kAreas[static_cast<size_t>(type)].mddId;
}

// Each entry has the "id" and "name" keys of a destination item, so the built-in ones turn into
// MddItem objects and behave like the service's when tapped.
std::vector<orv::Json> VXRSearchViewController::defaultHotMddData() {
    static const std::pair<const char*, const char*> kHot[] = {
        {"10132", "厦门"}, {"10189", "香港"}, {"10156", "杭州"}, {"10065", "北京"}, {"10035", "成都"},
        {"12684", "台湾"}, {"10184", "韩国"}, {"10083", "泰国"}, {"10460", "巴厘岛"}};
    std::vector<orv::Json> out;
    for (const auto& [id, name] : kHot) out.push_back(orv::Json{{"id", id}, {"name", name}});
    return out;
}

// The order matters: the hot block is placed from the search bar's frame and the grid from the hot
// block's, and both fill methods need their container to exist.
void VXRSearchViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLoad();
    observeModel();
    setSubtitle("查找");
    const auto& root = view();
    const double width = 320;

    scrollView_ = std::make_shared<orv::UIScrollView>(root->bounds());
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleHeight | orv::UIViewAutoresizingFlexibleWidth);
    root->addSubview(scrollView_);

    searchBar_ = std::make_shared<orv::UISearchBar>(orv::makeRect(0, 0, width, 44));
    auto self = std::static_pointer_cast<VXRSearchViewController>(shared_from_this());
    searchAdapter_ = VXRSearchDisplayAdapter::initWithSearchBar(searchBar_, self);
    searchAdapter_->setInnerDelegate(std::static_pointer_cast<VXRSearchDisplayDelegate>(self));
    searchAdapter_->setClickTrigger(triggerAtPoint(std::string("搜索"), nullptr));
    scrollView_->addSubview(searchBar_);
    styleDestinationSearchBar(*searchBar_);

    // Read back after the bar has been styled. With the bar at its initial 44 points, the hot
    // block takes y 44 to 211 and the area grid starts at 211.
    const double barBottom = searchBar_->frame().origin.y + searchBar_->frame().size.height;
    recmdMddContentView_ = std::make_shared<orv::UIView>(orv::makeRect(0, barBottom, width, 167));
    recmdMddContentView_->addSubview(imageAt("icon_hot", orv::Point{27, 18}));
    recmdMddContentView_->addSubview(label(orv::makeRect(44, 21, 80, 16), 16, 0xF39C11, "热门目的地"));
    recmdMddContentView_->addSubview(imageAt("sep_line_horizontal.png", orv::makeRect(129, 28, 191, 1)));
    auto bottomLine = imageAt("sep_line_horizontal.png", orv::makeRect(0, 167 - 1, width, 1));
    bottomLine->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    recmdMddContentView_->addSubview(bottomLine);
    scrollView_->addSubview(recmdMddContentView_);

    areaContentView_ = buildAreaMddContentView();
    orv::Rect area = areaContentView_->frame();
    area.origin = orv::Point{0, recmdMddContentView_->frame().origin.y + recmdMddContentView_->frame().size.height};
    areaContentView_->setFrame(area);
    scrollView_->addSubview(areaContentView_);

    // Puts buttons on the screen before any request is made, from the model's present list or the
    // built-in names.
    fillRecmdHotMddsWithAnimation(false);
    // The hot block has a fixed height, so the content height is set once: 211 plus the grid's 244
    // gives 455 with a 44-point bar.
    scrollView_->setContentSize(orv::Size{width, area.origin.y + area.size.height});

    std::vector<std::string> ids;
    for (const auto& a : kAreas) ids.push_back(a.mddId);
    // Counts show at once from the local catalog.
    if (auto stored = store::CacheCenter::getListByMddIds(ids)) fillAreaMddInfo(*stored);
}

// Lays the areas out two to a row, in table order, with separator lines between them. The returned
// view sits at the origin; viewDidLoad moves it into place.
std::shared_ptr<orv::UIView> VXRSearchViewController::buildAreaMddContentView() {
    ORV_DCHECK_MAIN_THREAD();
    auto grid = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 240));
    auto self = std::static_pointer_cast<VXRSearchViewController>(shared_from_this());
    double x = 0, y = 0;
    for (int32_t type = 0; type < static_cast<int32_t>(kAreas.size()); ++type) {
        auto areaView = std::make_shared<VXRAreaView>(type);
        // fillAreaMddInfo finds the view again by this tag.
        areaView->setTag(kAreaTagBase + type);
        areaView->setFrame(orv::makeRect(x, y, VXRAreaView::kWidth, VXRAreaView::kHeight));
        areaView->addTarget(self, &VXRSearchViewController::areaMddBtnClick, orv::UIControlEventTouchUpInside);
        grid->addSubview(areaView);
        const orv::Rect frame = areaView->frame();
        // Even types are the left column: a vertical line follows at x 159, and the right column
        // starts at 160. It is one point taller than the area, so that it meets the horizontal
        // line below.
        if (type % 2 == 0) {
            auto line = imageAt("sep_line_vertical.png",
                                orv::makeRect(frame.origin.x + frame.size.width, y, 1, frame.size.height + 1));
            line->setBackgroundColor(orv::UIColor::colorWithRGB(0xE5E5E5));
            grid->addSubview(line);
            x = line->frame().origin.x + line->frame().size.width;
        } else {
            // Odd types end a row, so the line goes under the full width and y moves on by 60 + 1.
            // The eight areas make four rows, at y 0, 61, 122 and 183.
            auto line = imageAt("sep_line_horizontal.png", orv::makeRect(0, frame.origin.y + frame.size.height, 320, 1));
            line->setBackgroundColor(orv::UIColor::colorWithRGB(0xE5E5E5));
            grid->addSubview(line);
            y = line->frame().origin.y + line->frame().size.height;
            x = 0;
        }
    }
    // The starting height of 240 is replaced by the real one, 4 x 61 = 244, which viewDidLoad uses
    // for the content size.
    orv::Rect frame = grid->frame();
    frame.size.height = y;
    grid->setFrame(frame);
    return grid;
}

// Rebuilds all the hot buttons from the model's current hot list. The argument is ignored: the
// buttons change without animation either way.
void VXRSearchViewController::fillRecmdHotMddsWithAnimation(bool) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<store::MddItem>> items;
    for (const auto& item : mddListModel_->listModelItemForDataId(mddListModel_->dataIdOfHot()))
        if (auto mdd = std::dynamic_pointer_cast<store::MddItem>(item)) items.push_back(mdd);
    // The built-in names are used when the list is empty, and also when it holds nothing that is
    // an MddItem.
    if (items.empty())
        for (const auto& json : defaultHotMddData()) {
            items.push_back(store::BaseItem::withDictionary<store::MddItem>(json));
        }
    // The old buttons leave the view before the list forgets them; otherwise they would stay on
    // screen underneath the new ones.
    for (const auto& button : hotMddViewCollection_) button->removeFromSuperview();
    hotMddViewCollection_.clear();

    std::vector<std::shared_ptr<VXRHotMddButton>> buttons;
    std::vector<orv::Size> sizes;
    // Every button is made first, because its width comes from its name and the placing needs the
    // widths.
    for (const auto& item : items) {
        buttons.push_back(VXRHotMddButton::initWithMddModelItem(item));
        sizes.push_back(buttons.back()->frame().size);
    }
    const auto origins = hotButtonOrigins(sizes, endXOfSigleLine());
    auto self = std::static_pointer_cast<VXRSearchViewController>(shared_from_this());
    // Buttons beyond the third line have no origin. They are never added to the block and go away
    // with the local list.
    for (size_t i = 0; i < origins.size(); ++i) {
        const auto& button = buttons[i];
        button->setFrame(orv::Rect{origins[i], sizes[i]});
        hotMddViewCollection_.push_back(button);
        button->addTarget(self, &VXRSearchViewController::hotBtnClick, orv::UIControlEventTouchUpInside);
        recmdMddContentView_->addSubview(button);
    }
}

// Matches items to areas by id, so their order and number don't matter. An item with id "14383" is
// type 2 and goes to the view tagged 1002; an area with no item keeps what it shows.
void VXRSearchViewController::fillAreaMddInfo(const std::vector<std::shared_ptr<store::MddItem>>& items) {
    ORV_DCHECK_MAIN_THREAD();
    // The counts have arrived, so viewDidDisappear has nothing left to cancel. The call from
    // viewDidLoad comes before any request exists.
    refreshAreaRequset_ = nullptr;
    if (!areaContentView_) return;
    for (const auto& item : items) {
        if (!item) continue;
        const int32_t type = areaTypeOfMddId(item->id());
        if (type < 0) continue;
        auto areaView = std::dynamic_pointer_cast<VXRAreaView>(areaContentView_->viewWithTag(kAreaTagBase + type));
        // A negative count becomes 0, which setMddCount ignores.
        if (areaView) areaView->setMddCount(std::max(0, orv::intValue(item->num_mdd())));
    }
}

void VXRSearchViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewWillAppear(animated);
    // Coming back while a search is still open must keep the navigation bar hidden; otherwise it
    // is shown again.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(searchAdapter_ && searchAdapter_->isActive(), false);
}

// Both requests start here at each appearance and are cancelled in viewDidDisappear, so the two
// methods belong together.
void VXRSearchViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidAppear(animated);
    layOutUnderTheHiddenBarWhileSearching(*this, searchAdapter_ && searchAdapter_->isActive());
    fetchHotMdds();
    fetchAreaMdds();
}

void VXRSearchViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidDisappear(animated);
    // The handles are kept after the cancel; the next appearance replaces them with new ones.
    if (refreshHotMddTask_) refreshHotMddTask_->cancel();
    if (refreshAreaRequset_) refreshAreaRequset_->cancel();
}

// The task is kept for requestFinishedForTask, which recognises the answer by comparing against
// it.
void VXRSearchViewController::fetchHotMdds() {
    ORV_DCHECK_MAIN_THREAD();
    refreshHotMddTask_ = mddListModel_->requestRefresh(mddListModel_->argParamsOfHot());
}

void VXRSearchViewController::fetchAreaMdds() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::string> ids;
    for (const auto& a : kAreas) ids.push_back(a.mddId);
    // The completion holds the screen weakly, so a slow request doesn't keep it alive; if the
    // screen is gone, the answer is dropped.
    std::weak_ptr<VXRSearchViewController> weak = std::static_pointer_cast<VXRSearchViewController>(shared_from_this());
    refreshAreaRequset_ = mddListModel_->requestListByIds(
        ids, [weak](const std::shared_ptr<sdk::KSVJson>&, const std::optional<store::ItemArray>& items,
                    const orv::ErrorPtr& error) {
            auto self = weak.lock();
            // After an error the counts already on screen stay as they are.
            if (!self || error) return;
            std::vector<std::shared_ptr<store::MddItem>> mdds;
            // No item array is treated like an empty one, and items that are not destinations are
            // left out before the counts are filled in.
            for (const auto& item : items.value_or(store::ItemArray{}))
                if (auto mdd = std::dynamic_pointer_cast<store::MddItem>(item)) mdds.push_back(mdd);
            self->fillAreaMddInfo(mdds);
        });
}

void VXRSearchViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task, bool success,
                                                     const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // The test for a null task is needed because refreshHotMddTask_ is null after a success, and
    // two null pointers would compare equal. A failed refresh leaves the present buttons in place.
    if (!success || !task || task != refreshHotMddTask_) return;
    // The new list is read from the model and not from the task, so this relies on the model
    // having stored the result before it tells its observers.
    fillRecmdHotMddsWithAnimation(true);
    refreshHotMddTask_ = nullptr;
}

void VXRSearchViewController::hotBtnClick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto button = std::dynamic_pointer_cast<VXRHotMddButton>(sender);
    // Buttons without an item have no destination to open.
    if (!button || !button->mddItem()) return;
    const auto& item = button->mddItem();
    pushDestinationScreen(*this, triggerAtPoint(std::string("热门目的地"), nullptr), item->id(),
                          item->stringForKey("name").value_or(""));
}

// The area's type leads back to its destination id through kAreas, and its name is read from the
// label on screen.
void VXRSearchViewController::areaMddBtnClick(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto areaView = std::dynamic_pointer_cast<VXRAreaView>(sender);
    if (!areaView) return;
    const std::string name = areaView->nameStr();
    const auto mddId = mddIdForAreaType(areaView->type());
    if (name.empty() || !mddId) return;
    // Sent before the branch below, so a tap is counted whichever screen it opens.
    app::VXRClickHelper::event_click_mdd_portal_at_trigger(triggerAtPoint(name, nullptr), name,
                                                           areaView->type());
    if (areaView->type() == kAntarctica) {
        pushDestinationScreen(*this, triggerAtPoint(std::string("热门目的地"), nullptr), *mddId, name);
        return;
    }
    auto list = std::make_shared<VXRSubMddListViewController>()->initWithMddId(*mddId, name);
    // The list is pushed only when there is a navigation context; without one the tap ends here.
    if (auto nav = navigationContext()) nav->pushViewControllerWithTrigger(triggerAtPoint(name, nullptr), list, true);
}

// Stricter than a hot button tap: a result lacking either an id or a name opens nothing.
void VXRSearchViewController::searchDisplayControllerDidSelectedMddItem(VXRSearchDisplayAdapter&,
                                                                        const std::shared_ptr<store::MddItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    const auto name = item->stringForKey("name");
    const std::string id = item->id();
    if (!name || name->empty() || id.empty()) return;
    pushDestinationScreen(*this, triggerAtPoint(std::string("搜索"), nullptr), id, *name);
}

// The whole note item is handed on, with the same "搜索" trigger as a picked destination.
void VXRSearchViewController::searchDisplayControllerDidSelectedNoteItem(
    VXRSearchDisplayAdapter&, const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    pushTravelNoteScreen(*this, triggerAtPoint(std::string("搜索"), nullptr), item);
}

}  // namespace orv::destinations
