/*
 * Checks a table view's geometry, cell reuse, sticky headers, selection, incremental updates and
 * scrolling against worked-out numbers. One object serves as both data source and delegate, and
 * the fixture connects it to a plain 320 x 480 table. A test changes that object's public fields,
 * tells the table through a reload or an update call, then compares frames, texts and logged
 * calls. The order matters: the data has to hold its new state before the table is told, because
 * the table checks the announced changes against it. Cells and header views come into being as the
 * table is laid out or scrolled, while several tests query rects without a layout.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ui/UITableView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

namespace {

// A data source and delegate over per-section row counts, with optional row heights and
// section titles; counts the cells it had to make and records the delegate calls.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // One entry per section, read without a range check, so a section number from the table must
    // be below the size of this vector.
    std::vector<int64_t> counts{1000};
    std::map<NSIndexPath, double> heights;  // rows not listed use the table's rowHeight
    std::map<int64_t, std::string> headerTitles, footerTitles;
    std::vector<std::string> log;
    // Stands in for the tapped row when set. A refusal is tested first, so with both set nothing
    // gets selected.
    std::optional<NSIndexPath> redirectSelection;
    bool refuseSelection = false;
    // Counts new cells, while asked counts requests, including those answered with null. The gap
    // between the two shows how much the pool is used.
    int made = 0;
    int asked = 0;
    bool returnNull = false;

    int64_t numberOfSectionsInTableView(UITableView&) override { return static_cast<int64_t>(counts.size()); }
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t s) override { return counts[s]; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        ++asked;
        if (returnNull) return nullptr;
        // The identifier has to equal the one given to the constructor below, or the pool would
        // find no match and each request would make another cell.
        auto cell = t.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            ++made;
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Row");
        }
        // Set on new and reused cells alike, since a reused one still carries the text of its
        // former row. Section 2, row 1 reads "2.1", which lets a test tell from the text which row
        // a cell was filled for.
        cell->textLabel()->setText(std::to_string(p.section) + "." + std::to_string(p.row));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int64_t s) override {
        auto it = headerTitles.find(s);
        return it == headerTitles.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UITableView&, int64_t s) override {
        auto it = footerTitles.find(s);
        return it == footerTitles.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    double tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        auto it = heights.find(p);
        // A negative height tells the table to fall back on its own row height. Zero would not do
        // as the marker, being a possible height.
        return it == heights.end() ? -1 : it->second;
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        // Logged before the refusal is looked at, so a refused tap still leaves its willSelect
        // entry.
        log.push_back("willSelect " + text(p));
        if (refuseSelection) return std::nullopt;
        return redirectSelection ? redirectSelection : p;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("didSelect " + text(p));
    }
    std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("willDeselect " + text(p));
        return p;
    }
    void tableViewDidDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("didDeselect " + text(p));
    }
    static std::string text(const NSIndexPath& p) { return std::to_string(p.section) + "." + std::to_string(p.row); }
};

// With the default row height of 44, the 480-point table shows ten full rows and part of an
// eleventh, and many of the numbers below follow from that.
struct TableFixture : UiTest {
    std::shared_ptr<UITableView> table =
        std::make_shared<UITableView>(makeRect(0, 0, 320, 480), UITableViewStyle::Plain);
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    void SetUp() override {
        UiTest::SetUp();
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    std::vector<std::string> visibleTexts() {
        std::vector<std::string> out;
        for (const auto& cell : table->visibleCells()) out.push_back(cell->textLabel()->text());
        return out;
    }
    // Counts the cells still attached to the table, whatever it reports as visible. A cell that
    // scrolled out but stayed in the view tree would make this larger than visibleCells().
    size_t cellSubviews() {
        size_t n = 0;
        for (const auto& v : table->subviews()) n += v->isKindOfClass("UITableViewCell") ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(TableFixture, AThousandRowsMakeOnlyTheVisibleCellsAndReuseThem) {
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentSize(), (Size{320, 44000}));
    // 480 points of 44-point rows: rows 0 to 10 (the 11th is cut by the bottom edge).
    EXPECT_EQ(rows->made, 11);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), NSIndexPath::indexPathForRow(10, 0));
    EXPECT_EQ(cellSubviews(), 11u);

    // Scroll through the whole height a screen at a time, in drags of 100 points.
    std::set<const UITableViewCell*> distinct;
    // The steps are shorter than the table is high, so no row is skipped. The last one is at
    // 43500, short of the end at 43520, which is why the end is set separately after the loop.
    for (double y = 0; y <= 44000 - 480; y += 100) {
        // No layout call follows, so the table must have its cells in place by the time they are
        // read.
        table->setContentOffset(Point{0, y});
        auto cells = table->visibleCells();
        for (const auto& c : cells) {
            distinct.insert(c.get());
            auto path = table->indexPathForCell(c.get());
            ASSERT_TRUE(path);
            EXPECT_EQ(c->frame(), table->rectForRowAtIndexPath(*path));
            EXPECT_EQ(c->textLabel()->text(), "0." + std::to_string(path->row));
        }
        // A window not aligned to the rows can touch twelve: at offset 100 it covers 100..580,
        // from row 2 (88..132) to row 13 (572..616).
        ASSERT_LE(cells.size(), 12u);
        ASSERT_EQ(cellSubviews(), cells.size());
    }
    table->setContentOffset(Point{0, 44000 - 480});
    EXPECT_EQ(visibleTexts().back(), "0.999");
    // 43520 / 44 is just over 989, so rows 989 to 999 are in view.
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 11u);
    // Every row was shown once per appearance, with a dozen cells in all.
    EXPECT_LE(rows->made, 12);
    // Equal numbers mean that each cell made was seen on screen, with none made and then left
    // unused.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(rows->made));
    EXPECT_GE(rows->asked, 1000);
    // A row out of view gives null; asking for its cell does not make one.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), nullptr);
    EXPECT_NE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(999, 0)), nullptr);
}

TEST_F(TableFixture, DragTheTableOnTheRunLoop) {
    table->layoutIfNeeded();
    // By the projection used in the scroll view tests, the release aims at 300 + 2 x 499 = 1298,
    // inside row 29. The checks need just a rest beyond the drag itself and a first visible row
    // that matches the offset.
    table->drag(Point{0, -300}, Point{0, 2});
    advance(3);
    const double y = table->contentOffset().y;
    EXPECT_GT(y, 300);
    auto first = table->indexPathForRowAtPoint(Point{10, y});
    ASSERT_TRUE(first);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), *first);
}

// A list scrolled far down and reloaded shorter (a screen that asks for its first page again
// when it shows) shows the end of what it now holds, not the empty space past it.
TEST_F(TableFixture, AReloadShorterThanTheShownPartShowsTheListsEnd) {
    table->layoutIfNeeded();
    table->setContentOffset(Point{0, 30000});
    rows->counts = {20};
    table->reloadData();
    table->layoutIfNeeded();
    // The twenty rows are 880 points high, so the old offset of 30000 is pulled back to 400.
    EXPECT_EQ(table->contentOffset().y, 20 * 44 - 480);
    ASSERT_FALSE(visibleTexts().empty());
    EXPECT_EQ(visibleTexts().back(), "0.19");

    // Shorter than the table itself: the list from its first row.
    rows->counts = {3};
    table->reloadData();
    table->layoutIfNeeded();
    // Here 132 - 480 would be negative, so the lower limit of 0 decides, not the end of the list.
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"0.0", "0.1", "0.2"}));
}

TEST_F(TableFixture, SectionsHeightsAndGeometry) {
    rows->counts = {3, 0, 2};
    rows->heights[NSIndexPath::indexPathForRow(1, 0)] = 100;
    rows->headerTitles[0] = "热门";
    rows->headerTitles[2] = "全部";
    rows->footerTitles[2] = "共 5 条";
    table->setRowHeight(50);
    auto header = std::make_shared<UIView>(makeRect(0, 0, 320, 80));
    table->setTableHeaderView(header);
    // The rects below are read with no layout in between, so they have to follow from the data and
    // heights alone.
    table->reloadData();
    // Header view 80; section 0: header 22, rows 50 + 100 + 50; section 1: nothing; section 2:
    // header 22, rows 50 + 50, footer 22.
    EXPECT_EQ(table->rectForSection(0), makeRect(0, 80, 320, 222));
    // 80 for the header view, 22 for the section header and 50 for row 0 put the top at 152.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)), makeRect(0, 152, 320, 100));
    // With no rows and no titles the section takes no height, yet it still has a position, the end
    // of section 0.
    EXPECT_EQ(table->rectForSection(1), makeRect(0, 302, 320, 0));
    EXPECT_EQ(table->rectForHeaderInSection(2), makeRect(0, 302, 320, 22));
    EXPECT_EQ(table->rectForFooterInSection(2), makeRect(0, 424, 320, 22));
    EXPECT_EQ(table->contentSize().height, 446);
    // A row owns its top edge but not its bottom one: 151.9 is still row 0, while 152 is already
    // row 1. Headers, footers and points past the content belong to no row.
    struct Case {
        double y;
        std::optional<NSIndexPath> row;
    } cases[] = {
        {0, std::nullopt},                                // the table header view
        {90, std::nullopt},                               // section 0's header
        {102, NSIndexPath::indexPathForRow(0, 0)},
        {151.9, NSIndexPath::indexPathForRow(0, 0)},
        {152, NSIndexPath::indexPathForRow(1, 0)},
        {301, NSIndexPath::indexPathForRow(2, 0)},
        {330, NSIndexPath::indexPathForRow(0, 2)},
        {423, NSIndexPath::indexPathForRow(1, 2)},
        {430, std::nullopt},                              // section 2's footer
        {5000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(table->indexPathForRowAtPoint(Point{100, c.y}), c.row);
    }
    // The rect spans 250..350. Row 1 ends at 252 and counts for its last two points, the header at
    // 302..324 is passed over, and the first row of section 2 starts at 324.
    EXPECT_EQ(table->indexPathsForRowsInRect(makeRect(0, 250, 320, 100)),
              (std::vector<NSIndexPath>{NSIndexPath::indexPathForRow(1, 0), NSIndexPath::indexPathForRow(2, 0),
                                        NSIndexPath::indexPathForRow(0, 2)}));
    // Header views, unlike their rects, need a layout before they can be fetched.
    table->layoutIfNeeded();
    auto titled = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table->headerViewForSection(2));
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->textLabel()->text(), "全部");
    EXPECT_EQ(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(header->frame(), makeRect(0, 0, 320, 80));

    // Grouped tables keep a gap above and below every section.
    auto grouped = std::make_shared<UITableView>(makeRect(0, 0, 320, 480), UITableViewStyle::Grouped);
    // The delegate is left unset, so the height of 100 listed for row 1 does not reach this table
    // and each row counts 50.
    grouped->setDataSource(rows);
    grouped->setRowHeight(50);
    // Even the empty section takes its two gaps of 10, where the plain table gave it nothing.
    EXPECT_EQ(grouped->rectForSection(1).size.height, 20);
    EXPECT_EQ(grouped->rectForSection(0).size.height, 10 + 150 + 10);  // no delegate heights here
}

TEST_F(TableFixture, PlainHeadersStayAtTheTopWhileTheirSectionPasses) {
    rows->counts = {20, 20};
    rows->headerTitles = {{0, "A"}, {1, "B"}};
    table->setContentOffset(Point{0, 300});
    // The header's own place is at 0, but it follows the offset while its section still fills the
    // top of the table.
    EXPECT_EQ(table->headerViewForSection(0)->frame().origin.y, 300);
    // Section 0 ends at 22 + 880 = 902: its header is pushed up by the next one.
    table->setContentOffset(Point{0, 890});
    // Held at the offset it would cover 890..912 and overlap the next header at 902, so it stops
    // at 880.
    EXPECT_EQ(table->headerViewForSection(0)->frame().origin.y, 902 - 22);
    EXPECT_EQ(table->headerViewForSection(1)->frame().origin.y, 902);
    table->setContentOffset(Point{0, 1000});
    // Section 0 now lies wholly above the visible part, so its header view is gone rather than
    // kept off screen.
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame().origin.y, 1000);
}

TEST_F(TableFixture, UpdatesKeepTheCellsOfRowsThatStay) {
    rows->counts = {5};
    table->layoutIfNeeded();
    auto cell1 = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    auto cell2 = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    auto cell3 = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0));
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0), false, UITableViewScrollPosition::None);

    // The count stays at 5 because one row goes and one comes, which is what the table expects
    // when it compares 5 - 1 + 1 with the data.
    rows->counts = {5};  // delete row 2, insert a row at 0
    table->beginUpdates();
    // Deletions use the row numbers from before the update and insertions those from after it. Old
    // rows 0, 1, 3 and 4 therefore become 1, 2, 3 and 4, whichever call comes first.
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(2, 0)}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0)}, UITableViewRowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)), cell1);  // 1 -> 2
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)), cell3);  // 3 stays 3
    // The deleted row's cell went to the pool and came back for the inserted row.
    EXPECT_EQ(table->indexPathForCell(cell2.get()), NSIndexPath::indexPathForRow(0, 0));
    // The selection follows its row through the same mapping: row 3 loses one row above it and
    // gains another.
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(3, 0));
    EXPECT_EQ(cell3->frame(), table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)));

    // A reloaded row is asked of the data source again; the others are not.
    int asked = rows->asked;
    // A text the data source would not produce, so finding "0.2" afterwards proves that the row
    // was filled again.
    cell1->textLabel()->setText("stale");
    table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(2, 0)}, UITableViewRowAnimation::None);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->textLabel()->text(), "0.2");
    EXPECT_EQ(rows->asked, asked + 1);

    // Sections come and go the same way.
    rows->counts = {5, 3};
    // Outside beginUpdates and endUpdates the change applies at once, so the counts must already
    // include the new section.
    table->insertSections({1}, UITableViewRowAnimation::Automatic);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    rows->counts = {3};
    // Removing section 0 moves the former section 1 up into its place, and its three rows are then
    // numbered from 0.0.
    table->deleteSections({0}, UITableViewRowAnimation::Automatic);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"0.0", "0.1", "0.2"}));
}

TEST_F(TableFixture, UpdatesThatDoNotMatchTheDataAreProgrammingErrors) {
    rows->counts = {5};
    table->layoutIfNeeded();
    // Each case breaks one rule. The insert expects 5 + 1 rows but finds 5. The delete has a
    // matching total, 5 - 1 = 4, so it is the row number that is refused. The reload adds no
    // section, yet the data now has two.
    struct Case {
        const char* name;
        std::vector<int64_t> counts;
        std::function<void()> update;
        const char* message;
    } cases[] = {
        {"insert without a new row", {5},
         [&] { table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0)}, UITableViewRowAnimation::None); },
         "invalid number of rows in section 0"},
        {"delete past the end", {4},
         [&] { table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(7, 0)}, UITableViewRowAnimation::None); },
         "attempt to delete row 7"},
        {"section count", {5, 1},
         [&] { table->reloadSections({0}, UITableViewRowAnimation::None); },
         "invalid number of sections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows->counts = c.counts;
        // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
        try {
            c.update();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Brings data and table back into agreement, so that a failed update does not affect the
        // next case.
        rows->counts = {5};
        table->reloadData();
    }
    rows->returnNull = true;
    table->reloadData();
    // The reload passes without an error; the null cell is noticed once the layout asks for it.
    EXPECT_THROW(table->layoutIfNeeded(), std::logic_error);
}

TEST_F(TableFixture, TapsSelectThroughTheDelegate) {
    rows->counts = {10};
    auto p = [](int64_t r) { return NSIndexPath::indexPathForRow(r, 0); };
    table->tapRowAtIndexPath(p(2));
    EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect 0.2", "didSelect 0.2"}));
    EXPECT_TRUE(table->cellForRowAtIndexPath(p(2))->isSelected());
    rows->log.clear();
    table->tapRowAtIndexPath(p(4));
    // The new row is asked about before the old one is deselected, so a refusal can leave the old
    // selection untouched.
    EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect 0.4", "willDeselect 0.2", "didDeselect 0.2",
                                                    "didSelect 0.4"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath(p(2))->isSelected());
    // The delegate may select another row, or none.
    rows->log.clear();
    rows->redirectSelection = p(5);
    table->tapRowAtIndexPath(p(6));
    // The tap was on row 6, but the row the delegate returned is the one selected.
    EXPECT_EQ(table->indexPathForSelectedRow(), p(5));
    rows->redirectSelection.reset();
    rows->refuseSelection = true;
    table->tapRowAtIndexPath(p(7));
    EXPECT_EQ(table->indexPathForSelectedRow(), p(5));
    rows->refuseSelection = false;
    // Changes made in code do not tell the delegate; reloading clears the selection.
    rows->log.clear();
    // Row 5 is still selected here, so this also replaces a selection, and even that deselection
    // goes unreported.
    table->selectRowAtIndexPath(p(1), false, UITableViewScrollPosition::None);
    table->deselectRowAtIndexPath(p(1), false);
    EXPECT_TRUE(rows->log.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->selectRowAtIndexPath(p(3), false, UITableViewScrollPosition::None);
    table->reloadData();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->setAllowsSelection(false);
    table->tapRowAtIndexPath(p(3));
    // With selection off, the tap does not even ask willSelect.
    EXPECT_TRUE(rows->log.empty());
    // A reused cell comes back unselected.
    table->setAllowsSelection(true);
    rows->counts = {1000};
    table->reloadData();
    table->tapRowAtIndexPath(p(0));
    // The window now starts in row 22, so row 0's selected cell has left and may serve one of the
    // rows shown here.
    table->setContentOffset(Point{0, 1000});
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isSelected());
    table->setContentOffset(Point{0, 0});
    // The table remembers the selection by index path, not in the cell, and applies it again when
    // the row returns.
    EXPECT_TRUE(table->cellForRowAtIndexPath(p(0))->isSelected());
}

TEST_F(TableFixture, ScrollToRowPositions) {
    auto p = NSIndexPath::indexPathForRow(100, 0);  // rows 4400..4444
    // The top 64 points are covered, so the usable part of the table starts at offset + 64 and is
    // 416 high.
    table->setContentInset(edgeInsetsMake(64, 0, 0, 0));
    // Top puts 4400 just under the inset, at 4336. Bottom puts 4444 at the lower edge, at 3964.
    // Middle centres 4422 in the 416 usable points: 4422 - 64 - 208 = 4150. None moves as little
    // as it can, and from 4300 the usable part 4364..4780 already holds the row.
    struct Case {
        UITableViewScrollPosition position;
        double from, y;
    } cases[] = {
        {UITableViewScrollPosition::Top, 0, 4400 - 64},
        {UITableViewScrollPosition::Bottom, 0, 4444 - 480},
        {UITableViewScrollPosition::Middle, 0, 4422 - 64 - (480 - 64) / 2.0},
        {UITableViewScrollPosition::None, 0, 4444 - 480},        // below: just into view
        {UITableViewScrollPosition::None, 5000, 4400 - 64},      // above: just into view
        {UITableViewScrollPosition::None, 4300, 4300},           // in view: no move
    };
    for (const Case& c : cases) {
        table->setContentOffset(Point{0, c.from});
        table->scrollToRowAtIndexPath(p, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.y) << static_cast<int>(c.position) << " from " << c.from;
    }
    // Near the ends the offset stays within the limits.
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(999, 0), UITableViewScrollPosition::Top, false);
    // Top would ask for 43956 - 64 = 43892, past the last offset of 43520.
    EXPECT_EQ(table->contentOffset().y, 44000 - 480);
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPosition::Bottom, true);
    // The scroll is animated, so the offset arrives once the run loop has advanced. Bottom would
    // ask for 44 - 480 = -436, and the top inset limits that to -64.
    advance(1);
    EXPECT_EQ(table->contentOffset().y, -64);
}
