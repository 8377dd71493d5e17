/*
 * Offers a test page with buttons that open the early friend layers. The invitation page and the
 * serial popup become children of this layer, while the two lists attach themselves to the running
 * scene. A friend picked in the selection list comes back to onSelected, which logs the name.
 */
#include "Friend/FriendPrototypeScene.h"

#include "Friend/FriendInviteLayer.h"
#include "Friend/FriendListLayer.h"
#include "Friend/FriendSerialLayer.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"

bool FriendPrototypeLayer::init() {
    if (!DeveloperTestLayer::init()) return false;
    // The four page buttons share x 200 and step down by 80, from 500 to 260.
    addButton("招待ページ", 200, 500, engine::cccontrol_selector(&FriendPrototypeLayer::onPushedInvite), 24);
    addButton("フレンド選択", 200, 420, engine::cccontrol_selector(&FriendPrototypeLayer::onPushedList), 24);
    addButton("未承認一覧", 200, 340, engine::cccontrol_selector(&FriendPrototypeLayer::onPushedNotAccepted), 24);
    addButton("シリアル入力", 200, 260, engine::cccontrol_selector(&FriendPrototypeLayer::onPushedSerial), 24);
    addButton("戻る", 720, 20, engine::cccontrol_selector(&FriendPrototypeLayer::onPushedBack));
    return true;
}

void FriendPrototypeLayer::onPushedInvite(engine::Ref*, engine::ControlEvent) {
    if (FriendInviteLayer* page = FriendInviteLayer::create()) addChild(page, 50);
}

void FriendPrototypeLayer::onPushedList(engine::Ref*, engine::ControlEvent) {
    // No cancel callback is passed, so going back from the list reports nothing here.
    FriendListLayer::showSelectOne("フレンドを選んでください", this, engine::callfuncO_selector(&FriendPrototypeLayer::onSelected),
                                   nullptr, nullptr);
}

void FriendPrototypeLayer::onPushedNotAccepted(engine::Ref*, engine::ControlEvent) { FriendListLayer::showNotAccepted(); }

void FriendPrototypeLayer::onPushedSerial(engine::Ref*, engine::ControlEvent) {
    if (FriendSerialLayer* popup = FriendSerialLayer::create()) addChild(popup, 50);
}

void FriendPrototypeLayer::onSelected(engine::Ref* name) {
    // The cast skips null and objects that are not strings; picking row 3 logs the name ユーザー3番.
    if (auto* text = dynamic_cast<engine::String*>(name)) engine::log("FriendPrototypeLayer: %s", text->getString().c_str());
}
