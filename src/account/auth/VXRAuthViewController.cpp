/*
 * Lists the connected sharing services that have an app secret, with a switch each to authorise or
 * cancel them. init fills rows_, whose order is the order of the table, and requests profiles for
 * services already authorised; reloadShareType stores an answer in its row and redraws it. A
 * switch carries its row number in its tag, from which authSwitchChangeHandler finds the service,
 * then cancels it or requests its profile and records the outcome as a usage event. Whether a
 * service is bound is not stored in the row but asked of the share object when needed.
 */
#include "account/auth/VXRAuthViewController.h"

#include "platform/foundation/JsonValue.h"

#include "account/share/KSVShare.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "sdk/click/KSVClick.h"
#include "sdk/service/IKSVShare.h"
#include "views/UIViewAdditions.h"
#include "views/VXRTitleView.h"

namespace orv::account {

namespace {

// Serves as the title and as the page name in the usage log, so changing it changes both.
constexpr const char* kPageName = "分享管理";
// Added to the row number when a cell is filled and subtracted again in the switch handler: row 3
// has tag 103.
constexpr int32_t kSwitchTagBase = 100;

KSVShare& share() { return *KSVShare::sharedInstance(); }

// An empty error counts as none, so the tip never ends in a bare colon.
std::string authFailureTip(const std::optional<std::string>& error) {
    return error && !error->empty() ? "授权失败：" + *error : std::string("授权失败");
}

}  // namespace

// ---- VXRShareCell -------------------------------------------------------------------------------

VXRShareCell::VXRShareCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // The row itself gives no highlight when tapped; the switch is the control that acts.
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    switch_ = std::make_shared<orv::UISwitch>();
    switch_->setOnTintColor(orv::UIColor::colorWithIntRed(251, 160, 37, 1));
    switch_->sizeToFit();
    setAccessoryView(switch_);
}

void VXRShareCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // The base layout has to run first, as the frames it sets are adjusted below and would
    // otherwise replace these.
    orv::UITableViewCell::layoutSubviews();
    textLabel()->setBackgroundColor(orv::UIColor::clearColor());
    // Centres the 35 point icon vertically and uses the same margin on its left and right. With a
    // content height of 50, m is 7.5, and the text starts at 7.5 + 35 + 7.5 = 50.
    const double m = (contentView()->bounds().size.height - 35) / 2;
    imageView()->setFrame(orv::makeRect(m, m, 35, 35));
    orv::Rect text = textLabel()->frame();
    text.origin.x = m + 35 + m;
    textLabel()->setFrame(text);
}

// ---- VXRAuthViewController ----------------------------------------------------------------------

std::shared_ptr<VXRAuthViewController> VXRAuthViewController::self() {
    // Works only once a shared_ptr owns the screen, so it cannot be used in a constructor.
    return std::static_pointer_cast<VXRAuthViewController>(shared_from_this());
}

std::string VXRAuthViewController::shareTypeName(int32_t type) { return orv::ShareKit::displayName(type); }

// Second step after construction, since self() needs an owner. Call it once and before the table
// is shown: rows are appended to rows_, so another call would list the services twice.
std::shared_ptr<VXRAuthViewController> VXRAuthViewController::init() {
    ORV_DCHECK_MAIN_THREAD();
    for (int32_t type : share().getConnectedShareTypeArray())
        if (share().hasAppSecretWithType(type)) rows_.push_back(Row{type, nullptr});
    // An answer may come after the screen has gone; the weak pointer neither keeps the screen
    // alive nor lets the callback touch a dead one.
    std::weak_ptr<VXRAuthViewController> weak = self();
    for (const auto& row : rows_) {
        // Switching a service on uses this same request to authorise it, so here it is made only
        // for services already bound.
        if (!share().hasAuthorizedWithType(row.type) || row.userinfo) continue;
        getUserInfoWithShareDict(row, [weak](int32_t type, const UserInfo& info, int32_t,
                                             const std::optional<std::string>&) {
            if (auto me = weak.lock()) me->reloadShareType(type, info);
        });
    }
    return self();
}

void VXRAuthViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    auto me = self();
    tableView_ = std::make_shared<orv::UITableView>(view()->bounds(), orv::UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setRowHeight(50);
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    tableView_->setSeparatorInset(orv::EdgeInsets{});
    tableView_->setBackgroundColor(orv::UIColor::colorWithIntRed(239, 239, 244, 1));
    tableView_->setTableFooterView(std::make_shared<orv::UIView>());
    tableView_->setDataSource(me);
    tableView_->setDelegate(me);
    view()->addSubview(tableView_);
    setTitle(kPageName);
    // The title shows in a plain label of 16 points in #606060, in place of the base screen's
    // title view; a title view of another kind that a screen put there stays.
    const auto& item = navigationItem();
    std::shared_ptr<orv::UIView> existing = item->titleView();
    auto label = std::dynamic_pointer_cast<orv::UILabel>(existing);
    // A label already there is reused, and a missing title view or a VXRTitleView is replaced by a
    // new label. Any other kind ends the method here, so a step that must run in all cases belongs
    // above this line.
    if (!label && existing && !existing->isKindOfClass(orv::views::VXRTitleView::staticClassName())) return;
    if (!label) label = std::make_shared<orv::UILabel>();
    label->setFont(orv::UIFont::systemFontOfSize(16));
    label->setTextColor(orv::UIColor::colorWithRGB(0x606060));
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setText(title());
    // Measured after the font and the text are set, because the size depends on both.
    label->sizeToFit();
    item->setTitleView(label);
}

void VXRAuthViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillAppear(animated);
    // Paired with endLogPageView in viewWillDisappear, which has to pass the same name.
    sdk::KSVClick::beginLogPageView(kPageName);
}

void VXRAuthViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillDisappear(animated);
    sdk::KSVClick::endLogPageView(kPageName);
}

// Stores the profile in the rows of this type and redraws just those; a type that is not listed
// changes nothing.
void VXRAuthViewController::reloadShareType(int32_t type, const UserInfo& userInfo) {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<orv::NSIndexPath> paths;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].type != type) continue;
        rows_[i].userinfo = userInfo;
        paths.push_back(orv::NSIndexPath{0, static_cast<int64_t>(i)});
    }
    // An answer that arrives before viewDidLoad finds no table. The profile is kept in the row all
    // the same and is used when the cells are first built.
    if (tableView_ && !paths.empty()) tableView_->reloadRowsAtIndexPaths(paths, orv::UITableViewRowAnimation::Automatic);
}

// Only the row's type is used. The wrapper accepts an empty completion and holds no reference to
// the screen, so callers have to guard their own captures, as both do with weak pointers.
void VXRAuthViewController::getUserInfoWithShareDict(const Row& row, ProfileCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    share().getUserInfoWithType(row.type, [completion](int32_t type, const UserInfo& info, int32_t state,
                                                       const std::optional<std::string>& error) {
        if (completion) completion(type, info, state, error);
    });
}

// Status "1" stands for authorised, "0" for not authorised and "-1" for cancelled by the user.
// Status and type go in the first set of values; uid, name and error go separately in the second,
// with missing ones as empty text.
void VXRAuthViewController::eventAuthTypeValue(int32_t type, const std::string& status,
                                               const std::optional<std::string>& uid,
                                               const std::optional<std::string>& uname,
                                               const std::optional<std::string>& error) {
    const std::string typeText = std::to_string(type);
    const orv::Json priv{{"uid", uid.value_or("")}, {"uname", uname.value_or("")}, {"error", error.value_or("")}};
    sdk::KSVClick::event(
        "ksvsdk_auth", [status, typeText] { return orv::Json{{"status", status}, {"type", typeText}}; },
        [priv] { return priv; });
}

void VXRAuthViewController::authSwitchChangeHandler(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto authSwitch = std::dynamic_pointer_cast<orv::UISwitch>(sender);
    if (!authSwitch) return;
    const int64_t index = static_cast<int64_t>(authSwitch->tag()) - kSwitchTagBase;
    // Tags outside 100 to 100 + rows - 1 belong to no row and are ignored.
    if (index < 0 || index >= static_cast<int64_t>(rows_.size())) return;
    // A copy, so later changes to rows_ do not reach the values used here.
    const Row row = rows_[static_cast<size_t>(index)];
    // The switch has already moved when this runs, so its state is what the user wants: off means
    // cancel.
    if (!authSwitch->isOn()) {
        eventAuthTypeValue(row.type, "-1", std::string(), std::string(), std::nullopt);
        share().cancelAuthWithType(row.type);
        // Rebuilding the cells asks for the binding again, which brings the service's name back in
        // place of the nickname.
        tableView_->reloadData();
        return;
    }
    std::weak_ptr<VXRAuthViewController> weak = self();
    std::weak_ptr<orv::UISwitch> weakSwitch = authSwitch;
    getUserInfoWithShareDict(row, [weak, weakSwitch](int32_t type, const UserInfo& info, int32_t state,
                                                     const std::optional<std::string>& error) {
        auto me = weak.lock();
        if (!me) return;
        // The binding decides, not the request's state: a service that is authorised but gave no
        // profile still counts as "1", with the error attached, and its switch stays on.
        if (share().hasAuthorizedWithType(type)) {
            if (state == sdk::kKSVShareStateSuccess && info) {
                eventAuthTypeValue(type, "1", info->uid(), info->nickname(), std::nullopt);
                me->reloadShareType(type, info);
            } else {
                eventAuthTypeValue(type, "1", std::nullopt, std::nullopt, error);
            }
        } else {
            // The tap had turned the switch on, so it is put back, unless it no longer exists.
            if (auto s = weakSwitch.lock()) s->setOn(false, true);
            eventAuthTypeValue(type, "0", std::nullopt, std::nullopt, error);
            // The switch does not turn back without a word: the reason, as the share sheet
            // says it for the same service.
            views::showTip(*me->view(), authFailureTip(error));
        }
    });
}

int64_t VXRAuthViewController::tableViewNumberOfRowsInSection(orv::UITableView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(rows_.size());
}

std::shared_ptr<orv::UITableViewCell> VXRAuthViewController::tableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRShareCell>(table.dequeueReusableCellWithIdentifier("targetCell"));
    if (!cell) {
        cell = std::make_shared<VXRShareCell>("targetCell");
        // Registered only when a cell is created; doing it for reused cells too would add the
        // target again on each reuse.
        cell->authSwitch()->addTarget(self(), &VXRAuthViewController::authSwitchChangeHandler,
                                      orv::UIControlEventValueChanged);
    }
    // at() throws for a row outside rows_ instead of reading past the end.
    const Row& row = rows_.at(static_cast<size_t>(indexPath.row));
    const bool bound = share().hasAuthorizedWithType(row.type);
    cell->imageView()->setImage(orv::UIImage::imageNamed("share_icon_" + std::to_string(row.type)));
    cell->authSwitch()->setOn(bound);
    // Written on each use, because a reused cell may have carried another row's tag.
    cell->authSwitch()->setTag(static_cast<int32_t>(indexPath.row) + kSwitchTagBase);
    cell->authSwitch()->setAccessibilityLabel(shareTypeName(row.type) + "开关");
    std::string text = shareTypeName(row.type);
    if (bound) {
        const std::string nick = row.userinfo ? row.userinfo->nickname() : "";
        // A bound service shows the nickname, or "已授权" while no profile or only an empty nickname
        // is known; an unbound one shows its own name.
        text = nick.empty() ? "已授权" : nick;
    }
    cell->textLabel()->setText(text);
    return cell;
}

}  // namespace orv::account
