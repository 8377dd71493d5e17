// The title's developer entries. Nothing in a shipped build reaches them;
// a development build lists them in the developer menu.
#include <cstdio>

#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Platform/Constants.h"
#include "Title/DeveloperMenuLayer.h"
#include "Title/DeveloperScenes.h"
#include "Misc/SceneRoad.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialLayer.h"
#include "Unit/UnitRoad.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/UserDefault.h"

namespace {
constexpr int kTapSe = 9006;
constexpr int kStoryNameMaxLength = 45;
constexpr const char* kStoryDialogWindow = "bic/dialog/window/message_exchange.png";
}  // namespace

void TitleLayer::leaveTo(engine::Scene* scene) {
    // Checked before the flag is set, so a screen that cannot be made leaves the title as it was.
    if (!scene) return;
    m_leaving = true;
    SceneRoad::replaceScene(scene);
}

void TitleLayer::onBattle() { leaveTo(DeveloperScenes::battleCheck()); }

void TitleLayer::onUnitEdit() { leaveTo(UnitRoad::createUnitEditScene(1, "")); }

// Unlike its neighbours this neither goes through leaveTo nor sets m_leaving here.
void TitleLayer::onUnitAutoFormation() { UnitRoad::showAutoFormation(); }

void TitleLayer::onPushedGotoSsbaTestScene() { leaveTo(DeveloperScenes::ssbaTest()); }
void TitleLayer::onPushedGotoCommandSkillTestScene() { leaveTo(DeveloperScenes::commandSkillTest()); }
void TitleLayer::onPushedGotoUniteSkillTestScene() { leaveTo(DeveloperScenes::uniteSkillTest()); }
void TitleLayer::onPushedGotoBaseBgTestScene() { leaveTo(DeveloperScenes::baseBgTest()); }
void TitleLayer::onPushedGotoMotionCheckScene() { leaveTo(DeveloperScenes::motionCheck()); }
void TitleLayer::onClickGotoFirstUnit() { leaveTo(DeveloperScenes::firstUnitSelection()); }
void TitleLayer::onPushedGotoTodayEventsMission() { leaveTo(DeveloperScenes::todayEventsMission()); }
void TitleLayer::onPushedGotoDifficultySelection() { leaveTo(DeveloperScenes::difficultySelection()); }
void TitleLayer::onPushedGotoChainMission() { leaveTo(DeveloperScenes::chainMissionSelection()); }
void TitleLayer::onPushedGotoFriendPrototypes() { leaveTo(DeveloperScenes::friendPrototypes()); }

// Runs every step in order within one call. A failed step is logged and the later ones still run.
void TitleLayer::oninitDB() {
    for (int step = 0; step < kMasterDataSteps; ++step)
        if (!loadMasterDataStep(step)) engine::log("TitleLayer::oninitDB: master data %d failed", step);
}

void TitleLayer::oninitGameCenterId() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // The keys are overwritten with empty strings, not deleted, and one flush follows all three.
    settings->setStringForKey(Constants::GAME_CENTER_ID_KEY, "");
    settings->setStringForKey(Constants::SESSION_ID_KEY, "");
    settings->setStringForKey(Constants::USER_PASSWORD_KEY, "");
    settings->flush();
}

void TitleLayer::onPushedSwitchTutorial() {
    TutorialLayer::setIsTutorialEnabled(!TutorialLayer::getIsTutorialEnabled());
    char text[64];
    // The flag is read back after the switch, so the text shows the state now in force. In UTF-8
    // either text takes 29 bytes and a terminator, well within the buffer.
    std::snprintf(text, sizeof text, "チュートリアル: %s", TutorialLayer::getIsTutorialEnabled() ? "有効" : "無効");
    if (!m_tutorialSwitchLabel) {
        m_tutorialSwitchLabel = ZVLabel::create(text, misc::getScreenRate(20));
        // The switch has already taken effect by now; only its label is missing, and the next tap
        // tries to make it again.
        if (!m_tutorialSwitchLabel) return;
        m_tutorialSwitchLabel->setPosition(misc::getScreenXY(830, 565));
        addChild(m_tutorialSwitchLabel, 2);
    } else {
        // Later taps reuse the one label, so texts do not pile up on the title.
        m_tutorialSwitchLabel->setString(text);
    }
}

// Only opens the dialog. The story starts from onStoryNameEntered, which the dialog is given as
// its callback along with this layer as target.
void TitleLayer::onPushedSelectStory() {
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        "再生するストーリー", misc::getScreenXY(480, 320), kDialogLayerTypeEditSend, this,
        engine::callfuncO_selector(&TitleLayer::onStoryNameEntered), nullptr, nullptr, nullptr,
        engine::String::create(kStoryDialogWindow));
    if (dialog) dialog->setMaxLength(kStoryNameMaxLength);
}

void TitleLayer::onStoryNameEntered(engine::Ref* text) {
    auto* name = dynamic_cast<engine::String*>(text);
    // A null or non-string argument fails the cast, and an empty name is ignored too, so in these
    // cases the title stays and m_leaving is untouched.
    if (!name || name->getString().empty()) return;
    m_leaving = true;
    replaceStory(name->getString());
}

void TitleLayer::showDeveloperMenu() {
    // The developer operations do not check the build themselves, so this test is what keeps the
    // menu closed in other builds; it comes before the sound, so nothing is heard either.
    if (!DeveloperScenes::isMenuEnabled()) return;
    misc::playSe(kTapSe);
    DeveloperMenuLayer::show(this);
}
