// The present box against scripted answers: the list in id-text order with
// its fuzzy ages, receiving one and all (exact request bodies), the receipt
// popup in balance order, the reload, the error texts and the count kept on
// leaving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Home/MypageScene.h"
#include "Home/PresentboxScene.h"
#include "HomeTestSupport.h"
#include "Misc/ZVLabel.h"
#include "Network/NetworkTexts.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

using hometest::HomeEnvironment;

// The list address is answered for GET and the update address for PUT, so the two rules stay apart
// by method although both begin with the same path.
const std::string kList = std::string(HomeEnvironment::kBase) + "/api/present*";
const std::string kUpdate = std::string(HomeEnvironment::kBase) + "/api/present/update";

// Builds one present as JSON text. The age counts seconds back from the fixed clock, so created_at
// is kFixedNow minus age. The id goes out as a quoted string while thing_id and quantity are bare
// numbers. Nothing is escaped, so id and type must hold no quotes or backslashes.
std::string present(const std::string& id, const char* type, int thing, int quantity, long age) {
    return R"({"id":")" + id + R"(","thing_type":")" + type + R"(","thing_id":)" + std::to_string(thing) +
           R"(,"quantity":)" + std::to_string(quantity) + R"(,"summary":"ログインボーナス","created_at":)" +
           std::to_string(static_cast<long>(kittest::kFixedNow) - age) + "}";
}

class PresentboxTest : public ::testing::Test {
protected:
    // The rules are emptied first, so the answers added after it are the ones in force. The
    // presents are given as 9, 10, 11, which is not the order the box shows, so the test of the
    // order can tell sorting from mere copying.
    void SetUp() override {
        env.backend->clearRules();
        env.answerGameLog();
        env.backend->answer("GET", kList, 200,
                            R"({"data":{"playerpresents":[)" + present("9", "Currency", 2, 1000, 3599) + "," +
                                present("10", "Item", 1003001, 2, 3600) + "," + present("11", "Card", 1011, 1, 90000) +
                                "]}}");
    }
    // Runs the scene and delivers the list's answer, so the list is already filled on return.
    // Creation is checked with EXPECT because ASSERT needs a function returning void; callers
    // therefore test the result for null themselves. The layer belongs to its scene, so the
    // pointer is stale once another screen has taken over.
    PresentboxLayer* open() {
        PresentboxScene* scene = PresentboxScene::create();
        EXPECT_NE(scene, nullptr);
        env.run(scene);
        env.deliver();
        return scene ? scene->getLayer() : nullptr;
    }
    // The texts of the labels under a node, in child order.
    static std::vector<std::string> texts(engine::Node* node) {
        std::vector<std::string> out;
        for (engine::Node* child : node->getChildren()) {
            // Depth first: a label's own text comes before those of its children. Other nodes add
            // no text but are still searched.
            if (auto* label = dynamic_cast<ZVLabel*>(child)) out.push_back(label->getString());
            for (const std::string& t : texts(child)) out.push_back(t);
        }
        return out;
    }
    // Compares whole strings, so "1個" is not found in "11個".
    static bool has(const std::vector<std::string>& list, const std::string& text) {
        for (const auto& t : list)
            if (t == text) return true;
        return false;
    }
    // The bodies come in the order they were sent. Comparing the whole vector therefore checks the
    // number of update calls as well as their content.
    std::vector<std::string> updateBodies() const {
        std::vector<std::string> out;
        for (const auto& r : env.backend->requests())
            if (r.method == "PUT" && r.url.find("/api/present/update") != std::string::npos) out.push_back(r.body);
        return out;
    }
    // Searches the running scene afresh on each call and gives null when no receipt is up there.
    PresentboxResultLayer* popup() const {
        return hometest::findIn<PresentboxResultLayer>(env.app->runningScene());
    }
    HomeEnvironment env;
};

TEST_F(PresentboxTest, TheListRunsInIdTextOrderWithNamesCountsAndAges) {
    PresentboxLayer* box = open();
    ASSERT_NE(box, nullptr);
    PresentboxScrollView* list = box->getList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowId(0), "10");  // "10" sorts before "9"
    EXPECT_EQ(list->rowId(1), "11");
    EXPECT_EQ(list->rowId(2), "9");
    // The index is the place after sorting. Row 0 is id 10, aged 3600 s, exactly one hour; row 1
    // is id 11, 90000 s or 25 hours, cut down to one day; row 2 is id 9, 3599 s, one second short
    // of the hour and so still 59 minutes.
    struct Row {
        unsigned index;
        const char* name;
        const char* count;
        const char* age;
    } rows[] = {{0, "トルネード", "2個", "約1時間前"}, {1, "コルタ・ランサー", "1個", "約1日前"}, {2, "ゴールド", "1000個", "約59分前"}};
    for (const Row& r : rows) {
        engine::TableViewCell* cell = list->getTableView()->cellAtIndex(r.index);
        ASSERT_NE(cell, nullptr) << r.index;
        std::vector<std::string> shown = texts(cell);
        EXPECT_TRUE(has(shown, r.name)) << r.index;
        EXPECT_TRUE(has(shown, r.count)) << r.index;
        EXPECT_TRUE(has(shown, r.age)) << r.index;
        EXPECT_TRUE(has(shown, "ログインボーナス")) << r.index;
    }
}

TEST_F(PresentboxTest, ReceivingOneShowsTheReceiptThenTheBoxLoadsAgain) {
    // The answer names cards before currency and 1021 before 1011, so the receipt's order cannot
    // come from the order of this text. It also holds more than the one present asked for, which
    // shows that the rows are built from the balance.
    env.backend->answer("PUT", kUpdate, 200,
                        R"({"playerdata":{},"balance":{"Card":{"1021":1,"1011":1},"Currency":{"2":1000}}})");
    PresentboxLayer* box = open();
    ASSERT_NE(box, nullptr);
    engine::TableViewCell* cell = box->getList()->getTableView()->cellAtIndex(2);
    ASSERT_NE(cell, nullptr);
    auto* button = hometest::findIn<engine::ControlButton>(cell->getChildByTag(PresentboxScrollView::kCellTag));
    ASSERT_NE(button, nullptr);
    // The button of row 2 carries tag 102, and the request it leads to names id 9, the present in
    // that row.
    EXPECT_EQ(button->getTag(), 102);
    box->getList()->onPushedReceive(button, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    EXPECT_EQ(updateBodies(), std::vector<std::string>({R"({"playerpresent_ids":["9"]})"}));
    PresentboxResultLayer* receipt = popup();
    ASSERT_NE(receipt, nullptr);
    // The currency first, then the units in id order.
    PresentboxResultScrollView* rows = receipt->getList();
    ASSERT_NE(rows, nullptr);
    // One currency and two cards make three rows.
    ASSERT_EQ(rows->numberOfCellsInTableView(nullptr), 3u);
    std::vector<std::string> first = texts(rows->getTableView()->cellAtIndex(0));
    EXPECT_TRUE(has(first, "ゴールド × 1000"));
    EXPECT_TRUE(has(texts(rows->getTableView()->cellAtIndex(1)), "コルタ・ランサー × 1"));

    // Counted before the tap, so the comparison below covers the requests of the reload alone.
    std::size_t before = env.backend->requestCount();
    env.tapNode(receipt->getOkButton());
    EXPECT_NE(dynamic_cast<PresentboxScene*>(HomeEnvironment::nextScene()), nullptr);
    // The tap only queues the new scene; this frame makes it the running one, and the receipt goes
    // with the old scene.
    env.app->stepFrame();
    env.deliver();
    EXPECT_EQ(env.backend->requestCount(), before + 1);  // the list again
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(PresentboxTest, ReceivingAllSendsEveryIdAndRefusalsShowTheirTexts) {
    // Each answer serves one request, in the order given: the first receive meets 1000009, the
    // second 1006001.
    env.backend->answer("PUT", kUpdate, 400, R"({"errcode":1000009,"errmsg":"x"})", 1);
    env.backend->answer("PUT", kUpdate, 400, R"({"errcode":1006001,"errmsg":"指定されたものが見つかりません"})", 1);
    PresentboxLayer* box = open();
    ASSERT_NE(box, nullptr);
    box->onPushedReceiveAll();
    env.deliver();
    EXPECT_EQ(updateBodies(), std::vector<std::string>({R"({"playerpresent_ids":["10","11","9"]})"}));
    DialogLayer* dialog = hometest::findIn<DialogLayer>(env.app->runningScene());
    ASSERT_NE(dialog, nullptr);
    // For 1000009 the game shows its own text and not the server's "x"; for 1006001, further down,
    // the server's errmsg is shown as it came.
    EXPECT_EQ(dialog->getMessageLabel()->getString(), JP::TXT_CONST_NETWORK_PRESENT_NOTEXIST);
    EXPECT_EQ(popup(), nullptr);
    // Taken away so that the next search cannot find this first dialog again.
    dialog->removeFromParentAndCleanup(true);
    box->onPushedReceiveAll();
    env.deliver();
    dialog = hometest::findIn<DialogLayer>(env.app->runningScene());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "指定されたものが見つかりません");
    EXPECT_NE(box->getList(), nullptr) << "the list stays as it was";
}

TEST_F(PresentboxTest, LeavingKeepsTheCountAndAFailedListLeadsHome) {
    // Starts from 0, so the 3 read later, one for each present in the list, must have been written
    // during this visit. The default of -1 would show a missing key.
    engine::UserDefault::getInstance()->setIntegerForKey(PresentboxLayer::kPresentCountKey, 0);
    PresentboxLayer* box = open();
    ASSERT_NE(box, nullptr);
    box->onPushedHeaderBack();
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "MypageScene");
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(PresentboxLayer::kPresentCountKey, -1), 3);
    env.deliver();  // the home's own requests

    // The good list answer from SetUp has to go before the failing one is set for the same
    // address.
    env.backend->clearRules();
    env.answerGameLog();
    env.backend->answer("GET", kList, 400, R"({"errcode":1006001,"errmsg":"読み込めませんでした"})");
    box = open();
    ASSERT_NE(box, nullptr);
    // A refused list still leaves a layer, but one without a list.
    EXPECT_EQ(box->getList(), nullptr);
    DialogLayer* dialog = hometest::findIn<DialogLayer>(env.app->runningScene());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "読み込めませんでした");
    env.tapNode(dialog->getFirstButton());
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "MypageScene");
}

}  // namespace
