// The tickets section: headers, suppliers unfolding under their product and folding back,
// the rows' prices, and the ticket button's pill.
#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "places/VXRTicketView.h"
#include "store/items/PoiItem.h"

using namespace orv::places;
using orv::Json;

namespace {

using placestest::PlacesTest;

// Builds a product from JSON, as the service would deliver it, with the name doubling as the id.
// Only supplier 0 has a former price (80 against 60); the others leave it empty. A count of 0
// gives an empty supplier array, not a missing key.
std::shared_ptr<orv::store::PoiProductItem> product(const std::string& type, const std::string& name, int suppliers) {
    Json list = Json::array();
    for (int i = 0; i < suppliers; ++i)
        list.push_back({{"name", "供应商" + std::to_string(i)}, {"from_icon", ""}, {"price_current", "60"},
                        {"price_origin", i == 0 ? "80" : ""}, {"url", "http://m.orvianta.test/buy"}});
    return orv::store::BaseItem::withDictionary<orv::store::PoiProductItem>(
        Json{{"id", name}, {"name", name}, {"product_type", type}, {"price_start", "60"}, {"suppliers", list}});
}

// Keeps the reported taps in call order, header taps apart from supplier row taps, so a test can
// check both their number and their targets.
class Recorder : public VXRTicketViewDelegate {
public:
    void VXRTicketViewDidSelectSection(VXRTicketView&, uint64_t section) override { sections.push_back(section); }
    void VXRTicketViewDidSelectIndex(VXRTicketView&, const orv::NSIndexPath& path) override { paths.push_back(path); }
    std::vector<uint64_t> sections;
    std::vector<orv::NSIndexPath> paths;
};

TEST_F(PlacesTest, ProductsUnfoldTheirSuppliersAndFoldBack) {
    auto view = std::make_shared<VXRTicketView>(orv::makeRect(0, 0, 320, 40));
    auto recorder = std::make_shared<Recorder>();
    view->setDelegate(recorder);
    EXPECT_EQ(view->sizeThatFits(orv::Size{320, 0}), (orv::Size{320, 40}));  // before any products
    view->setItems({product("门票", "故宫成人票", 1), product("一日游", "故宫半日游", 2), product("", "角楼咖啡", 0)});
    // Three folded headers of 58 make 174; the 40 above is the height with no products set.
    EXPECT_EQ(view->sizeThatFits(orv::Size{320, 0}).height, 174);

    view->views()[1]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->sections, std::vector<uint64_t>{1});  // reported, nothing unfolds by itself
    EXPECT_EQ(view->expandIndex(), VXRTicketView::kNone);

    view->setExpandIndex(1);
    // Product 1 has two suppliers, so two rows of 44 add 88 to the folded 174.
    EXPECT_EQ(view->sizeThatFits(orv::Size{320, 0}).height, 262);
    // The header after the unfolded product moves down by its 88, from 116 to 204.
    EXPECT_EQ(view->views()[2]->frame().origin.y, 2 * 58 + 88);
    ASSERT_EQ(view->cells().size(), 2u);
    // Supplier rows start under their own header: two headers end at 116, and one row of 44 above
    // this one puts it at 160.
    EXPECT_EQ(view->cells()[1]->frame(), orv::makeRect(0, 58 * 2 + 44, 320, 44));
    view->cells()[1]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(recorder->paths.size(), 1u);
    EXPECT_EQ(recorder->paths[0].row, 1);
    EXPECT_EQ(recorder->paths[0].section, 1);

    // The first unfolds; the second's rows fold into its header, which moves down by 44.
    view->setExpandIndex(0);
    EXPECT_EQ(view->views()[1]->frame().origin.y, 58 + 44);
    // The rows of the product that was open are kept apart from the new ones while they fold away.
    // Their count is checked first, because the loop below would pass on an empty list without
    // comparing anything.
    ASSERT_EQ(view->oldCells().size(), 2u);
    for (const auto& row : view->oldCells()) EXPECT_EQ(row->frame(), view->views()[1]->frame());
    // Only one product is open at a time: the single supplier of product 0 adds 44, and the 88 of
    // product 1 is gone.
    EXPECT_EQ(view->sizeThatFits(orv::Size{320, 0}).height, 174 + 44);

    view->foldChild();
    EXPECT_EQ(view->sizeThatFits(orv::Size{320, 0}).height, 174);
    EXPECT_EQ(view->views()[2]->frame().origin.y, 116);

    // No type: the name starts at x 20 and no "[]" shows.
    EXPECT_TRUE(view->views()[2]->lblType()->isHidden());
    EXPECT_EQ(view->views()[2]->lblTitle()->frame().origin.x, 20);
    EXPECT_EQ(view->views()[0]->lblType()->text(), "[门票]");
}

TEST_F(PlacesTest, SupplierRowsShowOnePriceLargeAndTwoSmaller) {
    auto both = orv::store::BaseItem::withDictionary<orv::store::PoiProductSupplierItem>(
        Json{{"name", "故宫官方"}, {"price_current", "60"}, {"price_origin", "80"}});
    auto one = orv::store::BaseItem::withDictionary<orv::store::PoiProductSupplierItem>(
        Json{{"name", ""}, {"from_icon", "http://img.orvianta.test/a.png"}, {"price_current", "60"}});
    _VXRTicketViewCell row(orv::makeRect(0, 0, 320, 58));
    row.setItem(both);
    ASSERT_TRUE(row.price() && row.oldPrice());
    EXPECT_EQ(row.price()->font().pointSize, 20);
    EXPECT_EQ(row.oldPrice()->font().pointSize, 12);
    // The current price is aligned by its right edge, at x 217, so the check adds its width to its
    // origin.
    EXPECT_EQ(row.price()->frame().origin.x + row.price()->frame().size.width, 320 - 103);
    // The same row is filled again, so the labels made for the previous supplier have to go when
    // the new one lacks their values.
    row.setItem(one);
    EXPECT_FALSE(row.oldPrice());
    EXPECT_FALSE(row.titleLable());
    EXPECT_FALSE(row.iconView());  // no name: no logo either
    EXPECT_EQ(row.price()->font().pointSize, 24);

    // A former price is struck through only when it differs from the current one.
    struct Case {
        // The two price strings as the service would send them, and whether a former price label
        // is expected.
        const char* current;
        const char* origin;
        bool struck;
    };
    // Numbers are compared by value, so "60.00" and " 60 " equal "60". Text that is not a plain
    // number, such as "60起", still counts as the same when both strings match. An empty former
    // price shows nothing.
    for (const Case& c : {Case{"60", "80", true}, Case{"60", "60", false}, Case{"60", "60.00", false},
                          Case{"60", " 60 ", false}, Case{"60起", "60起", false}, Case{"60起", "80起", true},
                          Case{"60", "", false}}) {
        // Names the price pair in a failure message, since all the cases share the same checks.
        SCOPED_TRACE(std::string(c.current) + " / " + c.origin);
        row.setItem(orv::store::BaseItem::withDictionary<orv::store::PoiProductSupplierItem>(
            Json{{"name", "故宫官方"}, {"price_current", c.current}, {"price_origin", c.origin}}));
        // The label exists only when there is a former price to strike, and the current price
        // shrinks from 24 to 20 to make room for it.
        EXPECT_EQ(static_cast<bool>(row.oldPrice()), c.struck);
        EXPECT_EQ(row.price()->font().pointSize, c.struck ? 20 : 24);
    }
}

TEST_F(PlacesTest, TicketButtonShowsBookingAloneWithoutAPrice) {
    VXRPOITicketButton button(orv::makeRect(0, 0, 320, 44));
    // An empty price and "0" both count as no price.
    for (const char* empty : {"", "0"}) {
        button.setPrice(empty);
        EXPECT_EQ(button.priceLbl()->text(), "预定");
        EXPECT_TRUE(button.moneyLbl()->isHidden());
        EXPECT_TRUE(button.startLbl()->isHidden());
    }
    // Set on the button that has just hidden its labels, so a real price must also show them
    // again.
    button.setPrice("168");
    EXPECT_EQ(button.priceLbl()->text(), "168");
    EXPECT_FALSE(button.moneyLbl()->isHidden());
    EXPECT_FALSE(button.startLbl()->isHidden());
    // The pill begins at 242, which is 18 plus 60 in from the right edge of the 320 wide button.
    EXPECT_EQ(button.bgView()->frame().origin.x, 320 - 18 - 60);  // the left edge stays
}

}  // namespace
