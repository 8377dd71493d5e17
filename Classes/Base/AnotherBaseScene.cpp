/*
 * Builds the screen of one visited player and turns its buttons into network requests. The scene's
 * factory wraps a layer around a PlayerModel, which the layer retains and takes the id for its
 * requests from. A tap that passes its guard shows the loading layer and starts an ApiManager
 * call; the callback hides the loading layer and reads the outcome back from ApiManager.
 * Collecting the core goes on into an effect, and m_collecting stays set from the tap until
 * onSfxFinished. A visit ends by replacing this scene with another of the same kind.
 */
#include "Base/AnotherBaseScene.h"

#include <cstdio>

#include "Base/BaseBgLayer.h"
#include "Base/BaseTexts.h"
#include "Base/OrbicoreDirector.h"
#include "Base/OrbicoreSfxLayer.h"
#include "Data/PlayerModel.h"
#include "Home/MypageRoad.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Clock.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

engine::Vec2 design(float x, float y) { return misc::getScreenXY(x, y); }

void centreDialog(const std::string& text) {
    DialogLayer::showDialog(text, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- scene

AnotherBaseScene* AnotherBaseScene::create(PlayerModel* player) {
    if (!player) return nullptr;
    auto* scene = new AnotherBaseScene();
    if (!scene->init()) {
        // Until autorelease() hands the object to the pool nobody else owns it, so a failed init
        // has to delete it here.
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    auto* layer = new AnotherBaseLayer();
    if (!layer->init(player)) {
        // The scene is already autoreleased at this point and needs no delete. The layer does; its
        // init fails before it retains the player, so the destructor has nothing to release.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

AnotherBaseLayer* AnotherBaseScene::getLayer() const { return dynamic_cast<AnotherBaseLayer*>(getChildByTag(kLayerTag)); }

// ---------------------------------------------------------------- layer

AnotherBaseLayer::~AnotherBaseLayer() {
    // Balances the retain in init; m_player is still null when init failed.
    if (m_player) m_player->release();
}

std::string AnotherBaseLayer::greetingOf(const std::string& comment) {
    return comment.empty() ? std::string(JP::TXT_ANOTHER_BASE_GREETING) : comment;
}

std::string AnotherBaseLayer::barText(int level, const std::string& name, const std::string& comment) {
    // Text that does not fit is cut to 1023 bytes plus the terminator. The format must take an int
    // and then two strings, in the order of the arguments.
    char text[1024];
    std::snprintf(text, sizeof text, JP::TXT_ANOTHER_BASE_BAR, level, name.c_str(), greetingOf(comment).c_str());
    return text;
}

// Without a player the id is an empty string, so callers need no null check of their own.
std::string AnotherBaseLayer::visitedId() const { return m_player ? m_player->getUserId() : std::string(); }

BaseBgLayer* AnotherBaseLayer::getBackground() const {
    return dynamic_cast<BaseBgLayer*>(getChildByTag(kBackgroundTag));
}

bool AnotherBaseLayer::init(PlayerModel* player) {
    if (!engine::Layer::init() || !player) return false;
    m_player = player;
    // The model can come straight from ApiManager's last response, as it does in searchComplete,
    // so the layer holds its own reference for as long as it lives.
    m_player->retain();
    // The old entries are cleared before the request button registers below; done later, this
    // would wipe out the new entry as well.
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::unregisterAllMethods();
    int core = OrbicoreDirector::sharedInstance()->getLevel(visitedId());
    engine::Random& random = engine::Random::shared();
    // The visited player's facility levels are not used: both are drawn afresh each time the
    // screen is built. A random value of 79 gives 79 % 40 + 1 = 40 and so picture index 4, while 8
    // gives 9 and index 1. The results are never negative, so createWithLevels does not fall back
    // to the own factories.
    int base = randomLevel(static_cast<unsigned>(random.next()));
    int maker = randomLevel(static_cast<unsigned>(random.next()));
    if (BaseBgLayer* background = BaseBgLayer::createWithLevels(base, maker, core)) addChild(background, 0, kBackgroundTag);
    // Returns null, with nothing added, when the button cannot be made; a caller that uses the
    // result has to test it. Order 10 puts these buttons above the leader picture (5) and the
    // core's touch area (9), but below the bar (20) and the header (100).
    auto button = [this](const char* picture, float x, float y, engine::SEL_CCControlHandler action) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        b->setPosition(design(x, y));
        b->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(b, 10);
        return b;
    };
    button("dlc/base/visit_btn.png", 715, 525, engine::cccontrol_selector(&AnotherBaseLayer::onVisitButton));
    if (engine::ControlButton* request =
            button("dlc/friend/request_btn.png", 875, 525, engine::cccontrol_selector(&AnotherBaseLayer::onFriendButton)))
        TutorialLayer::registerNode("Base_AnotherBase_RequestFriend", request);
    button("dlc/base/message_exchange.png", 875, 455, engine::cccontrol_selector(&AnotherBaseLayer::onMessageButton));
    // An id of 0 or less means no leader picture. The id is padded to five digits, so 123 loads
    // "00123.png".
    if (player->getLeaderCardId() > 0) {
        char path[64];
        std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", player->getLeaderCardId());
        if (engine::Sprite* leader = engine::Sprite::create(path)) {
            leader->setPosition(design(250, 285));
            leader->setScale(0.8f);
            addChild(leader, 5);
        }
    }
    // The core is an animation inside the background and takes no taps itself. This button has a
    // size instead of a picture and is centred on (480, 320), the point where BaseBgLayer places
    // the core; the two positions must stay equal.
    engine::Vec2 area = misc::getScreenXyIgnoredBorder(180, 180);
    if (engine::ControlButton* coreButton = misc::createControlButton(engine::Size(area.x, area.y))) {
        coreButton->setPosition(design(480, 320));
        coreButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&AnotherBaseLayer::onCoreButton),
                                                        engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(coreButton, 9);
    }
    // The text is kept as a member too, so getBarText works even when the log layer could not be
    // made.
    m_bar = barText(player->getLevel(), player->getName(), player->getProfile());
    if (engine::Node* bar = MypageRoad::createLogLayer(m_bar)) addChild(bar, 20, kLogTag);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_ANOTHER_BASE_TITLE, kButtonTypeNone,
                                      kCurrentSceneNone))
        addChild(header, 100);
    TutorialLayer::show(kPassiveTipsAnotherBase);
    return true;
}

void AnotherBaseLayer::onExit() {
    engine::Layer::onExit();
}

void AnotherBaseLayer::onPushedVisit() {
    // The visible loading layer doubles as the guard here: a second tap during the search is
    // dropped.
    if (LightLoadingLayer::isShow()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->getPlayerProfile("", this, engine::callfunc_selector(&AnotherBaseLayer::searchComplete));
}

void AnotherBaseLayer::searchComplete() {
    LightLoadingLayer::hide();
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getGetPlayerProfileErrorMessage();
    PlayerModel* profile = api->getGetPlayerProfileResponse();
    // A missing profile counts as a failure even without a message; the general network text then
    // stands in for the empty one.
    if (!error.empty() || !profile) {
        centreDialog(error.empty() ? JP::TXT_CONST_NETWORK_FAILED : error);
        return;
    }
    // The next scene is built first, so a null result leaves this screen with its background. Once
    // the new background exists it has taken over the shared effect layer, and the old one's
    // destructor, no longer finding itself as parent, leaves the new animations alone.
    AnotherBaseScene* next = AnotherBaseScene::create(profile);
    if (!next) return;
    if (BaseBgLayer* background = getBackground()) background->removeFromParentAndCleanup(true);
    SceneRoad::replaceSceneWithDoor(next, SceneRoad::kDoorVisit);
}

void AnotherBaseLayer::onPushedRequestFriend() {
    if (!m_player || NetworkManager::sharedInstance()->isRequest()) return;
    ApiManager::sharedInstance()->putFriendUpdate(visitedId(), m_player->getName(), JP::TXT_FRIEND_REQUEST, true, this,
                                                  engine::callfunc_selector(&AnotherBaseLayer::onRepsondRequestFriend));
    LightLoadingLayer::show(true, nullptr);
}

void AnotherBaseLayer::onRepsondRequestFriend() {
    LightLoadingLayer::hide();
    centreDialog(ApiManager::sharedInstance()->getPutFriendUpdateResponse());
}

void AnotherBaseLayer::onPushedSendMessage() {
    // The text typed here arrives in onPushedSendMessageOk as an engine::Ref. The length limit is
    // set on the returned dialog, hence the null test.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            "", design(480, 320), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&AnotherBaseLayer::onPushedSendMessageOk), nullptr, nullptr,
            engine::String::create(JP::TXT_SEND_MESSAGE), engine::String::create("bic/dialog/window/message_exchange.png"),
            true))
        dialog->setMaxLength(45);
}

void AnotherBaseLayer::onPushedSendMessageOk(engine::Ref* text) {
    auto* typed = engine::as<engine::String>(text);
    // Anything but a non-empty engine::String is dropped without a message, and so is a
    // confirmation while the loading layer is up.
    if (!typed || typed->getString().empty() || LightLoadingLayer::isShow()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->postMessage(visitedId(), typed->getString(), this,
                                              engine::callfunc_selector(&AnotherBaseLayer::onRespondPostMessage));
}

void AnotherBaseLayer::onRespondPostMessage() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPostMessageErrorMessage();
    centreDialog(error.empty() ? std::string(JP::TXT_SEND_MESSAGE_DONE) : error);
}

void AnotherBaseLayer::onPushedOrbicore() {
    // The request test alone would not do: the request is over while the effect still plays, and
    // m_collecting blocks taps during that time too.
    if (m_collecting || NetworkManager::sharedInstance()->isRequest()) return;
    m_collecting = true;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putStopeUpdate(visitedId(), this,
                                                 engine::callfunc_selector(&AnotherBaseLayer::onRespondOrbicore));
}

void AnotherBaseLayer::onRespondOrbicore() {
    LightLoadingLayer::hide();
    // On an error the stored time and the core picture stay as they were. onSfxFinished still has
    // to run, because it clears m_collecting and shows the message.
    if (!ApiManager::sharedInstance()->getPutStopeUpdateErrorMessage().empty()) {
        onSfxFinished();
        return;
    }
    OrbicoreDirector* core = OrbicoreDirector::sharedInstance();
    // The collection is recorded and saved before the effect starts, so the record does not depend
    // on the animation reaching its end.
    core->setLastStopeTime(visitedId());
    core->saveToLocalStorage();
    OrbicoreSfxLayer* effect = OrbicoreSfxLayer::show(getBackground());
    // Without an effect nothing would call the two callbacks, so both steps run at once: first the
    // core picture changes, then the result is shown.
    if (!effect) {
        onScreenCovered();
        onSfxFinished();
        return;
    }
    effect->setOnScreenCoveredCallback(this, engine::callfunc_selector(&AnotherBaseLayer::onScreenCovered));
    effect->setOnFinishedCallback(this, engine::callfunc_selector(&AnotherBaseLayer::onSfxFinished));
}

// Level 0 selects the "orbi_level1" animation. The effect calls this when it covers the screen,
// which hides the switch. The background may be gone by then, hence the test.
void AnotherBaseLayer::onScreenCovered() {
    if (BaseBgLayer* background = getBackground()) background->updateOrbicore(0);
}

// Common end of success and failure. It reads the error again to choose between the server's
// result text with the sound and the error text without it.
void AnotherBaseLayer::onSfxFinished() {
    m_collecting = false;
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getPutStopeUpdateErrorMessage();
    if (error.empty()) misc::playSe(kCollectSe);
    DialogLayer::showDialogAdjustFontSize(error.empty() ? api->getPutStopeUpdateResult() : error, misc::getScreenCenter(),
                                          kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
}
