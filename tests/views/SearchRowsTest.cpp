// The travel-note row, its end row, the search destination row and the floating section
// header.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "ViewsTestSupport.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/StoreRegistration.h"
#include "store/items/MddItem.h"
#include "store/items/TravelNoteItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRSearchMddCell.h"

namespace {

using namespace orv::views;
using orv::store::BaseItem;

// The items read their fields through the store's registered field tables.
class SearchRows : public viewstest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        orv::store::orv_store_registerAll();
    }
};

// A test writes only the keys it cares about; the second note below has neither counts nor the
// badge key, which the row must accept.
std::shared_ptr<orv::store::TravelNoteItem> note(orv::Json json) {
    return BaseItem::withDictionary<orv::store::TravelNoteItem>(json);
}

TEST_F(SearchRows, ANoteRowShowsItsCountsAndItsBadgeOnlyForDistinguishedNotes) {
    VXRMDDNotesCell row;
    // The cover ends at 118, and 12 more gives the text column at 130. The title's 178 points end
    // at 308, 12 short of the right edge; the head starts under the title at 52 and ends level
    // with the cover at 82.
    EXPECT_EQ(row.coverView()->frame(), orv::makeRect(12, 12, 106, 70));
    EXPECT_EQ(row.userHeadView()->frame(), orv::makeRect(130, 52, 30, 30));
    EXPECT_EQ(row.titleView()->frame(), orv::makeRect(130, 12, 178, 40));
    row.setItem(note({{"id", "1"}, {"title", "雪后"}, {"num_comment", "12"}, {"num_visit", "3400"}, {"treasure", 1}}));
    // Despite the view's name, the number shown here is the note's num_comment; num_visit goes to
    // the view checked next.
    EXPECT_EQ(row.picCountView()->text(), "12");
    EXPECT_EQ(row.lookCountView()->text(), "3400");
    EXPECT_EQ(row.titleView()->text(), "雪后");
    // Fatal on failure, because the next line dereferences the flag.
    ASSERT_TRUE(row.treasureFlag());
    EXPECT_EQ(row.treasureFlag()->superview().get(), row.coverView().get());
    // Reused for a note without the badge: none.
    row.prepareForReuse();
    row.setItem(note({{"id", "2"}, {"title", "长城"}}));
    EXPECT_FALSE(row.treasureFlag());
    // The badge is a child of the cover, so an empty cover proves the old one left the view tree
    // and was not merely forgotten by the row.
    EXPECT_TRUE(row.coverView()->subviews().empty());

    row.setHighlighted(true, false);
    // The highlight is switched by alpha alone, and without animation, so the new value can be
    // read at once.
    EXPECT_EQ(row.highLightView()->alpha(), 1);
    EXPECT_EQ(row.highLightView()->backgroundColor(), orv::UIColor::clearColor());
    EXPECT_EQ(row.highLightView()->frame(), row.bounds());
    row.setHighlighted(false, false);
    EXPECT_EQ(row.highLightView()->alpha(), 0);

    // The separator lies on the row itself, along its bottom: the grey under the picture.
    std::shared_ptr<orv::UIImageView> separator;
    // The row offers no accessor for the separator, so it is picked out by type and by its top at
    // 95.
    for (const auto& view : row.subviews())
        if (auto image = std::dynamic_pointer_cast<orv::UIImageView>(view); image && image->frame().origin.y == 95)
            separator = image;
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator->frame(), orv::makeRect(0, 95, 320, 1));
    EXPECT_EQ(separator->image(), orv::UIImage::imageNamed("line_bg2"));
    // Two null images would also compare equal above; this check rules that out.
    EXPECT_TRUE(separator->image());
    EXPECT_EQ(separator->backgroundColor(), orv::UIColor::colorWithIntRed(230, 230, 230, 1));
}

TEST_F(SearchRows, TheEndRowSaysWhatStateTheListIsInAndKeepsItsTextInTheUncoveredPart) {
    auto window = viewstest::makeWindow();
    auto end = std::make_shared<VXRMDDHomeNoteLastCell>();
    window->addSubview(end);
    end->setState(3);
    EXPECT_EQ(end->overTextlabel()->text(), "所有游记已加载");
    EXPECT_EQ(end->overTextlabel()->alpha(), 1);
    end->setState(2);
    EXPECT_EQ(end->overTextlabel()->text(), "获取失败 点击重试");
    end->setState(1);
    // While loading, the text is made transparent and the spinner takes its place, so states 2 and
    // 3 have to bring the text back.
    EXPECT_EQ(end->overTextlabel()->alpha(), 0);
    EXPECT_EQ(end->indicatorView()->alpha(), 1);
    EXPECT_TRUE(end->indicatorView()->isAnimating());

    // In a table whose visible area ends 100 (then 40) points below the row's top.
    struct OneRow : orv::UITableViewDataSource, orv::UITableViewDelegate {
        std::shared_ptr<VXRMDDHomeNoteLastCell> cell;
        int64_t tableViewNumberOfRowsInSection(orv::UITableView&, int64_t) override { return 1; }
        // Hands the table the very cell the test holds, so that calls on it act on the row on
        // screen. Sharing one cell works only because there is a single row.
        std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
            return cell;
        }
        double tableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override { return 30; }
    };
    auto source = std::make_shared<OneRow>();
    source->cell = end;
    auto table = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 100), orv::UITableViewStyle::Plain);
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    table->layoutIfNeeded();
    // State 1 left the text hidden; the finished state shows it again before its place is
    // measured.
    end->setState(3);
    end->updateOffsetWithTable(*table);
    // The centre is half of the 100 visible points.
    EXPECT_EQ(end->overTextlabel()->center().y, 50);
    table->setFrame(orv::makeRect(0, 0, 320, 40));
    // The offset is worked out from the table's geometry, so the table is laid out again after the
    // resize and before the row is told to update.
    table->layoutIfNeeded();
    end->updateOffsetWithTable(*table);
    // Half of 40 would be 20, but the centre goes no higher than 30 here.
    EXPECT_EQ(end->overTextlabel()->center().y, 30);
}

TEST_F(SearchRows, ADestinationRowPutsItsParentSevenPointsAfterItsNameOnTheSameLine) {
    auto mdd = [](orv::Json json) { return BaseItem::withDictionary<orv::store::MddItem>(json); };
    VXRSearchMddCell row;
    const auto font = row.mddNameLabel()->font();

    row.setMddItem(mdd({{"id", "1"}, {"name", "成都"}, {"p_mddname", "四川"}}));
    // Measured with the label's own font, not written as a number, so the expectation follows the
    // font in use.
    const double nameWidth = orv::TextLayout::sizeWithFont("成都", font).width;
    EXPECT_EQ(row.mddNameLabel()->frame().origin, (orv::Point{38, 17}));
    EXPECT_EQ(row.parentMddLabel()->text(), "四川");
    // The position is cut to whole points: a name 34.5 wide would give 79.5 and so 79.
    EXPECT_EQ(row.parentMddLabel()->frame().origin, (orv::Point{std::trunc(38 + nameWidth + 7), 19}));

    // Sixty wide letters leave no room for the parent, which is dropped, not squeezed in or
    // overlapped.
    row.setMddItem(mdd({{"id", "2"}, {"name", std::string(60, 'W')}, {"p_mddname", "四川"}}));
    EXPECT_EQ(row.parentMddLabel()->text(), "");

    // With no name the seven-point gap goes too: the parent starts at 38, not 45. The row is
    // filled again without a reuse call, so the long name and the emptied parent must both be
    // overwritten.
    row.setMddItem(mdd({{"id", "3"}, {"p_mddname", "四川"}}));
    EXPECT_EQ(row.mddNameLabel()->text(), "");
    EXPECT_EQ(row.parentMddLabel()->frame().origin.x, 38);
}

TEST_F(SearchRows, ASectionHeaderTabEndsEightPointsAfterItsTitle) {
    auto header = VXRFloatSectioinHeaderView::initWithIcon("icon_search_mdd.png", "目的地");
    EXPECT_EQ(header->frame(), orv::makeRect(0, 0, 320, 40));
    // The title's width depends on the font, so the tab's end is derived from the real frame.
    const orv::Rect title = header->sectionTextLabel()->frame();
    EXPECT_EQ(title.origin, (orv::Point{36, 24}));
    // Cut to whole points: a title 48.6 wide ends the tab at 92, from 36 + 48.6 + 8 = 92.6.
    const double tabEnd = std::trunc(title.origin.x + title.size.width + 8);
    EXPECT_EQ(header->textLabelBgImageView()->frame(), orv::makeRect(0, 0, tabEnd, 40));
    // The separator starts exactly where the tab ends and takes the rest of the 320, so the two
    // images meet without gap or overlap. Both must use the same truncated value.
    EXPECT_EQ(header->sectionSepImageView()->frame(), orv::makeRect(tabEnd, 0, 320 - tabEnd, 40));
}

}  // namespace
