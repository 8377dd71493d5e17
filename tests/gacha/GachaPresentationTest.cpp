// The draw presentation on the headless clock with a fake draw answer: the
// animations of each pattern in order, the movie of effects 2 and 4, and the
// unit-get screen at the end; the unit-get screen's state machine and the
// results that follow it.
#include <gtest/gtest.h>

#include "Gacha/GachaGetScene.h"
#include "Gacha/GachaResultScene.h"
#include "Gacha/GachaSfxScene.h"
#include "GachaTestSupport.h"
#include "Unit/UnitIncVigSfxLayer.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;

engine::Dictionary* getEntry(int card, int rarity, bool isNew) {
    engine::Dictionary* e = engine::Dictionary::create();
    e->setObject(engine::Integer::create(card), "card_id");
    e->setObject(engine::Integer::create(rarity), "rarity");
    e->setObject(engine::Bool::create(isNew), "is_new");
    return e;
}

engine::Array* entries(std::initializer_list<engine::Dictionary*> list) {
    engine::Array* a = engine::Array::create();
    for (auto* e : list) a->addObject(e);
    return a;
}

// Steps the headless clock until the scene asked for is of type T, at most `seconds`.
template <class T>
T* stepUntilNext(GachaEnvironment& env, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (auto* next = dynamic_cast<T*>(GachaEnvironment::nextScene())) return next;
        // The host reports the end of a movie at once here: the director runs again.
        if (engine::Director::getInstance()->isPaused()) engine::Director::getInstance()->resume();
        env.app->stepFrame();
    }
    return dynamic_cast<T*>(GachaEnvironment::nextScene());
}

TEST(GachaPresentation, EachEffectPlaysItsAnimationsInOrderAndEndsOnTheUnitGetScreen) {
    struct Case { uint32_t random; int rarity; int type; std::vector<std::string> played; bool movie; };
    const Case cases[] = {
        {0, 1, 1, {"gacha_kyotu_zeltcoin", "gacha_copper_zeltcoin"}, false},
        {99, 2, 2, {"gacha_kyotu_zeltgold", "gacha_silver_zeltgold", "gacha_silver01_zeltgold", "gacha_whiteout"}, false},
        {50, 3, 1, {"gacha_kyotu_zeltcoin", "gacha_silver_zeltcoin", "gacha_silver02_zeltcoin", "gacha_whiteout"}, true},
        {10, 5, 2, {"gacha_kyotu_zeltgold", "gacha_gold_zeltgold", "gacha_gold01_zeltgold", "gacha_whiteout"}, false},
        {90, 5, 1, {"gacha_kyotu_zeltcoin", "gacha_gold_zeltcoin", "gacha_gold02_zeltcoin", "gacha_whiteout"}, true},
    };
    for (const Case& c : cases) {
        GachaEnvironment env;
        engine::host::FakeHost host;
        engine::host::Host::setCurrent(&host);
        // The draw answer kept by the API layer: one unit of the case's rarity, lottery 2.
        engine::Array* results = entries({getEntry(1011, c.rarity, true)});
        ApiManager::sharedInstance()->setGachaResultsForTests(2, results, results);
        GachaSfxJudge::setRandomSource([&c] { return c.random; });
        GachaSfxScene* scene = GachaSfxScene::create(c.type);
        env.run(scene);
        GachaSfxLayer* layer = scene->getLayer();
        EXPECT_EQ(layer->getStage(), GachaSfxLayer::kStageWaiting);
        env.tapNode(layer->getStartButton());
        GachaGetScene* get = stepUntilNext<GachaGetScene>(env, 20);
        ASSERT_NE(get, nullptr) << "random " << c.random;
        // The emblem flashes 3 s after the coin goes in, beside the branches, except for copper.
        std::vector<std::string> played;
        bool emblem = false;
        for (const auto& name : layer->getPlayed()) {
            if (name == "gacha_emblem") emblem = true;
            else played.push_back(name);
        }
        EXPECT_EQ(played, c.played) << "random " << c.random;
        EXPECT_EQ(emblem, c.rarity > 1) << "random " << c.random;
        EXPECT_EQ(host.countOf("playFile"), c.movie ? 1u : 0u);
        EXPECT_EQ(get->getLayer()->getEntryCount(), 1);
        engine::host::Host::setCurrent(nullptr);
    }
}

TEST(GachaGet, TenCopiesOfANewCardCountThroughWithRankUpsAndEndOnTheSingleResult) {
    GachaEnvironment env;
    engine::Array* got = engine::Array::create();
    got->addObject(getEntry(1021, 3, true));
    for (int i = 0; i < 9; ++i) got->addObject(getEntry(1021, 3, false));
    GachaGetScene* scene = GachaGetScene::create(got);
    env.run(scene);
    GachaGetLayer* layer = scene->getLayer();
    ASSERT_NE(layer->getSkipButton(), nullptr);
    auto settle = [&] {
        for (int i = 0; i < 150 && layer->isMoving(); ++i) {
            env.app->stepFrame();
        }
    };
    settle();
    EXPECT_EQ(layer->getIndex(), 0);
    EXPECT_EQ(layer->getIndexLabel()->getString(), "1/10");
    EXPECT_TRUE(layer->getNewMark()->isVisible());
    EXPECT_EQ(layer->getStars()->getChildren().size(), 3u);
    layer->tap();  // a new unit: straight on
    settle();
    EXPECT_EQ(layer->getIndexLabel()->getString(), "2/10");
    EXPECT_FALSE(layer->getNewMark()->isVisible());
    layer->tap();  // held before: the rank-up effect first
    env.app->runFor(0.05f);
    EXPECT_EQ(layer->getIndex(), 1);
    // The rank-up effect lies above every scene.
    EXPECT_NE(findIn<UnitIncVigSfxLayer>(engine::Director::getInstance()->getNotificationNode()), nullptr);
    for (int k = 2; k <= 10; ++k) {
        layer->tap();
        settle();
        if (k < 10) {
            layer->tap();
            env.app->runFor(0.05f);
        }
    }
    EXPECT_EQ(layer->getIndexLabel()->getString(), "10/10");
    for (int i = 0; i < 2 && !GachaEnvironment::nextScene(); ++i) layer->tap();
    auto* results = dynamic_cast<GachaResultScene*>(GachaEnvironment::nextScene());
    ASSERT_NE(results, nullptr);

}

TEST(GachaGet, NoUnitsLeadStraightToTheResults) {
    GachaEnvironment env;
    GachaGetScene* scene = GachaGetScene::create(engine::Array::create());
    env.run(scene);
    EXPECT_NE(dynamic_cast<GachaResultScene*>(GachaEnvironment::nextScene()), nullptr);
}

engine::Dictionary* resultEntry(int card, int num, bool isNew, bool showOld, int newRank, int oldRank) {
    engine::Dictionary* e = engine::Dictionary::create();
    e->setObject(engine::Integer::create(card), "card_id");
    e->setObject(engine::String::create("カード" + std::to_string(card)), "name");
    e->setObject(engine::Integer::create(num), "num");
    e->setObject(engine::Integer::create(3), "rarity");
    e->setObject(engine::Bool::create(isNew), "is_new");
    e->setObject(engine::Bool::create(showOld), "is_show_old");
    const char* keys[] = {"vigility_count", "max_level", "vq_bonus", "max_weapon_count", "max_chip_count"};
    int values[] = {newRank, 40, 10, 2, 2};
    for (int i = 0; i < 5; ++i) {
        e->setObject(engine::Integer::create(values[i]), std::string("new_") + keys[i]);
        e->setObject(engine::Integer::create(i == 0 ? oldRank : values[i] - 1), std::string("old_") + keys[i]);
    }
    return e;
}

TEST(GachaResults, OneCardGetsTheSingleViewAndSeveralTheList) {
    GachaEnvironment env;
    // One card held before, ranked up to 2: the old values beside the new.
    GachaResultScene* single = GachaResultScene::create(entries({resultEntry(1021, 1, false, true, 2, 1)}));
    auto* view = dynamic_cast<GachaSingleResultLayer*>(single->getLayer());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(gachatest::showsText(view->getWindow(), "39"));  // an old value
    EXPECT_TRUE(gachatest::showsText(view->getWindow(), "ランク:"));
    // A new card drawn ten times: the rank-up badge, no old values.
    GachaResultScene* fresh = GachaResultScene::create(entries({resultEntry(1021, 10, true, true, 5, 0)}));
    auto* freshView = dynamic_cast<GachaSingleResultLayer*>(fresh->getLayer());
    ASSERT_NE(freshView, nullptr);
    EXPECT_FALSE(gachatest::showsText(freshView->getWindow(), "39"));

    GachaResultScene* list = GachaResultScene::create(
        entries({resultEntry(1011, 1, true, false, 0, 0), resultEntry(1021, 2, false, true, 2, 1)}));
    auto* multi = dynamic_cast<GachaMultiResultLayer*>(list->getLayer());
    ASSERT_NE(multi, nullptr);
    env.run(list);
    ASSERT_NE(multi->getList()->getTableView(), nullptr);
    EXPECT_EQ(multi->getList()->getTableView()->getDataSource()->numberOfCellsInTableView(nullptr), 2u);
    // The held card's cell shows old values, the new card's does not.
    engine::Node* cell = engine::Node::create();
    GachaResultScrollView::buildCell(cell, RecordValues::at(multi->getEntries(), 1));
    EXPECT_TRUE(gachatest::showsText(cell, "39"));
    engine::Node* other = engine::Node::create();
    GachaResultScrollView::buildCell(other, RecordValues::at(multi->getEntries(), 0));
    EXPECT_FALSE(gachatest::showsText(other, "39"));
    EXPECT_TRUE(gachatest::showsText(other, "×1"));
}

}  // namespace
