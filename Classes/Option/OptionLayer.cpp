/*
 * Builds the option screen over the running one and carries out its choices. A moved slider
 * changes the audio engine at once, but the volumes reach the settings only when the layer closes,
 * by button or back key. A new name or profile comment goes from an edit dialog through a check to
 * ApiManager under the loading cover; the answer callback lifts the cover and reads the error
 * text, where empty means success. A refused name leads back to the edit dialog, while a refused
 * comment ends with its message.
 */
#include "Option/OptionLayer.h"

#include <cstdio>

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Option/OptionTexts.h"
#include "Option/VideoOptionLayer.h"
#include "Platform/Constants.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/ControlSlider.h"

namespace {

engine::Vec2 centre() { return misc::getScreenXY(480, 320); }

void okDialog(const std::string& text, engine::Ref* target = nullptr, engine::SEL_CallFunc agree = nullptr,
              const char* window = nullptr) {
    DialogLayer::showDialog(text, centre(), kDialogLayerTypeOk, target, agree, nullptr, nullptr,
                            window ? engine::String::create(window) : nullptr);
}

engine::LabelTTF* shadowLabel(const std::string& text) {
    engine::LabelTTF* label = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(30));
    if (label) label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    return label;
}

}  // namespace

// Deletes the layer directly when init() fails, because it has not been handed to the autorelease
// pool yet. On success the caller must add it to a parent to keep it alive.
OptionLayer* OptionLayer::create() {
    auto* layer = new OptionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Cuts the fraction off instead of rounding: 0.755 gives 75.5 and shows "75%". Sixteen bytes hold
// the longest int with the percent sign and the terminator.
std::string OptionLayer::percentText(float volume) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(volume * 100));
    return text;
}

// Returns the text to show the player, or an empty string when the name may be sent. Length is not
// checked here; the edit dialog gets the limit when it opens.
std::string OptionLayer::renameRefusal(const std::string& name) {
    if (name.empty()) return JP::TXT_CHANGE_NAME_BETWEEN_NUM;
    engine::LabelBMFont* font = engine::LabelBMFont::create("", kBitmapFont);
    // Without the font nothing can be checked: the server's own checks decide.
    if (font && !Utilities::existBMFont(name, font)) return JP::TXT_CHANGE_NAME_NOT_BMFONT;
    return std::string();
}

bool OptionLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Size screen(misc::getDisplayWD(), misc::getDisplayHT());
    setContentSize(screen);
    // The layer swallows touches so that taps do not fall through to the screen beneath. Its
    // buttons and sliders get the same priority as the layer itself.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    auto centred = [&](const char* picture, int z) {
        engine::Sprite* s = engine::Sprite::create(picture);
        if (s) {
            s->setPosition(misc::getScreenCenter());
            addChild(s, z);
        }
        return s;
    };
    centred("bic/dialog/popupbg.png", 0);
    centred("dlc/option/option_frame.png", 1);
    if (engine::ControlButton* close = misc::createControlButton("bic/misc/button/x_btn.png")) {
        close->setPosition(screen.width * 0.92f, screen.height * 0.92f);
        close->setTouchPriority(kTouchPriority);
        close->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&OptionLayer::onClickClose),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(close, 5);
    }
    // The token is kept because onExit() needs it to take this layer off the back key again.
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        m_backKeyToken = keys->pushDelegate(this, engine::callfunc_selector(&OptionLayer::onBackKey), __FILE__, __LINE__);

    // An invisible panel (alpha 0) carries the controls, so they move together. On a 960 x 640
    // screen it is 768 x 512, starting at x = 96 and at y = 64 less the scaled 40.
    engine::Size panelSize(screen.width * 0.8f, screen.height * 0.8f);
    engine::LayerColor* panel = engine::LayerColor::create(engine::Color4B(90, 90, 90, 0), panelSize.width, panelSize.height);
    if (!panel) return false;
    panel->setPosition((screen.width - panelSize.width) * 0.5f,
                       (screen.height - panelSize.height) * 0.5f - misc::getScreenRate(40));
    addChild(panel, 2);
    // Places are fractions of the panel, not of the screen: (0.25, 0.7) on a 768 x 512 panel is
    // (192, 358.4).
    auto at = [&](float fx, float fy) { return engine::Vec2(panelSize.width * fx, panelSize.height * fy); };
    // A null node is skipped, so a picture that fails to load leaves a gap but does not stop the
    // screen from opening.
    auto put = [&](engine::Node* node, float fx, float fy, int z) {
        if (!node) return;
        node->setPosition(at(fx, fy));
        panel->addChild(node, z);
    };
    put(engine::Sprite::create("dlc/option/sound_plate.png"), 0.5f, 0.9f, 0);
    put(engine::Sprite::create("dlc/option/black_box.png"), 0.25f, 0.7f, 0);
    put(engine::Sprite::create("dlc/option/black_box.png"), 0.25f, 0.6f, 0);
    put(shadowLabel("BGM"), 0.12f, 0.7f, 1);
    put(shadowLabel("SE"), 0.12f, 0.6f, 1);
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    m_bgmLabel = shadowLabel(percentText(audio->getBackgroundMusicVolume()));
    m_seLabel = shadowLabel(percentText(audio->getEffectsVolume()));
    put(m_bgmLabel, 0.25f, 0.7f, 1);
    put(m_seLabel, 0.25f, 0.6f, 1);
    // Sliders run from 0 to 100 while the audio engine works from 0 to 1: a volume of 0.35 is set
    // as 35 here, and the callbacks divide by 100 again.
    auto slider = [&](float volume, float fy, engine::SEL_CCControlHandler action) {
        engine::ControlSlider* s =
            engine::ControlSlider::create("dlc/option/slider_bg.png", "dlc/option/slider_bar.png", "dlc/option/slider_thumb.png");
        if (!s) return s;
        s->setMinimumValue(0);
        s->setMaximumValue(100);
        s->setValue(volume * 100);
        s->setTouchPriority(kTouchPriority);
        // Added after setValue(), so the opening value is not reported back as a change by the
        // player.
        s->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::VALUE_CHANGED);
        put(s, 0.6f, fy, 2);
        return s;
    };
    m_bgmSlider = slider(audio->getBackgroundMusicVolume(), 0.7f, engine::cccontrol_selector(&OptionLayer::bgmSliderCallBack));
    m_seSlider = slider(audio->getEffectsVolume(), 0.6f, engine::cccontrol_selector(&OptionLayer::seSliderCallBack));
    put(engine::Sprite::create("dlc/option/etc_plate.png"), 0.5f, 0.4f, 0);
    // The buttons of the lower row differ only in picture, x and action; they share the height
    // 0.17.
    struct Entry {
        const char* picture;
        float x;
        engine::SEL_CCControlHandler action;
    };
    for (const Entry& e : {Entry{"dlc/option/name_change.png", 0.25f, engine::cccontrol_selector(&OptionLayer::onPushedRename)},
                           Entry{"dlc/option/btn_video_record_setting.png", 0.5f,
                                 engine::cccontrol_selector(&OptionLayer::onPushedVideoOption)},
                           Entry{"dlc/option/profile_change.png", 0.75f,
                                 engine::cccontrol_selector(&OptionLayer::onPushedUpdateProfileComment)},
                           Entry{"bic/misc/icon/icon_leaderboard.png", 0.95f,
                                 engine::cccontrol_selector(&OptionLayer::onPushedLeaderboard)}}) {
        engine::ControlButton* b = misc::createControlButton(e.picture);
        if (!b) continue;
        b->setTouchPriority(kTouchPriority);
        b->addTargetWithActionForControlEvents(this, e.action, engine::ControlEvent::TOUCH_UP_INSIDE);
        put(b, e.x, 0.17f, 2);
    }
    return true;
}

void OptionLayer::onExit() {
    setTouchEnabled(false);
    // Zero means no registration. Clearing the token afterwards keeps a second onExit() from
    // removing it again.
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    m_backKeyToken = 0;
    engine::Layer::onExit();
}

// ---------------------------------------------------------------- volumes

void OptionLayer::bgmSliderCallBack(engine::Ref*, engine::ControlEvent) {
    // A slider that could not be made stays null, and so may its label; each is tested on its own.
    if (!m_bgmSlider) return;
    float volume = m_bgmSlider->getValue() / 100.0f;
    engine::AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
    if (m_bgmLabel) m_bgmLabel->setString(percentText(volume));
}

void OptionLayer::seSliderCallBack(engine::Ref*, engine::ControlEvent) {
    if (!m_seSlider) return;
    // Music is heard while its slider moves, but effects are silent until one is played, so each
    // change plays one.
    misc::playSe(9001);
    float volume = m_seSlider->getValue() / 100.0f;
    engine::AudioEngine::getInstance()->setEffectsVolume(volume);
    if (m_seLabel) m_seLabel->setString(percentText(volume));
}

void OptionLayer::onClickClose(engine::Ref*, engine::ControlEvent) {
    // The only place where the volumes are stored, as 0 to 1 (a slider at 35 is written as 0.35).
    // A missing slider leaves its stored value alone.
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    if (m_bgmSlider) settings->setFloatForKey(kBgmVolumeKey, m_bgmSlider->getValue() / 100.0f);
    if (m_seSlider) settings->setFloatForKey(kSeVolumeKey, m_seSlider->getValue() / 100.0f);
    settings->flush();
    // Must stay last: the parent may hold the final reference, so no member may be used after this
    // call.
    removeFromParentAndCleanup(true);
}

void OptionLayer::onBackKey() { onClickClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }

// ---------------------------------------------------------------- nickname

void OptionLayer::onPushedRename(engine::Ref*, engine::ControlEvent) {
    // The box opens with the player's present name, and sending calls onPushedRenameYes() with the
    // typed text. The length limit is set afterwards, on the dialog that was returned.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            Player::sharedInstance()->getName(), centre(), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&OptionLayer::onPushedRenameYes), nullptr, nullptr,
            engine::String::create(JP::TXT_CHANGE_NAME), engine::String::create("bic/dialog/window/name_change.png")))
        dialog->setMaxLength(kRenameMaxLength);
}

// Fits the argument-free callback of the OK dialog to the button handler. The box then shows the
// player's stored name again, not the refused one.
void OptionLayer::onPushedRenameAgain() { onPushedRename(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }

void OptionLayer::onPushedRenameYes(engine::Ref* text) {
    // Anything that is not a String counts as an empty name, which renameRefusal() turns down, so
    // no request goes out.
    auto* typed = dynamic_cast<engine::String*>(text);
    std::string name = typed ? typed->getString() : std::string();
    std::string refusal = renameRefusal(name);
    if (!refusal.empty()) {
        onRejectedRename(refusal);
        return;
    }
    // A cover already up belongs to other work, so the rename is dropped without a message. Going
    // on would let onRespondRename() hide a cover that is still needed.
    if (LightLoadingLayer::isShow()) return;
    // The cover goes up before the request because the answer callback takes it down. In the other
    // order, a callback run during the call would leave the cover standing.
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putPlayerUpdateName(name, this, engine::callfunc_selector(&OptionLayer::onRespondRename));
}

// Shared by the local check and the server's answer: OK reopens the edit box in both cases.
void OptionLayer::onRejectedRename(const std::string& text) {
    okDialog(text, this, engine::callfunc_selector(&OptionLayer::onPushedRenameAgain), "bic/dialog/window/error.png");
}

void OptionLayer::onRespondRename() {
    // Hidden before the result is looked at, so that success and failure both free the screen for
    // the dialog that follows.
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage();
    if (!error.empty()) {
        onRejectedRename(error);
        return;
    }
    okDialog(JP::TXT_CHANGE_NAME_DONE, this, engine::callfunc_selector(&OptionLayer::onPushedRenameFinishedOk));
}

void OptionLayer::onPushedRenameFinishedOk() {
    // The header is redrawn once the player confirms the message, and only if there is one.
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
}

// ---------------------------------------------------------------- profile comment

void OptionLayer::onPushedUpdateProfileComment(engine::Ref*, engine::ControlEvent) {
    // Works like the rename box, with the present profile text and its own length limit.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            Player::sharedInstance()->getProfile(), centre(), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&OptionLayer::onPushedUpdateProfileCommentYes), nullptr, nullptr,
            engine::String::create(JP::TXT_CHANGE_COMMENT), engine::String::create("bic/dialog/window/comment_entry.png")))
        dialog->setMaxLength(kCommentMaxLength);
}

void OptionLayer::onPushedUpdateProfileCommentYes(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // An empty comment is ignored without a message, unlike an empty name, so a comment cannot be
    // cleared from here. The null test comes first because the next one reads through the pointer.
    if (!typed || typed->getString().empty() || LightLoadingLayer::isShow()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putPlayerUpdateProfile(
        typed->getString(), this, engine::callfunc_selector(&OptionLayer::onRespondUpdateProfileComment));
}

void OptionLayer::onRespondUpdateProfileComment() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPutPlayerUpdateProfileErrorMessage();
    // No target is passed, so OK does not reopen the edit box after an error; the player has to
    // press the button again.
    okDialog(error.empty() ? std::string(JP::TXT_CHANGE_COMMENT_DONE) : error);
}

// ---------------------------------------------------------------- others

void OptionLayer::onPushedVideoOption(engine::Ref*, engine::ControlEvent) {
    // Added as a child above the panel and the close button (z 50 against 2 and 5), so it goes
    // away together with this layer.
    if (VideoOptionLayer* video = VideoOptionLayer::create()) addChild(video, 50);
}

void OptionLayer::onPushedLeaderboard(engine::Ref*, engine::ControlEvent) { openGooglePlayServicesLeaderBoard(); }
