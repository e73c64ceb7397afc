#pragma once
// The daily travel notes ("每日游记"): the note of the day (the first note of the recommended
// list) fills the screen between the navigation bar and a 51-point bar "更多游记" at the bottom,
// the top of a panel that a pull up (by velocity at release) or a tap on the bar brings over the
// whole screen with the full recommended list (rows of 179 points). The note of the day and
// the rows open the travel-note page; the share button shares the note of the day. The panel's
// state is read back from its position and applied again at each appearance; the list's offset
// is kept between appearances.
//
// The date tiles (DateViewSmall on the rows, DateViewBig on the note of the day) show year,
// month as "%@月" with the Chinese numeral, and day; dates read "yyyy.MM.dd", or "某一天" on a
// row without one.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/VXRBaseViewController.h"
#include "discovery/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/ui/UITableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIButton; class UIGestureRecognizer; class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class TravelNoteItem; }

namespace orv::discovery {

class DateViewSmall : public orv::UIView {
    ORV_CLASS(DateViewSmall, orv::UIView)
public:
    DateViewSmall() : DateViewSmall(orv::Rect{}) {}
    explicit DateViewSmall(const orv::Rect& frame);
    static std::shared_ptr<DateViewSmall> createNewView();
    // Nothing empties the three labels.
    void setDate(std::optional<orv::Date> date);
    const std::shared_ptr<orv::UILabel>& labelYear() const { return year_; }
    const std::shared_ptr<orv::UILabel>& labelMonth() const { return month_; }
    const std::shared_ptr<orv::UILabel>& labelDay() const { return day_; }

protected:
    // Sizes and fonts of the tile (the big tile is larger).
    void layOut(double width, double yearSize, double daySize);

private:
    std::shared_ptr<orv::UILabel> year_, month_, day_;
};

class DateViewBig : public DateViewSmall {
    ORV_CLASS(DateViewBig, DateViewSmall)
public:
    DateViewBig() : DateViewBig(orv::Rect{}) {}
    explicit DateViewBig(const orv::Rect& frame);
    static std::shared_ptr<DateViewBig> createNewView();
};

class TravelNoteDailyView : public orv::UIView {
    ORV_CLASS(TravelNoteDailyView, orv::UIView)
public:
    TravelNoteDailyView() : TravelNoteDailyView(orv::Rect{}) {}
    explicit TravelNoteDailyView(const orv::Rect& frame);
    static std::shared_ptr<TravelNoteDailyView> createNewView();
    void setItem(std::shared_ptr<store::TravelNoteItem> item);
    const std::shared_ptr<store::TravelNoteItem>& item() const { return item_; }
    const std::shared_ptr<orv::UILabel>& labelMdd() const { return mdd_; }
    const std::shared_ptr<orv::UILabel>& labelPMdd() const { return pmdd_; }
    const std::shared_ptr<orv::UILabel>& labelTitle() const { return title_; }
    const std::shared_ptr<orv::UILabel>& labelAuthor() const { return author_; }
    const std::shared_ptr<orv::UILabel>& labelDate() const { return date_; }
    const std::shared_ptr<orv::UIImageView>& imgvIconClock() const { return clock_; }
    const std::shared_ptr<orv::UIImageView>& imgvBig() const { return big_; }
    const std::shared_ptr<DateViewBig>& usingDateView() const { return usingDate_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<orv::UILabel> mdd_, pmdd_, title_, author_, date_;
    std::shared_ptr<orv::UIImageView> clock_, big_, shade_;
    std::shared_ptr<DateViewBig> usingDate_;
    std::shared_ptr<store::TravelNoteItem> item_;
};

class DailyTravelNoteCell : public orv::UITableViewCell {
    ORV_CLASS(DailyTravelNoteCell, orv::UITableViewCell)
public:
    static constexpr double kHeight = 179;
    DailyTravelNoteCell() : DailyTravelNoteCell("DailyTravelNoteCell") {}
    explicit DailyTravelNoteCell(std::string reuseIdentifier);
    static std::shared_ptr<DailyTravelNoteCell> createNewView();
    void setItem(std::shared_ptr<store::TravelNoteItem> item);
    const std::shared_ptr<store::TravelNoteItem>& item() const { return item_; }
    const std::shared_ptr<orv::UILabel>& labelTitle() const { return title_; }
    const std::shared_ptr<orv::UILabel>& labelBy() const { return by_; }
    const std::shared_ptr<orv::UILabel>& labelAuthor() const { return author_; }
    const std::shared_ptr<orv::UILabel>& labelDate() const { return date_; }
    const std::shared_ptr<orv::UIImageView>& imgvDescBg() const { return descBg_; }
    const std::shared_ptr<DateViewSmall>& usingDateView() const { return usingDate_; }

private:
    // The texts are white over a loaded banner (on its dark backdrop) and dark grey over the
    // pale placeholder, which has no backdrop.
    void setTextsOverBanner(bool overBanner);

    std::shared_ptr<orv::UIImageView> banner_, authorIcon_, descBg_, clock_;
    std::shared_ptr<orv::UILabel> title_, by_, author_, date_;
    std::shared_ptr<DateViewSmall> usingDate_;
    std::shared_ptr<store::TravelNoteItem> item_;
};

class VXRDailyTravelNoteTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRDailyTravelNoteTableAdapter, views::VXRModel2TableViewAdapter)
public:
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return DailyTravelNoteCell::kHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
};

class VXRTravelNoteDailyController : public app::VXRBaseViewController,
                                     public views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRTravelNoteDailyController, app::VXRBaseViewController)
public:
    static constexpr double kBarHeight = 51;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadData();

    void buttonShareClicked();
    void buttonFirstTravelNoteClicked();
    void buttonMoreClicked();
    bool isExpand() const;
    void expandBottomView(bool expand);
    void handleGesture(orv::UIGestureRecognizer& recognizer);

    void adapterDidFinishRequest(views::VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                 const orv::ErrorPtr& error) override;
    std::optional<orv::EdgeInsets> adapterZprRefreshTableHeaderContentInset(
        views::VXRModel2TableViewAdapter& adapter, views::ZPRRefreshTableHeaderView& header) override {
        return orv::EdgeInsets{};
    }

    std::shared_ptr<TravelNoteDailyView> dailyView() const { return dailyView_.lock(); }
    // The button over the note of the day (it opens the note).
    std::shared_ptr<orv::UIButton> firstNoteButton() const { return firstNoteButton_.lock(); }
    const std::shared_ptr<VXRDailyTravelNoteTableAdapter>& tableAdapter() const { return tableAdapter_; }
    std::shared_ptr<orv::UITableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<orv::UIView> bottomView() const { return bottomView_.lock(); }
    std::shared_ptr<orv::UILabel> bottomLabelMore() const { return labelMore_.lock(); }
    std::shared_ptr<orv::UIImageView> bottomImgvArrow() const { return arrow_.lock(); }
    std::shared_ptr<orv::UIImageView> bottomImgvShadow() const { return shadow_.lock(); }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    void createBottomView();
    static double screenHeight();
    // Without a note of the day a failed refresh would leave a blank card: it is said there,
    // and a tap there asks again.
    void showDailyFailure(const orv::ErrorPtr& error);

    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    orv::Point pointBegan_{};
    orv::Point pointOrigin_{};
    std::weak_ptr<TravelNoteDailyView> dailyView_;
    std::weak_ptr<orv::UIButton> firstNoteButton_;
    std::shared_ptr<VXRDailyTravelNoteTableAdapter> tableAdapter_;
    std::weak_ptr<orv::UITableView> tableView_;
    std::weak_ptr<orv::UIView> bottomView_;
    std::weak_ptr<orv::UIImageView> shadow_;
    std::weak_ptr<orv::UILabel> labelMore_;
    std::weak_ptr<orv::UIImageView> arrow_;
};

}  // namespace orv::discovery
