/*
 * Tests the store bridge with FakeHost in place of the platform. Outgoing calls are read back from
 * the fake's record; incoming results go to small handler objects that note what they receive,
 * either straight through the bridge's callback functions or through Host and the game's listener.
 * The bridge is one shared object with a target and a selector for each outcome, so init() clears
 * it before and after each test. It does not own its targets, so the tests decide when a receiver
 * dies. The last tests step the director's loop by hand to reach delayed callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <picojson.h>

#include "Data/Player.h"
#include "HostTestSupport.h"
#include "Platform/GameHostEvents.h"
#include "Platform/JniCallbackArg.h"
#include "Platform/StoreKitForAndroid.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/host/FakeHost.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace {

using engine::host::FakeHost;
using engine::host::Host;
using zv::JniCallbackArg;
using zv::StoreKitForAndroid;

// A purchase screen stand-in.
class Receiver : public engine::Ref {
public:
    void onSucceeded(engine::Ref* arg) { record("ok", arg); }
    void onFailed(engine::Ref* arg) { record("ng", arg); }
    std::vector<std::string> got;

private:
    void record(const std::string& kind, engine::Ref* arg) {
        auto* text = dynamic_cast<engine::String*>(arg);
        got.push_back(kind + ":" + (text ? text->getString() : std::string("<none>")));
    }
};

class StoreKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::setCurrent(&host);
        Host::markMainThread();
        store = StoreKitForAndroid::sharedStoreKitForAndroid();
        store->init();
    }
    // The bridge, the director and the pool outlive the test. Handlers, id provider, host and
    // listener are therefore removed here, while the fake host they may lead to still exists.
    void TearDown() override {
        store->init();
        StoreKitForAndroid::setPlayerIdProvider(nullptr);
        Host::setCurrent(nullptr);
        Host::setEvents(nullptr);
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
    }
    FakeHost host;
    StoreKitForAndroid* store = nullptr;
};

TEST_F(StoreKitTest, OneInstanceStartingEmpty) {
    EXPECT_EQ(StoreKitForAndroid::sharedStoreKitForAndroid(), store);
    EXPECT_EQ(store->getSucceededTarget(), nullptr);
    EXPECT_EQ(store->getSucceededSelector(), nullptr);
    EXPECT_EQ(store->getFailedTarget(), nullptr);
    EXPECT_EQ(store->getFailedSelector(), nullptr);
}

TEST_F(StoreKitTest, ProductDataCarriesIdsInOrderAndThePlayerId) {
    StoreKitForAndroid::setPlayerIdProvider([] { return std::string("user-77"); });
    const std::string ids[] = {"p1", "p2", "p3"};
    store->setProductData(ids, 3);
    auto calls = host.callsNamed("setProductData");
    ASSERT_EQ(calls.size(), 1u);
    // The fake records the ids followed by the player id in one list, so the last entry is the
    // player.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"p1", "p2", "p3", "user-77"}));
    // A null array is allowed with a count of 0 and leaves the player id alone in the record.
    store->setProductData(nullptr, 0);
    calls = host.callsNamed("setProductData");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"user-77"}));
}

TEST_F(StoreKitTest, ProductDataNamesTheLoggedInPlayerByDefault) {
    // No provider is set in this test, so the id has to come from the shared Player object.
    picojson::value login;
    ASSERT_TRUE(picojson::parse(login, std::string(R"({"player":{"id":"p-321"}})")).empty());
    Player::sharedInstance()->initWithJson(login);
    store->setProductData(std::vector<std::string>{"coin_120"});
    auto calls = host.callsNamed("setProductData");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"coin_120", "p-321"}));
    // Player is shared by the whole program, so its id is emptied again for later tests.
    ASSERT_TRUE(picojson::parse(login, std::string(R"({"player":{"id":""}})")).empty());
    Player::sharedInstance()->initWithJson(login);
}

TEST_F(StoreKitTest, PurchaseItemTraces) {
    engine::Log::Capture log;
    store->purchaseItem("coin_120");
    EXPECT_TRUE(log.contains("StoreKitForAndroid::purchaseItem called: coin_120"));
    ASSERT_EQ(host.countOf("purchaseItem"), 1u);
    EXPECT_EQ(host.callsNamed("purchaseItem")[0].args[0], "coin_120");
}

TEST_F(StoreKitTest, ResultsReachTheRegisteredHandlers) {
    auto* receiver = new Receiver();
    store->setCallbackPurchaseSucceeded(receiver, engine::callfuncO_selector(&Receiver::onSucceeded));
    store->setCallbackPurchaseFailed(receiver, engine::callfuncO_selector(&Receiver::onFailed));
    EXPECT_EQ(store->getSucceededTarget(), receiver);
    // Each new object starts with one reference, which stays with the test. The bridge only passes
    // the object on, hence the releases at the end.
    auto* ok = new JniCallbackArg("receipt");
    auto* empty = new JniCallbackArg("");
    store->purchaseItemCallbackSucceeded(ok);
    store->purchaseItemCallbackFailed(empty);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"ok:receipt", "ng:"}));
    ok->release();
    empty->release();
    receiver->release();
}

TEST_F(StoreKitTest, ResultsWithoutAHandlerOrAfterTheScreenIsGoneAreDropped) {
    auto* arg = new JniCallbackArg("late");
    store->purchaseItemCallbackSucceeded(arg);  // nothing registered
    auto* receiver = new Receiver();
    store->setCallbackPurchaseSucceeded(receiver, engine::callfuncO_selector(&Receiver::onSucceeded));
    // Registering took no reference, so this release is the last one and destroys the receiver.
    // The bridge notices and reports a null target instead of an old address.
    receiver->release();  // the purchase screen goes away
    EXPECT_EQ(store->getSucceededTarget(), nullptr);
    store->purchaseItemCallbackSucceeded(arg);  // must not touch freed memory
    arg->release();
}

namespace {
// A purchase screen whose only owner lets it go when the result arrives; it
// still notes the result afterwards.
class ClosingScreen : public engine::Ref {
public:
    void onSucceeded(engine::Ref*) {
        if (owner) {
            // The owner is copied and cleared before the release, so the one reference is given up
            // only once, even if a second result arrives.
            engine::Ref* self = owner;
            owner = nullptr;
            self->release();  // the screen is closed
        }
        // Reads a member after the last outside reference is gone. This works only because the
        // bridge holds the target itself while the handler runs.
        ++(*results);
    }
    engine::Ref* owner = nullptr;
    // Points to a counter outside the object, so the count can be read after the screen is
    // destroyed.
    int* results = nullptr;
};
}  // namespace

TEST_F(StoreKitTest, HandlerMayCloseItsOwnScreen) {
    int results = 0;
    auto* screen = new ClosingScreen();
    // The screen is made the holder of its own first reference, so the test must not release it.
    screen->owner = screen;
    screen->results = &results;
    // Observes the screen without keeping it alive.
    engine::WeakRef<ClosingScreen> weak(screen);
    store->setCallbackPurchaseSucceeded(screen, engine::callfuncO_selector(&ClosingScreen::onSucceeded));
    auto* arg = new JniCallbackArg("data");
    store->purchaseItemCallbackSucceeded(arg);
    EXPECT_EQ(results, 1);
    // Checked before the pool is cleared: the bridge's temporary hold has to end with the call and
    // may not wait for the pool.
    EXPECT_EQ(weak.get(), nullptr);
    store->purchaseItemCallbackSucceeded(arg);  // dropped: the screen is gone
    EXPECT_EQ(results, 1);
    arg->release();
    engine::AutoreleasePool::getInstance()->clear();
}

TEST_F(StoreKitTest, GameListenerRoutesPurchasesToTheStoreBridge) {
    GameHostEvents::install();
    auto* receiver = new Receiver();
    store->setCallbackPurchaseSucceeded(receiver, engine::callfuncO_selector(&Receiver::onSucceeded));
    store->setCallbackPurchaseFailed(receiver, engine::callfuncO_selector(&Receiver::onFailed));
    // Taken after the receiver exists, so only objects created for the two reports can change the
    // count.
    std::size_t before = engine::Ref::liveCount();
    Host::notifyPurchaseSucceeded("data-1");
    Host::notifyPurchaseFailed("cancel");
    // Clearing the pool frees arguments that were left to it, before the live objects are counted
    // again.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(engine::Ref::liveCount(), before);  // the argument objects are gone again
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"ok:data-1", "ng:cancel"}));
    receiver->release();
}

TEST_F(StoreKitTest, LinksAndLeaderboards) {
    host.openUrlResult = true;
    EXPECT_TRUE(StoreKitForAndroid::openUrl("https://example.com/"));
    host.openUrlResult = false;
    EXPECT_FALSE(StoreKitForAndroid::openUrl("https://example.com/"));
    openGooglePlayServicesLeaderBoard();
    postGooglePlayServicesLeaderBoard(1234);
    EXPECT_EQ(host.countOf("openLeaderBoard"), 1u);
    // The number is recorded as text.
    EXPECT_EQ(host.callsNamed("postLeaderBoard")[0].args[0], "1234");
}

TEST_F(StoreKitTest, RunCallbackCallsOnTheFrameLoopAfterADelay) {
    engine::Director* director = engine::Director::getInstance();
    auto* receiver = new Receiver();
    auto* arg = engine::String::create("hand-over");
    JniCallbackArg::runCallback(receiver, engine::callfuncO_selector(&Receiver::onSucceeded), arg);
    ASSERT_NE(director->getNotificationNode(), nullptr);
    EXPECT_TRUE(director->getNotificationNode()->isRunning());
    // Each waiting callback is a child of the holder node: one while it waits, none once it is
    // done.
    EXPECT_EQ(JniCallbackArg::holderNode()->getParent(), director->getNotificationNode());
    EXPECT_EQ(JniCallbackArg::holderNode()->getChildrenCount(), 1u);
    EXPECT_TRUE(receiver->got.empty());
    // One frame of 0.05 s is too early. After four more, at 0.25 s, the call has arrived once, and
    // three further frames up to 0.4 s bring no second one.
    director->mainLoop(0.05f);
    EXPECT_TRUE(receiver->got.empty());
    for (int i = 0; i < 4; ++i) director->mainLoop(0.05f);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"ok:hand-over"}));
    for (int i = 0; i < 3; ++i) director->mainLoop(0.05f);
    EXPECT_EQ(receiver->got.size(), 1u);
    EXPECT_EQ(JniCallbackArg::holderNode()->getChildrenCount(), 0u);
    receiver->release();
}

TEST_F(StoreKitTest, RunCallbackDropsAGoneTarget) {
    engine::Director* director = engine::Director::getInstance();
    auto* receiver = new Receiver();
    JniCallbackArg::runCallback(receiver, engine::callfuncO_selector(&Receiver::onSucceeded),
                                engine::String::create("x"));
    // The waiting callback holds no reference to its target, so this destroys the receiver before
    // the first frame.
    receiver->release();
    // Ten frames make 0.5 s, well past the 0.25 s by which the previous test gets its call. The
    // holder has to lose its child even though nobody was called.
    for (int i = 0; i < 10; ++i) director->mainLoop(0.05f);  // nothing is called into freed memory
    EXPECT_EQ(JniCallbackArg::holderNode()->getChildrenCount(), 0u);
}

}  // namespace
