/*
 * Checks how store items turn loosely typed JSON into typed values. An item wraps one JSON record,
 * and its getters read that record when called, converting numbers to text, text to numbers, and
 * nested dictionaries or lists to further items. Missing or mistyped input yields an empty text,
 * zero, null or an empty item, depending on the getter, and much of the code pins down which. The
 * later tests cover values that are built once and then held, such as a group's books and a book's
 * chapters, and texts composed from several fields.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "sdk/utils/KSVJson.h"
#include "store/StoreRegistration.h"
#include "store/items/BookItem.h"
#include "store/items/ContentItems.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/items/UserInfoAdditions.h"
#include "store/items/UserItem.h"
#include "sdk/login/KSVUserInfo.h"

using namespace orv::sdk;
using namespace orv::store;

using orv::Json;

namespace {

class ItemsTest : public testing::Test {
protected:
    // Item classes and their getters are also reached by name, as in callOperation and
    // itemWithDictionary, so registration comes before each test.
    void SetUp() override { orv_store_registerAll(); }
};

// Parses the text and wraps the result whatever its JSON type; input that is no dictionary still
// gives an object, not null.
template <class T>
std::shared_ptr<T> make(const char* json) {
    return BaseItem::withDictionary<T>(Json::parse(json));
}

}  // namespace

TEST_F(ItemsTest, TextGettersReadTextsAndNumbersElseEmpty) {
    // One record with a number, a fraction, a null and a list where texts are expected, so each
    // conversion shows side by side.
    auto poi = make<PoiItem>(R"({"id":7,"name":"西湖","rank":4.5,"address":null,"img":[1]})");
    EXPECT_EQ(poi->id(), "7");
    EXPECT_EQ(poi->name(), "西湖");
    EXPECT_EQ(poi->rank(), "4.5");
    EXPECT_EQ(poi->address(), "");  // JSON null
    EXPECT_EQ(poi->img(), "");      // a list is no text
    EXPECT_EQ(poi->lat(), "");      // missing
    EXPECT_EQ(std::get<std::string>(poi->getter("name")), "西湖");
    // An unknown name is answered with the variant's empty state, not with an empty text, so
    // callers can tell the two apart.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(poi->getter("no_such_getter")));

    // The getters are the class's named operations too.
    auto byName = orv::callOperation<ItemValue()>(*poi, "name");
    EXPECT_EQ(std::get<std::string>(byName), "西湖");

    // An item made from something that is not a dictionary answers the null object.
    for (const char* notDict : {"null", "[1,2]", "\"text\"", "3"}) {
        auto empty = make<PoiItem>(notDict);
        EXPECT_FALSE(empty->json()) << notDict;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(empty->getter("name"))) << notDict;
        // The lookup by key reports a missing value as nullopt, while the typed getters on the
        // same item flatten it to an empty text or 0.
        EXPECT_EQ(empty->stringForKey("name"), std::nullopt);
        EXPECT_EQ(empty->id(), "");
        EXPECT_EQ(empty->reservation(), 0);
    }
    EXPECT_EQ(make<BaseItemWithId>("{}")->id(), "");
}

// The value is first read as an integer and then cut to a signed 8-bit number: 257 is 256 + 1 and
// leaves 1, 256 leaves 0, and 255 has all eight bits set and reads as -1. The JSON value true
// gives 1 but the text "true" gives 0, because a text is read by its leading digits; " 12abc"
// gives 12.
TEST_F(ItemsTest, FlagGetterKeepsTheLowEightBitsOfTheIntegerValue) {
    struct Case {
        const char* value;
        int8_t expected;
    } cases[] = {
        {R"("1")", 1},   {R"("0")", 0},   {R"("true")", 0}, {R"("256")", 0}, {R"("257")", 1},
        {"true", 1},     {"false", 0},    {"1", 1},         {"2.7", 2},      {"-1", -1},
        {"255", -1},     {"null", 0},     {"[1]", 0},       {R"({"a":1})", 0},
        {R"(" 12abc")", 12},
    };
    for (const auto& c : cases) {
        // Each value is raw JSON pasted into the record, so the quotes inside the table decide
        // between a text and a number.
        auto poi = make<PoiItem>((std::string(R"({"reservation":)") + c.value + "}").c_str());
        EXPECT_EQ(poi->reservation(), c.expected) << c.value;
    }
    EXPECT_EQ(make<PoiItem>("{}")->reservation(), 0);
}

TEST_F(ItemsTest, NestedItemGettersBuildANewItemOfTheDeclaredClassOnEveryCall) {
    auto poi = make<PoiItem>(
        R"({"badge":{"title":"必去","color":"0xff0000"},"comment_first":{"id":"c1","comment":"好",
            "user":{"id":"u","name":"小明"}}})");
    auto badge = poi->badge();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->title(), "必去");
    // The first badge is still held here, so the new one cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(poi->badge(), badge);  // distinct objects over the same JSON
    EXPECT_EQ(poi->badge()->json()->jsonObj(), badge->json()->jsonObj());
    ASSERT_TRUE(poi->comment_first());
    EXPECT_EQ(poi->comment_first()->user()->name(), "小明");

    EXPECT_FALSE(make<PoiItem>("{}")->badge());
    // A text where a dictionary is expected gives null, the same as a missing key.
    EXPECT_FALSE(make<PoiItem>(R"({"badge":"text"})")->badge());
    // A comment without "user" answers null; a photo without one answers an empty user.
    EXPECT_FALSE(make<PoiCommentItem>("{}")->user());
    // The item exists but has no JSON behind it, so a caller can read its name without a null
    // check and gets an empty text.
    auto photoUser = make<PoiImageItem>("{}")->user();
    ASSERT_TRUE(photoUser);
    EXPECT_FALSE(photoUser->json());
    EXPECT_EQ(make<PoiImageItem>(R"({"user":{"name":"n"}})")->user()->name(), "n");
}

// In a name such as phones_PhoneItem, the part before the last underscore is the JSON key and the
// part after it the element class.
TEST_F(ItemsTest, ListGettersTakeTheElementClassFromTheGetterName) {
    auto poi = make<PoiItem>(
        R"({"phones":[{"c_code":"86","a_code":"571","num":"8888","ext":"1"},"junk"],
            "tags":[],"hotel_facilities":{"not":"a list"}})");
    auto phones = poi->phones_PhoneItem();
    ASSERT_TRUE(phones);
    // The size matches the JSON list even with a bad element, so positions in both stay aligned.
    ASSERT_EQ(phones->size(), 2u);
    EXPECT_EQ((*phones)[0]->c_code(), "86");
    EXPECT_EQ((*phones)[0]->number(), "8888");
    EXPECT_FALSE((*phones)[1]->json());  // a non-dictionary element is an empty item, not a gap
    EXPECT_FALSE(poi->tags_TagItem());   // empty list with an element class: null
    // A dictionary under a list key is treated as no list at all and gives null.
    EXPECT_FALSE(poi->hotel_facilities());
    EXPECT_FALSE(make<PoiItem>(R"({"phones":null})")->phones());

    // Without an element class the JSON list comes back as it is, empty included.
    auto comment = make<PoiCommentItem>(R"({"images":[],"images_origin":["a","b"]})");
    ASSERT_TRUE(comment->images());
    EXPECT_TRUE(comment->images()->empty());
    EXPECT_EQ(comment->images_origin()->dump(), R"(["a","b"])");
    // A missing key gives null, unlike the empty list above, so the two cases stay distinguishable
    // for plain lists.
    EXPECT_FALSE(make<PoiCommentItem>("{}")->images());

    // "images_origin" names no item class, so it is a plain key; the split uses the last "_".
    auto plain = make<PoiCommentItem>(R"({"images_origin":[{"x":1}]})");
    // The variant holds raw JSON although the element is a dictionary: the name decides the type,
    // not the content.
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const Json>>(plain->getter("images_origin")));

    auto mdd = make<MddItem>(R"({"id":"10065","name":"北京","modules_poi":[{"title":"故宫"}]})");
    ASSERT_TRUE(mdd->modules_poi());
    EXPECT_EQ((*mdd->modules_poi())[0]->title(), "故宫");
    EXPECT_FALSE(mdd->modules_mdd());
    auto top = make<TopListItem>(R"({"icon":"i","nodes":[{"img":"p","title":"t"}]})");
    // Getter and key can differ: image reads "icon" on the top list and "img" on its nodes.
    EXPECT_EQ(top->image(), "i");
    EXPECT_EQ((*top->nodes())[0]->image(), "p");
    auto group = make<RecommendGroupItem>(R"({"id":3,"items":[{"url":"u"}]})");
    EXPECT_EQ(group->id(), "3");
    EXPECT_EQ((*group->items())[0]->url(), "u");
}

// The choice matters when the source changes later: a copied record keeps its old value, a shared
// one shows the new value through the item.
TEST_F(ItemsTest, ItemsShareOrCopyTheirJsonAsTheirKindSays) {
    Json dict = Json::parse(R"({"name":"a"})");
    auto poi = BaseItem::withDictionary<PoiItem>(dict);
    dict["name"] = "b";
    EXPECT_EQ(poi->name(), "a");  // initWithDictionary copies

    auto shared = std::make_shared<KSVJson>(Json::parse(R"({"name":"x"})"));
    auto p1 = std::make_shared<PoiItem>();
    p1->initWithJson(shared);
    (*shared->mutableJsonObj())["name"] = "y";
    // The item was set up before the record changed, so the getter must read the JSON at call time
    // and not hold an earlier text.
    EXPECT_EQ(p1->name(), "y");  // initWithJson shares
    p1->setJson(std::make_shared<KSVJson>(Json::parse(R"({"name":"z"})")));
    EXPECT_EQ(p1->name(), "z");

    // The 7 is not a dictionary but still takes a place in the result, so the size is 2.
    auto list = BaseItem::arrayWithArrayDictionary<TagItem>(Json::parse(R"([{"name":"t"},7])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name(), "t");
    EXPECT_EQ(list[0]->className(), "TagItem");
    // An unknown class name gives an empty list even though the input has one element; the
    // single-item call below answers null.
    EXPECT_TRUE(BaseItem::arrayWithArrayDictionary("NoSuchItem", Json::parse("[{}]")).empty());
    EXPECT_FALSE(BaseItem::itemWithDictionary("KSVNotAnItem", Json::object()));
}

TEST_F(ItemsTest, ClassWrittenGetters) {
    auto note = make<TravelNoteItem>(
        R"({"id":"n1","title":"Lhasa","url":"http://x/n1","treasure":"1","num_comment":"12",
            "vote":3,"user":{"name":"作者"}})");
    EXPECT_TRUE(note->isTreasure());
    // The counts accept either form, "12" as text and 3 as a number, and a missing one gives 0.
    EXPECT_EQ(note->commentNum(), 12);
    EXPECT_EQ(note->voteNum(), 3);
    EXPECT_EQ(note->visitNum(), 0);
    EXPECT_EQ(note->author()->name(), "作者");
    EXPECT_EQ(note->shareTitle(), "［Orvianta］Lhasa");
    EXPECT_EQ(note->shareText(),
              "我刚在＃OrviantaApp＃发现了精彩游记《Lhasa》，照片漂亮，介绍详尽，我果断收藏啦，"
              "小伙伴快来围观！ http://x/n1 （分享自 @OrviantaApp家族）");
    // The share text puts title marks around the title; one that already has them must not get a
    // second pair.
    EXPECT_NE(make<TravelNoteItem>(R"({"title":"《Lhasa》"})")->shareText().find("了精彩游记《Lhasa》，"),
              std::string::npos);
    // The value 2 is not zero and still does not count as a treasure.
    EXPECT_FALSE(make<TravelNoteItem>(R"({"treasure":2})")->isTreasure());
    auto noAuthor = make<TravelNoteItem>("{}")->author();
    // A note without a user answers an empty author instead of null, and its logo is then nullopt.
    ASSERT_TRUE(noAuthor);
    EXPECT_EQ(noAuthor->logoOrNull(), std::nullopt);

    EXPECT_EQ(make<PoiItem>(R"({"type_id":"3"})")->poiType(), 3);
    EXPECT_EQ(make<PoiItem>(R"({"type_id":"x"})")->poiType(), 0);
    EXPECT_EQ(make<ThemeItem>(R"({"description":"d"})")->desc(), "d");

    int a = 0;
    EXPECT_EQ(UserItem::randomDefaultLogo(&a), UserItem::randomDefaultLogo(&a));
    // These small numbers are no valid addresses, so the function may use the pointer's value but
    // must not read through it. For 250, 250 / 100 is 2 and the name ends in 03; 400 / 100 is 4,
    // which wraps to 0 and ends in 01. The pairs 99 and 100, 399 and 400 sit on the edges of a
    // step.
    for (uintptr_t n : {0u, 99u, 100u, 250u, 399u, 400u}) {
        std::string logo = UserItem::randomDefaultLogo(reinterpret_cast<const void*>(n));
        EXPECT_EQ(logo, "default_user_icon_0" + std::to_string((n / 100) % 4 + 1));
    }
    // A user's own default avatar follows the user, not the object that holds it: two copies
    // of one user (two screens, two refreshes) get the same one; users spread over the four.
    auto one = make<UserItem>(R"({"id":"77","name":"a","logo":"http://img.test/u/77.png"})");
    auto copy = make<UserItem>(R"({"id":"77","name":"a","logo":"http://img.test/u/77.png"})");
    EXPECT_EQ(one->defaultLogo(), copy->defaultLogo());
    // Without an id, two items with the same logo address still have to agree on the default
    // picture.
    EXPECT_EQ(make<UserItem>(R"({"logo":"http://img.test/u/9.png"})")->defaultLogo(),
              make<UserItem>(R"({"logo":"http://img.test/u/9.png"})")->defaultLogo());
    std::set<std::string> spread;
    for (int id = 0; id < 40; ++id)
        spread.insert(make<UserItem>(("{\"id\":\"" + std::to_string(id) + "\"}").c_str())->defaultLogo());
    // Comparing whole sets checks both directions: forty ids reach each of the four names, and no
    // other name turns up.
    EXPECT_EQ(spread, (std::set<std::string>{"default_user_icon_01", "default_user_icon_02", "default_user_icon_03",
                                             "default_user_icon_04"}));

    auto group = make<BookGroupItem>(R"({"name":"g","books":[{"id":"b1"},{"id":"b2"}]})");
    auto books = group->books();
    ASSERT_TRUE(books);
    EXPECT_EQ(books->size(), 2u);
    EXPECT_EQ(group->books(), books);  // built once, then held
    // Setting null clears the held list, so the next call builds it again. The old list is still
    // referenced by books, which rules out an equal address by chance.
    group->setBooks(nullptr);
    EXPECT_NE(group->books(), books);  // rebuilt from the record
    EXPECT_FALSE(make<BookGroupItem>("{}")->books());
}

// A book counts as complete when its online catalog is a list with entries; a text under the same
// key does not qualify. Chapters depend on the same record.
TEST_F(ItemsTest, BookCatalogAndChapters) {
    auto withCatalog = make<BookItem>(R"({"id":"b","catalog_online":[{"title":"c"}],"ver":4})");
    auto without = make<BookItem>(R"({"id":"b","catalog_online":"x"})");
    EXPECT_TRUE(withCatalog->isComplete());
    EXPECT_FALSE(without->isComplete());
    EXPECT_EQ(withCatalog->ver(), "4");

    int made = 0;
    std::string madeFor;
    // The factory is stored statically and captures locals by reference, so it has to be cleared
    // before this test returns.
    BookItem::setChapterManagerFactory([&](const std::string& id) {
        ++made;
        madeFor = id;
        return std::make_shared<orv::Object>();
    });
    auto chapters = withCatalog->chapters();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(withCatalog->chapters(), chapters);  // made once per book object
    EXPECT_EQ(made, 1);
    EXPECT_EQ(madeFor, "b");
    // This book has no usable catalog, so it answers null without calling the factory; the count
    // below stays at 1.
    EXPECT_FALSE(without->chapters());
    EXPECT_EQ(made, 1);
    BookItem::setChapterManagerFactory({});
}

TEST_F(ItemsTest, UserInfoExtraDestination) {
    KSVUserInfo user;
    // A user with no extra record set gives an empty text.
    EXPECT_EQ(extra_mddid(user), "");
    user.setExtra(std::make_shared<KSVJson>(Json::parse(R"({"mddid":10065,"mddname":"北京"})")));
    // The id is a number in the record and comes back as text, like the item getters.
    EXPECT_EQ(extra_mddid(user), "10065");
    EXPECT_EQ(extra_mddname(user), "北京");
}
