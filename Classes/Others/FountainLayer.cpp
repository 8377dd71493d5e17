/*
 * Runs a coin throw as a cycle of touch, flight, dialog and clearing. ccTouchBegan() creates the
 * coins and schedules showResult(), while update() moves them frame by frame. Closing the dialog
 * calls onResultClosed(), which removes the coins and clears m_running, the flag that blocks a new
 * throw in between.
 */
#include "Others/FountainLayer.h"

#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/misc.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"

// The coin moves at its old speed before gravity changes it. One that passes the floor is set back
// on it, and a fall at -200 turns into a rise at 100.
void FountainItem::step(float dt, float gravity, float floor) {
    if (!sprite) return;
    sprite->setPosition(sprite->getPosition() + engine::Vec2(vx * dt, vy * dt));
    vy -= gravity * dt;
    if (sprite->getPosition().y < floor) {
        sprite->setPositionY(floor);
        vy *= -0.5f;
        vx *= 0.5f;
    }
}

bool FountainLayer::init() {
    if (!engine::Layer::init()) return false;
    m_scale = misc::getDeviceType() == 0 ? 4.0f : 8.0f;
    if (engine::Sprite* background = engine::Sprite::create("dlc/fountain/background.png")) {
        background->setPosition(misc::getScreenCenter());
        background->setScale(m_scale);
        addChild(background, 0);
    }
    m_header = HeaderFooterLayer::create(false, kHeaderTypeTitleOnly, "", kButtonTypeNone, kCurrentSceneNone);
    if (m_header) addChild(m_header, 10, 2);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

bool FountainLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    if (m_running) return false;
    m_running = true;
    float w = misc::getScreenX(240), h = misc::getScreenY(320);
    for (int i = 0; i < kCoins; ++i) {
        engine::Sprite* coin = engine::Sprite::create("dlc/fountain/coin.png");
        if (!coin) continue;
        coin->setPosition(misc::getScreenXY(480, 240));
        coin->setScale(m_scale);
        coin->setOpacity(0);
        coin->runAction(engine::FadeIn::create(0.5f));
        addChild(coin, 5);
        FountainItem item;
        item.sprite = coin;
        // A random value of 0.5 gives no sideways speed and a rise of 1.5 * h; smaller values of
        // the first send the coin left, larger ones right.
        item.vx = -w / 2 + misc::randReal() * w;
        item.vy = h + misc::randReal() * h;
        m_coins.push_back(item);
    }
    if (m_header) m_header->setVisible(false);
    scheduleOnce(engine::schedule_selector(&FountainLayer::showResult), kDialogDelay);
    return true;
}

void FountainLayer::update(float dt) {
    // Both values go through the screen conversion, as the starting speeds do, so the flight
    // scales with the display.
    float gravity = misc::getScreenY(640), floor = misc::getScreenY(160);
    for (FountainItem& coin : m_coins) coin.step(dt, gravity, floor);
}

void FountainLayer::showResult(float) {
    // The count is written into the text and has to change along with kCoins.
    DialogLayer::showDialog("コイン16枚を入手しました", misc::getScreenXY(480, 320), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&FountainLayer::onResultClosed), nullptr, nullptr, nullptr);
}

void FountainLayer::onResultClosed() {
    // The list holds plain pointers to child sprites, so they are removed from the layer before
    // the list is emptied; update() then has nothing left to step.
    for (FountainItem& coin : m_coins)
        if (coin.sprite) coin.sprite->removeFromParentAndCleanup(true);
    m_coins.clear();
    if (m_header) m_header->setVisible(true);
    m_running = false;
}
