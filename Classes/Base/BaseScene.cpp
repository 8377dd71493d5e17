/*
 * Builds the player's own base on screen and runs its interactions. BaseScene::create wraps a
 * BaseLayer, which builds its picture, buttons, gauge and header the first time it enters. A
 * button's handler tests isBusy, then either zooms the background and opens a dialog, or sends a
 * request behind the loading layer and carries on in the answer's callback. The background's
 * running actions lock the screen during a zoom, m_collecting locks the core, and
 * BaseScene::m_friendGauge decides which form of the gauge is built. The answer callbacks hide the
 * loading layer again whether the request succeeded or failed.
 */
#include "Base/BaseScene.h"

#include <picojson.h>

#include <algorithm>

#include "Base/AnotherBaseScene.h"
#include "Base/BaseBgLayer.h"
#include "Base/BaseReinforceLayer.h"
#include "Base/BaseTexts.h"
#include "Base/ItemDevelopLayer.h"
#include "Base/OrbicoreDirector.h"
#include "Base/OrbicoreSfxLayer.h"
#include "Data/DbUtilities.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Others/OthersRoad.h"
#include "SSPlayer/SSPlayer.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr const char* kFriendGaugePath = "friendgauge";
constexpr const char* kFriendGaugeTag = "present";
// Shared by both forms of the gauge button; each form removes the other before it is added, so the
// tag stays unique in the layer.
constexpr int kGaugeTag = 300;

engine::Vec2 design(float x, float y) { return misc::getScreenXY(x, y); }

// With the default null target and selector the dialog has no callback and is a plain notice.
void okDialog(const std::string& text, const engine::Vec2& at, engine::Ref* target = nullptr,
              engine::SEL_CallFunc selector = nullptr) {
    DialogLayer::showDialog(text, at, kDialogLayerTypeOk, target, selector, nullptr, nullptr);
}

// An object that is not a String reads as an empty text, which the handlers of both edit boxes
// refuse to send.
std::string textOf(engine::Ref* object) {
    auto* s = engine::as<engine::String>(object);
    return s ? s->getString() : std::string();
}

// The helper hands the animation back through `player`, which stays null when none was made;
// callers must test the result before adding it. The animation is already looping when returned,
// so one that should wait has to be stopped by the caller.
SSPlayer* namedLoop(const char* file, float x, float y) {
    SSPlayer* player = nullptr;
    SSPlayerHelper::createFromFile(nullptr, &player, nullptr, file, "dlc/named_ssba/");
    if (!player) return nullptr;
    player->playAtLoop();
    player->setScale(misc::getScreenRate(0.47f));
    player->setPosition(design(x, y));
    return player;
}

}  // namespace

// Static, so a value stored before the scene is created is there when the layer enters, and it
// outlives the scene. It has to be set before onEnter, since the gauge is not rebuilt when the
// value merely changes.
int BaseScene::m_friendGauge = 0;

// ---------------------------------------------------------------- scene

BaseScene* BaseScene::create(bool dawn) {
    // Until autorelease is called the scene belongs to this function, hence the delete when init
    // fails. Once it is autoreleased, a missing layer needs only the null return.
    auto* scene = new BaseScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_dawn = dawn;
    BaseLayer* layer = BaseLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    // The cover sits at 1000, above the header at 100 and the dialogs at 200, so the whole screen
    // brightens from black. It fades within 0.5 s and then removes itself.
    if (dawn) {
        engine::Size display(misc::getDisplayWD(), misc::getDisplayHT());
        if (engine::LayerColor* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), display.width,
                                                                   display.height)) {
            layer->addChild(black, 1000);
            black->runAction(engine::Sequence::create(engine::FadeOut::create(0.5f), engine::RemoveSelf::create()));
        }
    }
    return scene;
}

BaseLayer* BaseScene::getLayer() const { return dynamic_cast<BaseLayer*>(getChildByTag(kLayerTag)); }

// ---------------------------------------------------------------- layer

BaseLayer* BaseLayer::create() {
    auto* layer = new BaseLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The tutorial's old entries are cleared here and not in onEnter's button code, because addButton
// registers the new nodes one by one and a later clearing would drop them. Only onPushedRename is
// registered as a method, so that the tutorial can open the rename box without a visible button.
BaseLayer::BaseLayer() {
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::unregisterAllMethods();
    TutorialLayer::registerMethod("onPushedRename", this, engine::callfunc_selector(&BaseLayer::onPushedRename));
}

// Balances the two retains of onEnter. The pointers are null when the layer never entered or a
// button could not be made.
BaseLayer::~BaseLayer() {
    if (m_renameButton) m_renameButton->release();
    if (m_commentButton) m_commentButton->release();
}

bool BaseLayer::init() { return engine::Layer::init(); }

// Gives null when the picture yields no button, and then nothing is registered with the tutorial
// either. The button becomes a child of the layer, which keeps it alive.
engine::ControlButton* BaseLayer::addButton(const char* picture, float x, float y, engine::SEL_CCControlHandler action,
                                            const char* tutorialKey) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(design(x, y));
    button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 10);
    if (tutorialKey) TutorialLayer::registerNode(tutorialKey, button);
    return button;
}

void BaseLayer::onEnter() {
    engine::Layer::onEnter();
    // A node can enter more than once, for example when a scene pushed over it is closed. Without
    // this guard a second entry would add every button again and overwrite the rest position with
    // whatever the background has then.
    if (m_built) return;
    m_built = true;
    misc::playBgm(kBgm, true);
    if (BaseBgLayer* background = BaseBgLayer::createWithLevels(-1, -1, -1)) {
        addChild(background, 0, kBackgroundTag);
        // Taken before any zoom can run, because restBackground returns to exactly these values
        // after each zoom out.
        m_restPosition = background->getPosition();
        m_restScale = background->getScale();
    }
    addButton("dlc/base/item_develop_btn.png", 860, 185, engine::cccontrol_selector(&BaseLayer::onDevelopButton),
              "Base_ItemDevelop");
    addButton("dlc/base/base_reinforce_btn.png", 100, 185, engine::cccontrol_selector(&BaseLayer::onReinforceButton),
              "Base_Reinforce");
    addButton("dlc/base/visit_btn.png", 860, 450, engine::cccontrol_selector(&BaseLayer::onVisitButton), "Base_Visit");
    // The core is part of the background picture, so its button is a bare touch area of 180 by 180
    // around the screen's middle. At 9 it lies below the picture buttons at 10.
    engine::Vec2 core = misc::getScreenXyIgnoredBorder(180, 180);
    if (engine::ControlButton* button = misc::createControlButton(engine::Size(core.x, core.y))) {
        button->setPosition(design(480, 320));
        button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BaseLayer::onCoreButton),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(button, 9);
        TutorialLayer::registerNode("Base_Orbicore", button);
    }
    buildFriendGauge();
    // Renaming is reached through the tutorial, the comment through the options: both buttons stay off the screen.
    if ((m_renameButton = misc::createControlButton("dlc/base/user_name_change.png"))) {
        // The button is not added to any parent, so this retain is all that keeps it alive once
        // the autorelease pool is emptied; the destructor's release depends on it.
        m_renameButton->retain();
        m_renameButton->setPosition(design(745, 540));
        m_renameButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BaseLayer::onRenameButton),
                                                            engine::ControlEvent::TOUCH_UP_INSIDE);
    }
    if ((m_commentButton = misc::createControlButton("dlc/base/comment_entry.png"))) {
        m_commentButton->retain();
        m_commentButton->setPosition(design(745, 480));
        m_commentButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BaseLayer::onCommentButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    }
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, JP::TXT_BASE_TITLE, kButtonTypeBack, kCurrentSceneBase)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&BaseLayer::onPushedHeaderBack));
        addChild(header, 100);
    }
    TutorialLayer::show(kPassiveTipsBase);
}

void BaseLayer::onExit() {
    // The gauge's 2.5 s wait runs as an action of this layer. Stopping it here keeps the present
    // from being requested after the screen has been left.
    stopAllActions();
    engine::Layer::onExit();
}

BaseBgLayer* BaseLayer::getBackground() const { return dynamic_cast<BaseBgLayer*>(getChildByTag(kBackgroundTag)); }

// Counts the actions of the background node only: the zoom in with its closing wait of 0.5 s, and
// the zoom out. An open dialog does not by itself make the screen busy, and without a background
// the answer is false.
bool BaseLayer::isBusy() const {
    BaseBgLayer* background = getBackground();
    return background && background->getNumberOfRunningActions() > 0;
}

// ---------------------------------------------------------------- zoom

void BaseLayer::zoomIn(float aboutX, engine::SEL_CallFunc done) {
    // Without a background there is nothing to zoom and `done` is not called, so the dialog does
    // not open either.
    BaseBgLayer* background = getBackground();
    if (!background) return;
    // The shift makes up for the threefold growth about the screen's middle. For aboutX 260 it is
    // (480 - 260) * 3 = 660 design units to the right, for 700 it is 660 to the left, which brings
    // the chosen column to the middle.
    engine::Vec2 by = (design(480, 320) - design(aboutX, 320)) * kZoomScale;
    // Growth and shift share one second, then the picture rests for 0.5 s, so `done` comes 1.5 s
    // after the tap.
    background->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleBy::create(1.0f, kZoomScale), engine::MoveBy::create(1.0f, by)),
        engine::DelayTime::create(0.5f), engine::CallFunc::create(this, done)));
}

// The two columns are chosen so that the shift undoes that of zoomIn. For the reinforcement (260 -
// 2240) * 0.333 gives about -659 against +660, for the development (700 + 1285) * 0.333 gives
// about 661 against -660. Changing a zoom scale or a column of zoomIn means working these figures
// out again.
void BaseLayer::zoomOut(float fromX, float toX) {
    BaseBgLayer* background = getBackground();
    if (!background) return;
    engine::Vec2 by = (design(fromX, 320) - design(toX, 320)) * kZoomOutScale;
    // The figures leave the picture at 0.999 of its size, a little off its place: it is set back once out.
    background->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleBy::create(1.0f, kZoomOutScale), engine::MoveBy::create(1.0f, by)),
        engine::CallFunc::create([this] { restBackground(); })));
}

// Without this step the small errors would add up: after ten zooms in and out the picture would
// stand at 0.999 to the tenth power, about 0.990 of its size.
void BaseLayer::restBackground() {
    if (BaseBgLayer* background = getBackground()) {
        background->setScale(m_restScale);
        background->setPosition(m_restPosition);
    }
}

void BaseLayer::onClickBaseReinforce() {
    if (isBusy()) return;
    misc::playSe(kTapSe);
    zoomIn(260, engine::callfunc_selector(&BaseLayer::onEndZoomBaseReinforce));
}

// Runs at the end of the zoom's sequence. The dialog gets the way back as its cancel callback, so
// closing it is what starts the zoom out. The tutorial event goes out even when no dialog could be
// made.
void BaseLayer::onEndZoomBaseReinforce() {
    if (BaseReinforceLayer* dialog = BaseReinforceLayer::create()) {
        dialog->setCancelButtonCallback(this, engine::callfunc_selector(&BaseLayer::onZoomOutBaseReinforce));
        addChild(dialog, 200);
    }
    TutorialLayer::sendEvent("on_pushed_Base_Reinforce");
}

void BaseLayer::onZoomOutBaseReinforce() { zoomOut(260, 2240); }

void BaseLayer::onClickItemDevelop() {
    if (isBusy()) return;
    misc::playSe(kTapSe);
    // Column 700 must match the first argument in onZoomOutItemDevelop, or the picture would
    // visibly jump when it is set back.
    zoomIn(700, engine::callfunc_selector(&BaseLayer::onEndZoomItemDevelop));
}

void BaseLayer::onEndZoomItemDevelop() {
    if (ItemDevelopLayer* dialog = ItemDevelopLayer::create()) {
        dialog->setCancelButtonCallback(this, engine::callfunc_selector(&BaseLayer::onZoomOutItemDevelop));
        addChild(dialog, 200);
    }
    TutorialLayer::sendEvent("on_pushed_Base_ItemDevelop");
}

void BaseLayer::onZoomOutItemDevelop() { zoomOut(700, -1285); }

// ---------------------------------------------------------------- visit

void BaseLayer::onPushedVisit() {
    if (isBusy() || NetworkManager::sharedInstance()->isRequest()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->getPlayerProfile("", this, engine::callfunc_selector(&BaseLayer::searchComplete));
}

// Handles both outcomes of the profile request. An error text from the request is shown as it is;
// a missing profile without one gets the general network failure text.
void BaseLayer::searchComplete() {
    LightLoadingLayer::hide();
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getGetPlayerProfileErrorMessage();
    PlayerModel* profile = api->getGetPlayerProfileResponse();
    if (!error.empty() || !profile) {
        okDialog(error.empty() ? JP::TXT_CONST_NETWORK_FAILED : error, misc::getScreenCenter());
        return;
    }
    engine::Scene* next = AnotherBaseScene::create(profile);
    if (!next) return;
    // Done only once the next scene exists, so a failed creation leaves this base intact.
    if (BaseBgLayer* background = getBackground()) background->removeFromParentAndCleanup(true);
    SceneRoad::replaceSceneWithDoor(next, SceneRoad::kDoorVisit);
}

// ---------------------------------------------------------------- friend gauge

bool BaseLayer::isFullFriendGauge() {
    int maximum = DbUtilities::sharedInstance()->getFriendGaugeMax();
    return BaseScene::m_friendGauge >= maximum;
}

void BaseLayer::buildFriendGauge() {
    if (isFullFriendGauge()) createFriendGaugeFull();
    else createFriendGauge();
}

void BaseLayer::removeFriendGauge() {
    // The casts give the button and the two animations one common pointer type for the list. The
    // bar is missing from it because it is a child of the button and goes with it; only its
    // pointer has to be cleared.
    for (engine::Node* n : {static_cast<engine::Node*>(m_gaugeButton), static_cast<engine::Node*>(m_gaugeFull),
                            static_cast<engine::Node*>(m_gaugeTap)})
        if (n) n->removeFromParentAndCleanup(true);
    m_gaugeButton = nullptr;
    m_gaugeBar = nullptr;
    m_gaugeFull = nullptr;
    m_gaugeTap = nullptr;
}

void BaseLayer::createFriendGauge() {
    removeFriendGauge();
    m_gaugeButton = misc::createControlButton("dlc/base/friendgauge.png");
    if (!m_gaugeButton) return;
    m_gaugeButton->setPosition(design(820, 535));
    addChild(m_gaugeButton, 10, kGaugeTag);
    TutorialLayer::registerNode("Base_Friendgauge", m_gaugeButton);
    const engine::Size& size = m_gaugeButton->getContentSize();
    // A reference to the button's present position, not a copy. The bar's offset below is worked
    // out from it, so the button may move to its final place only afterwards; moving it earlier
    // would shift the bar.
    const engine::Vec2& at = m_gaugeButton->getPosition();
    if (engine::LayerColor* bar = engine::LayerColor::create(engine::Color4B(255, 212, 0, 255), size.width * 0.923f,
                                                             size.height / 2.7f)) {
        bar->ignoreAnchorPointForPosition(false);
        // The anchor at the left edge makes the bar grow to the right when it is scaled, with its
        // left end fixed.
        bar->setAnchorPoint(engine::Vec2(0, 0.5f));
        bar->setPosition(engine::Vec2(at.x * 0.01f, at.y * 0.012f));
        int maximum = DbUtilities::sharedInstance()->getFriendGaugeMax();
        // A gauge of 30 with a maximum of 100 gives 0.3, so the bar fills three tenths of its full
        // width. A maximum of 0 or less gives 0 instead of a division by zero, and the clamp below
        // keeps the bar inside the frame.
        float rate = maximum > 0 ? static_cast<float>(BaseScene::m_friendGauge) / static_cast<float>(maximum) : 0.0f;
        bar->setScaleX(std::max(0.0f, std::min(1.0f, rate)));
        m_gaugeButton->addChild(bar, 5);
        m_gaugeBar = bar;
    }
    m_gaugeButton->setPosition(design(819.5f, 526.5f));
    m_gaugeButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BaseLayer::onGaugeButton),
                                                       engine::ControlEvent::TOUCH_UP_INSIDE);
}

// Builds the full gauge from three parts: a looping animation, a bare touch area above it at 11,
// and a second animation for the tap. Any of them may be missing, so later code tests each
// pointer.
void BaseLayer::createFriendGaugeFull() {
    removeFriendGauge();
    if ((m_gaugeFull = namedLoop("friend_gage_max.ssba", 819.5f, 566.5f))) addChild(m_gaugeFull, 10);
    engine::Vec2 area = misc::getScreenXyIgnoredBorder(225, 70);
    if ((m_gaugeButton = misc::createControlButton(engine::Size(area.x, area.y)))) {
        m_gaugeButton->setPosition(design(819.5f, 526.5f));
        m_gaugeButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BaseLayer::onGaugeButton),
                                                           engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_gaugeButton, 11, kGaugeTag);
        TutorialLayer::registerNode("Base_Friendgauge", m_gaugeButton);
    }
    if ((m_gaugeTap = namedLoop("friend_gage_tap.ssba", 819.5f, 566.5f))) {
        // namedLoop starts it at once; it waits stopped and hidden until onPushFriendGauge shows
        // it.
        m_gaugeTap->stop();
        m_gaugeTap->setVisible(false);
        addChild(m_gaugeTap, 10);
    }
}

void BaseLayer::onPushFriendGauge() {
    if (isBusy()) return;
    misc::playSe(kTapSe);
    // The tap sound has already played, so a gauge that is not full still answers the tap, but
    // with nothing more. The layer's own running actions are tested because during the 2.5 s wait
    // no request is under way yet that could refuse a second tap.
    if (!isFullFriendGauge() || NetworkManager::sharedInstance()->isRequest() || getNumberOfRunningActions() > 0) return;
    if (m_gaugeButton) m_gaugeButton->setEnabled(false);
    if (m_gaugeFull) {
        m_gaugeFull->removeFromParentAndCleanup(true);
        m_gaugeFull = nullptr;
    }
    if (m_gaugeTap) {
        m_gaugeTap->setVisible(true);
        m_gaugeTap->playAtLoop();
    }
    LightLoadingLayer::show(true, nullptr);
    // The tap animation plays for 2.5 s, then comes the flash, and the flash's callback sends the
    // request. The loading layer stays up through all of it.
    runAction(engine::Sequence::create(engine::DelayTime::create(2.5f),
                                       engine::CallFunc::create([this] { flashThenRequest(); })));
}

void BaseLayer::flashThenRequest() {
    misc::playSe(kFlashSe);
    misc::Flash(this, engine::callfunc_selector(&BaseLayer::onNetworkRequestFriendGauge));
}

void BaseLayer::onNetworkRequestFriendGauge() {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (network->isRequest()) {
        // Sent now it would be dropped unanswered: the gauge stays as it was.
        LightLoadingLayer::hide();
        buildFriendGauge();
        return;
    }
    // The answer comes to networkComplete, which has to rebuild the gauge because the tap disabled
    // its button.
    network->NetworkRequestPost(ServerConfig::domainUrl() + kFriendGaugePath, "{}", kFriendGaugeTag, this,
                                engine::network::httpresponse_selector(&BaseLayer::networkComplete));
}

void BaseLayer::networkComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (network->onNetworkRequestComplete(response)) {
        // Must be set before buildFriendGauge at the end, which chooses the form of the gauge by
        // this value. On a failure the value is kept, so the full gauge comes back with an enabled
        // button and can be tapped again.
        BaseScene::m_friendGauge = 0;
        engine::String* text = DbUtilities::sharedInstance()->getMessage("TXT_BASE_FRIENDGAUGE_PRESENT_COMP");
        okDialog(text ? text->getString() : std::string(), design(480, 320));
    } else {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
    }
    LightLoadingLayer::hide();
    buildFriendGauge();
}

// ---------------------------------------------------------------- name and comment

void BaseLayer::onPushedRename() {
    if (isBusy()) return;
    // The entered text goes to onPushedRenameYes. The box may fail to open, so the limit of 10 is
    // set only when there is one.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            "", design(480, 320), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&BaseLayer::onPushedRenameYes), nullptr, nullptr,
            engine::String::create(JP::TXT_CHANGE_NAME), engine::String::create("bic/dialog/window/name_change.png"),
            true))
        dialog->setMaxLength(10);
}

void BaseLayer::onPushedRenameYes(engine::Ref* text) {
    std::string name = textOf(text);
    if (name.empty()) {
        okDialog(JP::TXT_CHANGE_NAME_EMPTY, misc::getScreenCenter());
        return;
    }
    // A visible loading layer means that something is already being sent, so a second confirmation
    // is dropped without a message.
    if (LightLoadingLayer::isShow()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putPlayerUpdateName(name, this, engine::callfunc_selector(&BaseLayer::onRespondRename));
}

void BaseLayer::onRespondRename() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage();
    if (!error.empty()) {
        okDialog(error, misc::getScreenCenter());
        return;
    }
    // The header's refresh is handed to the dialog as its callback, so it is left to the dialog
    // and not run here.
    okDialog(JP::TXT_CHANGE_NAME_DONE, misc::getScreenCenter(), HeaderFooterLayer::sharedInstance(),
             engine::callfunc_selector(&HeaderFooterLayer::refresh));
}

// Unlike the rename box, this one opens with the current text in it, and its limit is 30.
void BaseLayer::onPushedUpdateProfileComment() {
    if (isBusy()) return;
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            Player::sharedInstance()->getProfile(), design(480, 320), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&BaseLayer::onPushedUpdateProfileCommentYes), nullptr, nullptr,
            engine::String::create(JP::TXT_CHANGE_COMMENT),
            engine::String::create("bic/dialog/window/comment_entry.png"), true))
        dialog->setMaxLength(30);
}

void BaseLayer::onPushedUpdateProfileCommentYes(engine::Ref* text) {
    std::string comment = textOf(text);
    // An empty comment is dropped without a notice, where an empty name gets a dialog; a comment
    // therefore cannot be cleared from here.
    if (comment.empty() || LightLoadingLayer::isShow()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putPlayerUpdateProfile(
        comment, this, engine::callfunc_selector(&BaseLayer::onRespondUpdateProfileComment));
}

void BaseLayer::onRespondUpdateProfileComment() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPutPlayerUpdateProfileErrorMessage();
    okDialog(error.empty() ? std::string(JP::TXT_CHANGE_COMMENT_DONE) : error, misc::getScreenCenter());
}

// ---------------------------------------------------------------- power core

void BaseLayer::onPushedOrbicore() {
    // m_collecting is needed beside the request test because the effect goes on after the answer
    // has arrived, when no request is running. It stays set until onOrbicoreSfxFinished, so every
    // path of the answer has to end there or the core would no longer react.
    if (isBusy() || m_collecting || NetworkManager::sharedInstance()->isRequest()) return;
    m_collecting = true;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putStopeUpdate(Player::sharedInstance()->getUserId(), this,
                                                 engine::callfunc_selector(&BaseLayer::onRespondOrbicore));
}

void BaseLayer::onRespondOrbicore() {
    LightLoadingLayer::hide();
    if (!ApiManager::sharedInstance()->getPutStopeUpdateErrorMessage().empty()) {
        // Skips the effect and the timer; the called method reads the error again and shows it.
        onOrbicoreSfxFinished();
        return;
    }
    OrbicoreDirector* core = OrbicoreDirector::sharedInstance();
    // The new time is set and saved before the effect starts, so the stored timer does not depend
    // on the animation reaching its end.
    core->setLastStopeTime(Player::sharedInstance()->getUserId());
    core->saveToLocalStorage();
    OrbicoreSfxLayer* effect = OrbicoreSfxLayer::show(getBackground());
    if (!effect) {
        // Without an effect nobody would call the two callbacks, so both steps run here at once
        // and in the same order: first the core's picture, then the result.
        onScreenCovered();
        onOrbicoreSfxFinished();
        return;
    }
    effect->setOnScreenCoveredCallback(this, engine::callfunc_selector(&BaseLayer::onScreenCovered));
    effect->setOnFinishedCallback(this, engine::callfunc_selector(&BaseLayer::onOrbicoreSfxFinished));
}

// Changes the core's picture while the effect hides the screen, so the switch is not seen.
void BaseLayer::onScreenCovered() {
    if (BaseBgLayer* background = getBackground()) background->updateOrbicore(-1);
}

// The common end of collecting, reached with or without an effect and after an error. It frees the
// core first, then shows either the error or the result text; sound and header refresh belong to
// success only.
void BaseLayer::onOrbicoreSfxFinished() {
    m_collecting = false;
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getPutStopeUpdateErrorMessage();
    engine::String* window = engine::String::create("bic/dialog/window/orbicore.png");
    if (!error.empty()) {
        DialogLayer::showDialogAdjustFontSize(error, design(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                              nullptr, window);
        return;
    }
    misc::playSe(kCollectSe);
    DialogLayer::showDialogAdjustFontSize(api->getPutStopeUpdateResult(), design(480, 320), kDialogLayerTypeOk, nullptr,
                                          nullptr, nullptr, nullptr, window);
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
}

// ---------------------------------------------------------------- back

void BaseLayer::onPushedHeaderBack() {
    if (isBusy()) return;
    misc::playSe(kTapSe);
    SceneRoad::goTo(SceneRoad::kDestinationMypage);
}

void BaseLayer::onModelChange() {
    misc::playSe(kTapSe);
    // The transfer from this device: a transfer password is issued.
    if (engine::Layer* popup = OthersRoad::createModelChangeLayer(1)) addChild(popup, 20);
}

void BaseLayer::onGotoTitle() {
    misc::playSe(kTapSe);
    SceneRoad::goTo(SceneRoad::kDestinationTitle);
}

void BaseLayer::onRejectedRename() { okDialog("", misc::getScreenCenter()); }
