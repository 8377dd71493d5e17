/*
 * Runs the nickname entry as a loop of dialogs. Typed text is checked against the name font, kept
 * in m_pendingName, and sent once the network is free; the answer then leads to a success dialog
 * or to a rejection. During the tutorial a rejection leads back to the input dialog, so the loop
 * ends only when the server accepts a name and "rename_ok" is sent.
 */
#include "Tutorial/NameInputScene.h"

#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialTexts.h"
#include "engine/base/Values.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/BMFont.h"
#include "engine/text/LabelBMFont.h"

NameInputLayer::NameInputLayer() {
    // Registered in the constructor, so the name is known before onEnter shows the tutorial layer.
    TutorialLayer::registerMethod("onPushedRename", this, engine::callfunc_selector(&NameInputLayer::onPushedRename));
}

bool NameInputLayer::init() {
    if (!engine::Layer::init()) return false;
    if (engine::Sprite* background = engine::Sprite::create(kBackgroundPicture)) {
        background->setPosition(misc::getScreenXY(480, 320));
        background->setScale(1.15f);
        addChild(background);
    }
    return true;
}

void NameInputLayer::onEnter() {
    engine::Layer::onEnter();
    TutorialLayer::show(kPassiveTipsNone);
}

void NameInputLayer::onPushedRename() {
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        "", misc::getScreenXY(480, 320), kDialogLayerTypeEditSend, this,
        engine::callfuncO_selector(&NameInputLayer::onTypedName), this,
        engine::callfuncO_selector(&NameInputLayer::onNameDialogClosed), engine::String::create(JP::TXT_CHANGE_MESSAGE),
        engine::String::create(kWindowPicture));
    // The dialog may be null, in which case no length limit is set and nothing else happens here.
    if (dialog) dialog->setMaxLength(kMaxLength);
}

void NameInputLayer::onTypedName(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // An object that is not a string counts as an empty name, which the check in onPushedRenameYes
    // rejects.
    onPushedRenameYes(typed ? typed->getCString() : std::string());
}

// Closing the input dialog opens it again, so the player cannot leave this step without a name.
void NameInputLayer::onNameDialogClosed(engine::Ref*) { onPushedRename(); }

bool NameInputLayer::isDrawableName(const std::string& text) {
    if (text.empty()) return false;
    // The label is never added to the scene; it only gives existBMFont a loaded font to look the
    // characters up in.
    engine::LabelBMFont* label = engine::LabelBMFont::create("", kNameFont);
    // Without the font nothing can be checked: the server judges the name.
    if (!label) return true;
    return Utilities::existBMFont(text, label);
}

void NameInputLayer::onPushedRenameYes(const std::string& text) {
    if (!isDrawableName(text)) {
        onRejectedRename(JP::TXT_CHANGE_NAME_BETWEEN_NUM);
        return;
    }
    // Kept in a member because sendName may run again from the scheduler, long after the dialog's
    // text is gone.
    m_pendingName = text;
    // Shown before the first attempt, so the loading layer also covers the time spent waiting for
    // another request. onRespondRename hides it.
    LightLoadingLayer::show(true, nullptr);
    sendName(0);
}

// The transport carries one request at a time: while another one (the
// tutorial's progress) is on its way, the name waits for it instead of being
// dropped.
void NameInputLayer::sendName(float) {
    // While the network is busy this tries again every 0.1 seconds, with no limit on the number of
    // tries. The name is read from m_pendingName only when the request is made.
    if (NetworkManager::sharedInstance()->isRequest()) {
        scheduleOnce(engine::schedule_selector(&NameInputLayer::sendName), 0.1f);
        return;
    }
    ApiManager::sharedInstance()->putPlayerUpdateName(m_pendingName, this,
                                                      engine::callfunc_selector(&NameInputLayer::onRespondRename));
}

void NameInputLayer::onRespondRename() {
    // Hidden before the outcome is known, so that neither the error dialog nor the success dialog
    // opens under the loading layer.
    LightLoadingLayer::hide();
    // An empty error message means the rename succeeded; any other text is shown to the player as
    // the reason for the rejection.
    std::string error = ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage();
    if (!error.empty()) {
        onRejectedRename(error);
        return;
    }
    DialogLayer::showDialog(JP::TXT_RENAME_DONE, misc::getScreenCenter(), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&NameInputLayer::onPushedRenameFinishedOk), nullptr, nullptr);
}

void NameInputLayer::onRejectedRename(const std::string& message) {
    if (TutorialLayer::isFound()) {
        // In the tutorial the player must try again.
        DialogLayer::showDialog(message, misc::getScreenXY(480, 320), kDialogLayerTypeOk, this,
                                engine::callfunc_selector(&NameInputLayer::onPushedRename), nullptr, nullptr);
    } else {
        // Outside the tutorial the message has no callback, so OK just ends the attempt and the
        // input dialog does not return.
        DialogLayer::showDialog(message, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                nullptr);
    }
}

// The event goes out only after the player confirms the success dialog, so the script does not
// move on while it is still open.
void NameInputLayer::onPushedRenameFinishedOk() { TutorialLayer::sendEvent("rename_ok"); }

void NameInputLayer::onPushedRenameNo() {
    // Declining counts as an empty name during the tutorial and leads back to the input; elsewhere
    // it does nothing.
    if (TutorialLayer::isFound()) onRejectedRename(JP::TXT_RENAME_EMPTY);
}

NameInputScene* NameInputScene::create() {
    auto* scene = new NameInputScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // A layer that cannot be made leaves an empty scene, not a null one; null is returned only
    // when the scene's own init fails.
    if (NameInputLayer* layer = NameInputLayer::create()) scene->addChild(layer);
    return scene;
}
