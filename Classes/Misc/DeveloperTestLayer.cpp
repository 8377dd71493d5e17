/*
 * Supplies what developer test screens share: an optional grey backdrop, a button helper, a dialog
 * for typing an id and a way back to the title. Button actions and the dialog's callback are both
 * called on this layer, so their selectors must belong to it.
 */
#include "Misc/DeveloperTestLayer.h"

#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"

bool DeveloperTestLayer::init() {
    if (!engine::Layer::init()) return false;
    // Read only here, so the flag has to be set before init runs. The z order of -10 keeps the
    // grey behind buttons added at 0.
    if (m_greyBackground)
        if (engine::LayerColor* grey = engine::LayerColor::create(engine::Color4B(64, 64, 64, 255), misc::getDisplayWD(),
                                                                  misc::getDisplayHT()))
            addChild(grey, -10);
    return true;
}

engine::ControlButton* DeveloperTestLayer::addButton(const std::string& text, float x, float y,
                                                     engine::SEL_CCControlHandler action, float fontSize, int z) {
    engine::ControlButton* button = misc::createControlButton(text, misc::getScreenRate(fontSize));
    if (!button) return nullptr;
    button->setPosition(misc::getScreenXY(x, y));
    // A null action still gives a visible button, just with no handler attached.
    if (action) button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, z);
    return button;
}

void DeveloperTestLayer::askId(const std::string& text, engine::SEL_CallFuncO entered) {
    // The same text is handed to the dialog and then set as the edit box's starting content.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(text, misc::getScreenXY(480, 320),
                                                                           kDialogLayerTypeEditSend, this, entered,
                                                                           nullptr, nullptr))
        if (dialog->getEditBox()) dialog->getEditBox()->setText(text);
}

void DeveloperTestLayer::onPushedBack(engine::Ref*, engine::ControlEvent) {
    SceneRoad::goTo(SceneRoad::kDestinationTitle);
}
