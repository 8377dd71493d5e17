// What the quest result and the raid result screens share: entries of the
// pop-up lists, applying the answer's player state, the window with the
// party leader, the closing button and what leaving does first.
#include <algorithm>
#include <cstdio>

#include "Battle/BattleResultScene.h"
#include "Battle/SkillEffectLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/JsonRead.h"
#include "Data/MasterRow.h"
#include "Data/Player.h"
#include "Data/PlayerDataConstants.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/WeaponManager.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionRoad.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Story/StoryRoad.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace BattleResultKit {

// Makes an entry in the form the pop-up list reads. The numbers are stored as text because the
// cells read every value as a string, and the name is looked up here from type and id.
engine::Dictionary* thingEntry(const std::string& type, int id, int quantity) {
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create(type), "thing_type");
    entry->setObject(engine::String::create(std::to_string(id)), "thing_id");
    entry->setObject(engine::String::create(std::to_string(quantity)), "quantity");
    entry->setObject(engine::String::create(StoryRoad::thingName(type, id)), "name");
    return entry;
}

// Turns reward rows into list entries in the same order, without merging repeated things. A null
// list gives an empty array and not null; rows that are not dictionaries are skipped.
engine::Array* rewardEntries(engine::Array* rows) {
    engine::Array* out = engine::Array::create();
    if (!rows) return out;
    for (engine::Ref* object : *rows) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        out->addObject(thingEntry(MasterRow::readText(row, "thing_type"), MasterRow::readInt(row, "thing_id"),
                                  MasterRow::readInt(row, "quantity")));
    }
    return out;
}

// Brings the held player state up to date from the answer. The answer may be partial: a list that
// is missing or is not an array leaves its manager untouched, and a value that is not an object
// changes nothing at all.
void applyPlayerData(const picojson::value& playerdata) {
    if (!playerdata.is<picojson::object>()) return;
    PlayerModel* player = Player::sharedInstance();
    player->initWithJson(playerdata);
    auto list = [&](const char* key) -> const picojson::value* {
        const picojson::value* v = JsonRead::member(playerdata, key);
        return JsonRead::isArray(v) ? v : nullptr;
    };
    if (const picojson::value* v = list("playercardcollections"))
        UnitTemplateManager::sharedInstance()->setHaveListjson(*v);
    if (const picojson::value* v = list("playerrunes")) ForceChipManager::sharedInstance()->initWithJsonValue(*v);
    if (const picojson::value* v = list("playerpassiveskills")) WeaponManager::sharedInstance()->initWithJsonValue(*v);
    if (const picojson::value* v = list("playercurrencies")) CurrencyManager::sharedInstance()->initWithJsonValue(*v);
    if (const picojson::value* v = list("playeritems")) {
        // An empty item list is still passed on, as an empty array, unlike an empty unit list,
        // which is skipped below.
        if (v->get<picojson::array>().empty())
            ItemManager::sharedInstance()->initWithArray(engine::Array::create());
        else
            ItemManager::sharedInstance()->initWithJson(*v);
    }
    if (const picojson::value* v = list("playerqueststatuses"))
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(*v);
    // A list with units replaces the held units; an empty one leaves them.
    const picojson::value* cards = list("playercards");
    if (cards && !cards->get<picojson::array>().empty()) {
        // One array goes to both the unit manager and the player, so both are given the same
        // units. The sort comes last because it has to work on the new units; it uses the saved
        // mode, or the default if none was saved.
        engine::Array* units = UnitManager::jsonToCcarray(*cards);
        UnitManager::sharedInstance()->setUnitData(units);
        player->setPlayerUnit(units);
        player->sortUnit(engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY,
                                                                              Constants::DEFAULT_SORT_UNIT_MODE));
    }
}

// Builds the window and starts its animation. `grown` runs after 0.3 s, when the window has
// reached its place, and `shown` after 1.3 s, with or without a portrait. If the window picture is
// missing the result is null, `leader` is null and neither callback is scheduled.
engine::Sprite* buildWindow(engine::Layer* layer, engine::Sprite** leader, engine::Ref* target,
                            engine::SEL_CallFunc grown, engine::SEL_CallFunc shown) {
    if (leader) *leader = nullptr;
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(misc::getScreenCenter());
        layer->addChild(backdrop, 1);
    }
    engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png");
    if (!window) return nullptr;
    engine::Size size = window->getContentSize();
    window->setScale(0.5f);
    // At half scale the window is half its width across, so a centre a quarter of the width past
    // the right edge puts its left side just off the screen. It slides in from there while
    // growing.
    window->setPosition(misc::getDisplayWD() + size.width * 0.25f, misc::getDisplayHT() * 0.5f);
    layer->addChild(window, 2);
    window->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(0.3f, 1.0f), engine::MoveTo::create(0.3f, misc::getScreenCenter())),
        engine::CallFunc::create(target, grown)));

    // The quest's picture, fitted inside the window.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    QuestData* quest = QuestManager::sharedInstance()->getQuest(
        selection->getSelectQuestCategoryId(), selection->getSelectCategoryId(), selection->getSelectQuestLevel());
    char path[64];
    // An unknown quest uses number 0. Background 7 gives "e_007.png" in category 2 and "007.png"
    // in the others. A picture that cannot be loaded is simply left out.
    std::snprintf(path, sizeof path,
                  selection->getSelectQuestCategoryId() == 2 ? "dlc/battleResult/bg/e_%03d.png"
                                                             : "dlc/battleResult/bg/%03d.png",
                  quest ? quest->getBgName() : 0);
    if (engine::Sprite* picture = engine::Sprite::create(path)) {
        engine::Size p = picture->getContentSize();
        if (p.width > 0 && p.height > 0) {
            picture->setScaleX(size.width * 0.93f / p.width);
            picture->setScaleY(size.height * 0.98f / p.height);
        }
        picture->setPosition(size.width * 0.5f, size.height * 0.5f);
        window->addChild(picture, 0);
    }

    // The party leader: the upper 70 % of the picture, hidden until it fades in.
    Unit* unit = PlayerModel::getLeaderUnit();
    // Card 2 stands in twice: when there is no leader, and below when the leader's own picture
    // cannot be loaded.
    std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", unit ? unit->getCardId() : 2);
    engine::Sprite* portrait = engine::Sprite::create(path);
    if (!portrait) portrait = engine::Sprite::create("dlc/chara/picture/00002.png");
    if (portrait) {
        engine::Size p = portrait->getContentSize();
        portrait->setTextureRect(engine::Rect(0.0f, 0.0f, p.width, p.height * 0.7f));
        portrait->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        portrait->setPosition(size.width * 0.5f - size.width * 0.45f, size.height * 0.5f - size.height * 0.48f);
        portrait->setScale(0.8f * windowScale(window));
        portrait->setVisible(false);
        portrait->setOpacity(0);
        window->addChild(portrait, 1);
        // The 0.3 s delay lets the window finish growing first. Show has to come before the fade
        // because the portrait was made invisible, and its zero opacity keeps it from flashing up
        // at that moment.
        portrait->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f), engine::Show::create(),
                                                     engine::FadeIn::create(1.0f),
                                                     engine::CallFunc::create(target, shown)));
        if (leader) *leader = portrait;
    } else {
        // The wait equals the portrait's delay and fade, 0.3 + 1.0 s, so whatever follows `shown`
        // keeps the same timing.
        window->runAction(engine::Sequence::create(engine::DelayTime::create(1.3f),
                                                   engine::CallFunc::create(target, shown)));
    }
    if (engine::Sprite* frame = engine::Sprite::create("dlc/battleResult/bg/frame.png")) {
        frame->setPosition(size.width * 0.65f, size.height * 0.5f);
        window->addChild(frame, 2);
    }
    return window;
}

// Maps a point of a 960 by 640 layout onto the window's own size, so children keep their relative
// place whatever the picture measures. In a window 720 wide, x = 480 becomes 360. Without a window
// the point is taken on the screen.
engine::Vec2 windowPoint(engine::Node* window, float x, float y) {
    if (!window) return misc::getScreenXyIgnoredBorder(x, y);
    engine::Size size = window->getContentSize();
    return engine::Vec2(size.width * x / 960.0f, size.height * y / 640.0f);
}

// The factor by which window contents shrink when the window is narrower than the full 960 layout.
// It is capped at 1, so a wider window does not enlarge them: with a full width of 960, a window
// of 720 gives 0.75 and one of 1200 gives 1.
float windowScale(engine::Node* window) {
    if (!window) return 1.0f;
    engine::Size size = window->getContentSize();
    float full = misc::getScreenRate(960.0f);
    if (full <= 0.0f) return 1.0f;
    return std::min(1.0f, size.width / full);
}

// Creates a gauge and returns its fill, which starts empty. `fullScale` receives the horizontal
// scale at which the fill is full, so a caller shows a share by multiplying with it. It is written
// only when the fill could be created, while `background` may be set even if the result is null.
engine::Sprite* createBar(engine::Sprite* window, float x, float y, engine::Sprite** background, float* fullScale) {
    if (background) *background = nullptr;
    if (!window) return nullptr;
    float k = windowScale(window);
    if (engine::Sprite* back = engine::Sprite::create("dlc/header_footer/bar_bg.png")) {
        back->setScale(1.5f * k);
        back->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        back->setPosition(windowPoint(window, x, y));
        window->addChild(back, 3);
        if (background) *background = back;
    }
    engine::Sprite* bar = engine::Sprite::create("dlc/bar/bar_exp.png");
    if (!bar) return nullptr;
    int device = misc::getDeviceType();
    engine::Size want = device == 1 || device == 2 ? engine::Size(322.5f, 46.5f) : engine::Size(150.0f, 22.5f);
    engine::Size have = bar->getContentSize();
    float full = 1.0f;
    if (have.width > 0 && have.height > 0) {
        // The horizontal scale is only worked out here and the vertical one applied at once. With
        // a wanted width of 150, a screen rate of 1 and k = 0.8, a picture 240 wide gives 0.5.
        full = misc::getScreenRate(want.width) * k / have.width;
        bar->setScaleY(misc::getScreenRate(want.height) * k / have.height);
    }
    if (fullScale) *fullScale = full;
    bar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    bar->setPosition(windowPoint(window, x, y));
    // Zero width is the empty state. The anchor at the left edge makes the fill grow to the right
    // only.
    bar->setScaleX(0.0f);
    window->addChild(bar, 4);
    return bar;
}

bool rescuersHelped() {
    engine::Array* users = QuestRescueUserManager::sharedInstance()->getQuestRescuedUsers();
    return users && users->count() > 0;
}

// The picture depends on whether rescuers took part, so their list must be filled in before this
// call. The button is placed in screen coordinates but not added to a parent; the caller does
// that, and has to expect null.
engine::ControlButton* createOkButton(engine::Ref* target, engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton(
        rescuersHelped() ? "dlc/battleResult/rescue_btn.png" : "dlc/battleResult/nextmission_btn.png");
    if (!button) return nullptr;
    button->setPosition(misc::getScreenWD(0.82f), misc::getScreenHT(0.25f));
    button->setTouchPriority(1);
    button->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    return button;
}

void releaseAndMarkCleared() {
    // The effect cache is cleared before the sweep because the sweep drops only textures that
    // nothing else holds.
    UniteSkillEffectLayer::clearCache();
    engine::TextureCache::getInstance()->removeUnusedTextures();
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    // Marks the selected grade on the quest data held in memory. It relies on the selection still
    // naming the quest just played, so it has to run before the selection changes. A quest that is
    // not found is passed over.
    if (QuestData* quest = QuestManager::sharedInstance()->getQuest(
            selection->getSelectQuestCategoryId(), selection->getSelectCategoryId(), selection->getSelectAreaNo(),
            selection->getSelectStageNo(), selection->getSelectQuestNo()))
        quest->setIsCleared(selection->getSelectQuestGradeId(), true);
}

// Chooses where to go from the selection, which must still be that of the quest played. A
// completed stage leads to its story only in categories 1 and 2, and `rewards` matters only there.
// Categories 3 and 4 return to the ready screen of the same quest, and an unlisted category falls
// back to the area selection.
engine::Scene* nextScene(bool stageComplete, bool rewards) {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    int category = selection->getSelectQuestCategoryId();
    int categoryId = selection->getSelectCategoryId();
    int areaNo = selection->getSelectAreaNo();
    int stageNo = selection->getSelectStageNo();
    switch (category) {
        case 1:
        case 2:
            if (stageComplete)
                return StoryRoad::createStoryScene(StoryRoad::stageStoryName(category, categoryId, areaNo, stageNo),
                                                   rewards ? 6 : 3);
            if (category == 1) return MissionRoad::missionSelectionScene(category, areaNo, stageNo);
            return MissionRoad::specialEventsMissionScene(2, categoryId, areaNo, stageNo);
        case 3:
        case 4:
            return MissionRoad::readyToMissionScene(category, categoryId, areaNo, stageNo,
                                               selection->getSelectQuestNo());
        case 5:
            return MissionRoad::specialEventsMissionScene(5, categoryId, areaNo, stageNo);
        default:
            return SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea);
    }
}

// The text is cut to fit the buffer if it is too long. The label may be null and is not yet added
// to a parent.
ZVLabel* createCounter(int value) {
    char text[48];
    std::snprintf(text, sizeof text, BattleResultLayer::kCounterFormat, value);
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(24.0f));
    if (label) label->setColor(engine::Color3B(255, 255, 255));
    return label;
}

void stopRecording() {
    // A setting that was never saved counts as off, and then nothing happens. Otherwise the
    // recording is stopped before its view is opened.
    if (!engine::UserDefault::getInstance()->getBoolForKey("video_record", false)) return;
    Utilities::onStopRecording();
    Utilities::onKamcordView();
}

}  // namespace BattleResultKit
