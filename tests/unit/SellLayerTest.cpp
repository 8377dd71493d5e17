// The base of the sale popups: its types, the layout of the icons, the
// request body, the buttons that take one press, and the ids dropped from
// the selection once their items are gone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Misc/SellLayer.h"
#include "UnitTestSupport.h"

using unittest::HomeEnvironment;

namespace {

// A sale popup of test items: each held id is worth 100 gold.
class TestSellLayer : public SellLayer {
public:
    // The ids live in a function-local static, so they outlast a single test. SetUp assigns the
    // whole set anew, which keeps one test's ids from leaking into the next.
    static std::set<std::string>& held() {
        static std::set<std::string> ids;
        return ids;
    }
    static SellLayer* make() { return new TestSellLayer(); }
    bool isHeld(const std::string& id) const override { return held().count(id) > 0; }
    // Adds up the total from what m_selection still holds, so ids that are not held must be out
    // before this runs: for c, x, a with x not held the expected total is 2 * 100 = 200, not 300.
    void createIcons() override {
        for (engine::Ref* object : *m_selection) {
            (void)object;
            m_priceTotal += 100;
        }
        layOutWindow("テスト " + std::to_string(m_selection->count()));
    }
    // Counts before it removes itself, because the removal may drop the last reference and the
    // field must not be touched after that.
    void close() override {
        ++closed;
        removeFromParentAndCleanup(true);
    }
    void sellRequest() override {
        ++requests;
        sendSale("Test", "SALE_TEST");
    }
    void sellRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse*) override { ++answers; }
    int closed = 0;
    int requests = 0;
    int answers = 0;
};

// Keeps the given order and does not filter duplicates; the test of the request body relies on
// that order.
engine::Array* ids(std::initializer_list<const char*> list) {
    engine::Array* a = engine::Array::create();
    for (const char* id : list) a->addObject(engine::String::create(id));
    return a;
}

class SellLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SellLayer::registerType(kSellLayerTypeWeapon, &TestSellLayer::make);
        TestSellLayer::held() = {"a", "b", "c", "d", "e", "f"};
        // The canned answer to the sale request; env.deliver() hands it over in the press test,
        // where the popup counts it in answers.
        env.backend->answer("PUT", std::string(HomeEnvironment::kBase) + "/api/sale/update", 200, R"({"playerdata":{}})");
    }
    HomeEnvironment env;
};

TEST_F(SellLayerTest, OnlyRegisteredTypesAndARealSelectionMakeAPopup) {
    EXPECT_EQ(SellLayer::createWithArray(kSellLayerTypeForceChip + 10, ids({"a"})), nullptr);
    EXPECT_EQ(SellLayer::createWithArray(kSellLayerTypeWeapon, nullptr), nullptr);
    EXPECT_NE(SellLayer::createWithArray(kSellLayerTypeWeapon, ids({"a"})), nullptr);
}

TEST_F(SellLayerTest, SixIconsMakeAFullRowAndOneBelowTheFirst) {
    // Positions count from zero. Index 4 lies four steps of 93 across, 4 * 93 = 372 before
    // scaling, and index 5 wraps to the first column one step lower, where y is smaller.
    engine::Vec2 first = SellLayer::iconPosition(0), fifth = SellLayer::iconPosition(4), sixth = SellLayer::iconPosition(5);
    EXPECT_FLOAT_EQ(fifth.y, first.y);
    EXPECT_FLOAT_EQ(fifth.x, misc::getScreenRate(93 * 4));
    EXPECT_FLOAT_EQ(sixth.x, first.x);
    EXPECT_FLOAT_EQ(sixth.y, first.y - misc::getScreenRate(93));
}

TEST_F(SellLayerTest, GoneItemsLeaveTheSelectionAndTheBodyListsTheRestInOrder) {
    engine::Array* selection = ids({"c", "x", "a"});
    auto* popup = dynamic_cast<TestSellLayer*>(SellLayer::createWithArray(kSellLayerTypeWeapon, selection));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(selection->count(), 2u);  // the list's own array
    EXPECT_EQ(popup->getPriceTotal(), 200);
    picojson::value body = unittest::parse(popup->saleBody("Passiveskill"));
    const picojson::array& rows = body.get("things").get("Passiveskill").get<picojson::array>();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].get("id").get<std::string>(), "c");
    EXPECT_EQ(rows[1].get("id").get<std::string>(), "a");
    EXPECT_EQ(rows[1].get("quantity").get<double>(), 1);
}

TEST_F(SellLayerTest, SellAndCancelTakeOnePress) {
    engine::Scene* scene = engine::Scene::create();
    env.run(scene);
    auto* popup = dynamic_cast<TestSellLayer*>(SellLayer::createWithArray(kSellLayerTypeWeapon, ids({"a", "b"})));
    ASSERT_NE(popup, nullptr);
    scene->addChild(popup);
    // Holds the popup for the test, so its counters can still be read if a press or the answer
    // takes it out of the scene. The release at the end balances this.
    popup->retain();
    // The first press makes the popup busy. The second sale press and the cancel must then be
    // ignored, hence one request and no close.
    popup->onClickSell();
    popup->onClickSell();
    popup->onClickCancel();
    EXPECT_EQ(popup->requests, 1);
    EXPECT_EQ(popup->closed, 0);
    EXPECT_TRUE(popup->isBusy());
    env.deliver();
    EXPECT_EQ(popup->answers, 1);
    popup->release();
}

}  // namespace
