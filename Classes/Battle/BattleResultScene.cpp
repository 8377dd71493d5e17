/*
 * Plays the result of a won battle as a chain of states driven by update(): experience, gold,
 * skill stones, items, then the pop-up lists and the closing button. Everything to be shown is
 * worked out once in initWithJsonValue, before the first picture appears; the later steps only
 * count towards those totals. Each step is entered either by a short timer when its predecessor
 * has finished counting or directly by a tap through skip(), and m_state keeps a step from being
 * entered twice. Leaving goes through leave(), which picks the rescue list or the next scene.
 */
#include "Battle/BattleResultScene.h"

#include <algorithm>
#include <cstdio>

#include "Battle/BattleResultGetItemLayer.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/StoreKitForAndroid.h"
#include "SSPlayer/SSPlayer.h"
#include "Story/StoryRoad.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr const char* kAnimationFolder = "dlc/named_ssba/";
constexpr const char* kGroupAnimations[5] = {"getitem_disk.ssba", "getitem_memory.ssba", "getitem_tool.ssba",
                                             "getitem_ring.ssba", "getitem_crystal.ssba"};
constexpr const char* kDevelopAnimations[4] = {"getitem_develop03.ssba", "getitem_develop01.ssba",
                                               "getitem_develop04.ssba", "getitem_develop02.ssba"};

// A whole number of a dictionary value (text or number); false otherwise.
bool wholeOf(engine::Ref* value, int& out) {
    // Text counts as whole only with an optional minus followed by digits: "12" and "-3" pass,
    // while "", "-", "+5" and "1.5" are refused. The check comes before the conversion so that a
    // malformed entry is skipped instead of being counted with a made-up number.
    if (auto* text = dynamic_cast<engine::String*>(value)) {
        const std::string& s = text->getString();
        if (s.empty()) return false;
        size_t i = s[0] == '-' ? 1 : 0;
        if (i == s.size()) return false;
        for (size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return false;
        out = JsonRead::textToInt(s);
        return true;
    }
    if (auto* number = dynamic_cast<engine::Integer*>(value)) {
        out = number->getValue();
        return true;
    }
    if (auto* number = dynamic_cast<engine::Double*>(value)) {
        // Floating values are not refused for having a fraction; clampToInt turns them into an
        // int.
        out = JsonRead::clampToInt(number->getValue());
        return true;
    }
    if (auto* number = dynamic_cast<engine::Float*>(value)) {
        out = JsonRead::clampToInt(number->getValue());
        return true;
    }
    return false;
}

SSPlayer* createAnimation(const char* file) {
    // Starts as null because the helper hands the player back through the pointer; callers test
    // the result and go on without the animation.
    SSPlayer* player = nullptr;
    SSPlayerHelper::createFromFile(nullptr, &player, nullptr, file, kAnimationFolder);
    return player;
}

}  // namespace

// ---- construction ----

BattleResultLayer* BattleResultLayer::createWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems) {
    // The layer is put into the autorelease pool only after its init succeeded. On failure nobody
    // else holds it, so it is deleted directly, and the destructor copes with array fields that
    // are still null.
    auto* layer = new BattleResultLayer();
    if (layer->initWithJsonValue(answer, gotItems)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

BattleResultLayer::~BattleResultLayer() {
    if (m_items) m_items->release();
    if (m_drops) m_drops->release();
    if (m_stageRewards) m_stageRewards->release();
    if (m_areaRewards) m_areaRewards->release();
}

namespace {
void keep(engine::Array*& field, engine::Array* value) {
    // Retain comes before release: if the same array is set again and the field holds its last
    // reference, releasing first would destroy it.
    if (value) value->retain();
    if (field) field->release();
    field = value;
}
}  // namespace

void BattleResultLayer::setItems(engine::Array* items) { keep(m_items, items); }
void BattleResultLayer::setDrops(engine::Array* drops) { keep(m_drops, drops); }
void BattleResultLayer::setStageRewards(engine::Array* rewards) { keep(m_stageRewards, rewards); }
void BattleResultLayer::setAreaRewards(engine::Array* rewards) { keep(m_areaRewards, rewards); }

void BattleResultLayer::setElementID(int elementId) {
    // The element is added to an item id in showLabel, so a value outside 0..4 would pick a
    // picture of a neighbouring group. Such values fall back to 0.
    m_elementId = elementId >= 0 && elementId <= 4 ? elementId : 0;
}

bool BattleResultLayer::initWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems) {
    if (!engine::Layer::init()) return false;
    // Lets the tutorial call enableOkButton by name, which is the counterpart to showOkButton
    // disabling the button while a tutorial runs.
    TutorialLayer::registerMethod("enable_ok_button", this, engine::callfunc_selector(&BattleResultLayer::enableOkButton));

    // 1. A first clear, and whether it completed the stage.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    const picojson::value* story = JsonRead::member(answer, "playerqueststory");
    int clearedCount = 0;
    // A first clear needs the count to be present and exactly 1; a missing "playerqueststory" or
    // count leaves the flag false.
    m_isFirstClear = JsonRead::readInt(JsonRead::member(story, "cleared_count"), clearedCount) && clearedCount == 1;
    if (m_isFirstClear) {
        QuestStage* stage =
            QuestStageManager::getQuestStage(selection->getSelectQuestCategoryId(), selection->getSelectCategoryId(),
                                             selection->getSelectAreaNo(), selection->getSelectStageNo());
        // The stage is complete when the quest just cleared for the first time is the stage's last
        // one, that is, its number equals the quest total. Replaying that last quest does not
        // count, as m_isFirstClear is then false. The flag later suppresses the pop-up lists and
        // is passed on when leaving.
        m_isStageComplete = stage && selection->getSelectQuestNo() == static_cast<int>(stage->getQuestTotal());
    }

    // 2-3. The got things, kind by kind, each list from its end.
    setItems(engine::Array::create());
    setDrops(engine::Array::create());
    BattleResultRules::GotThings got;
    if (gotItems) {
        // Held for the length of the walk, so the lists and entries taken from it stay valid. The
        // matching release follows the loop.
        gotItems->retain();
        for (const char* kind : {"Rune", "Passiveskill", "Card", "Item", "Currency"}) {
            auto* list = dynamic_cast<engine::Array*>(gotItems->objectForKey(kind));
            if (!list) continue;
            // The index is unsigned, so the test and the decrement are one expression: a count of
            // 3 visits 2, 1, 0, and a count of 0 ends at once without wrapping around.
            for (size_t n = list->count(); n-- > 0;) {
                auto* entry = dynamic_cast<engine::Dictionary*>(list->objectAtIndex(n));
                int id = 0, quantity = 0;
                // Skips an entry that is no dictionary, lacks a whole id or quantity, or has a
                // negative quantity. A quantity of 0 is kept and still becomes a drop unless it is
                // gold.
                if (!entry || !wholeOf(entry->objectForKey("id"), id) ||
                    !wholeOf(entry->objectForKey("quantity"), quantity) || quantity < 0)
                    continue;
                BattleResultRules::addGotThing(got, kind, id, quantity);
            }
        }
        gotItems->release();
    }
    m_gold = got.gold;
    m_skillStones = got.skillStones;
    std::copy(std::begin(got.itemGroups), std::end(got.itemGroups), m_itemGroups);
    std::copy(std::begin(got.developItems), std::end(got.developItems), m_developItems);
    for (const BattleResultRules::Thing& thing : got.drops)
        m_drops->addObject(BattleResultKit::thingEntry(thing.type, thing.id, thing.quantity));

    // 4. The experience before and after the answer.
    initPlayerStatus(answer);

    // 5-6. The stage and area rewards, and the settings the reward screen reads.
    BattleResultRules::RewardKeys keys = BattleResultRules::rewardKeysOf(*[&] {
        // Stands in for a missing "rewards", since rewardKeysOf takes a reference. It has neither
        // reward, so both flags stay false and the settings are still overwritten.
        static const picojson::value none;
        const picojson::value* rewards = JsonRead::member(answer, "rewards");
        return rewards ? rewards : &none;
    }());
    BattleResultRules::writeRewardSettings(keys);
    SQLiteManager* db = SQLiteManager::sharedInstance();
    engine::Array* rows = nullptr;
    if (keys.stage) {
        // The category comes from the current quest selection, because the reward keys of the
        // answer do not include one.
        rows = db->selectRows(
            "select * from queststagethings where questcategory_id == ? AND area_no == ? AND stage_no == ? "
            "AND category_id == ?",
            {keys.questCategoryId, keys.areaNo, keys.stageNo, selection->getSelectCategoryId()});
        setStageRewards(BattleResultKit::rewardEntries(rows));
        // The rows are this method's to release, and only after rewardEntries has built the list
        // from them.
        if (rows) rows->release();
    } else {
        // An empty array instead of null, because leave() calls count() on both reward lists
        // without testing them.
        setStageRewards(engine::Array::create());
    }
    if (keys.area) {
        rows = db->selectRows(
            "select * from questareaachievedthings where questcategory_id == ? AND area_no == ? AND "
            "cleared_count == ? AND category_id == ?",
            {keys.questCategoryId, keys.areaNo, keys.clearedCount, selection->getSelectCategoryId()});
        setAreaRewards(BattleResultKit::rewardEntries(rows));
        if (rows) rows->release();
    } else {
        setAreaRewards(engine::Array::create());
    }

    // 7. Every touch is this layer's.
    setTouchPriority(kTouchPriority);
    // Together with ccTouchBegan accepting every touch, this keeps taps from reaching what lies
    // below the result.
    setSwallowsTouches(true);
    setTouchEnabled(true);

    // 8. The victory plate, then the window.
    engine::Sprite* plate = engine::Sprite::create("dlc/battle/victory.png");
    if (plate) {
        plate->setPosition(misc::getScreenCenter());
        addChild(plate, 10);
        // The window follows 0.5 s later on both paths: with the plate as part of its fade,
        // without it through a plain delay on the layer. The call stands before RemoveSelf so that
        // it runs while the plate's sequence is still alive.
        plate->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.5f), engine::CallFunc::create(this, engine::callfunc_selector(&BattleResultLayer::showWindow)),
            engine::RemoveSelf::create()));
    } else {
        runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                           engine::CallFunc::create(this, engine::callfunc_selector(&BattleResultLayer::showWindow))));
    }
    scheduleUpdate();
    return true;
}

void BattleResultLayer::initPlayerStatus(const picojson::value& answer) {
    PlayerModel* player = Player::sharedInstance();
    // Experience and level have to be read before applyPlayerData, as the same player object is
    // read again afterwards for the new values. If the answer has no "playerdata", before and
    // after are equal and the bar has nothing to gain.
    m_expBefore = player->getExp();
    m_level = player->getLevel();
    const picojson::value* playerdata = JsonRead::member(answer, "playerdata");
    if (playerdata) BattleResultKit::applyPlayerData(*playerdata);
    m_expAfter = player->getExp();
    m_levelAfter = player->getLevel();
    if (m_levelAfter > m_level) postGooglePlayServicesLeaderBoard(m_levelAfter);
    // resetExpBar sets the target but also puts the ratio to 0, which is right for a new level
    // only. The line after it therefore restores the real starting point, and the order of the two
    // must stay.
    resetExpBar();
    if (m_level < m_maxLevel) m_expRatio = BattleResultRules::expRatio(m_expBefore, m_level);
}

void BattleResultLayer::resetExpBar() {
    // At the top level there is no next level to fill towards; updateExp and skip show a full bar
    // instead.
    if (m_level >= m_maxLevel) return;
    m_expRatio = 0.0f;
    // Every level still to be passed fills to the end, only the last one stops at the real
    // position. Going from level 3 to 5, the targets are 1.0, 1.0 and then the ratio within level
    // 5.
    m_expTarget = m_level < m_levelAfter ? 1.0f : BattleResultRules::expRatio(m_expAfter, m_levelAfter);
}

void BattleResultLayer::enableOkButton() {
    if (m_okButton) m_okButton->setEnabled(true);
}

// ---- the window ----

void BattleResultLayer::showWindow() {
    // The window is built once; a second call would lay another one over it and start the sequence
    // anew.
    if (m_window) return;
    TutorialLayer::sendEvent("begin_result_sfx");
    m_window = BattleResultKit::buildWindow(this, &m_leaderPicture, this,
                                            engine::callfunc_selector(&BattleResultLayer::showLabel),
                                            engine::callfunc_selector(&BattleResultLayer::showExp));
    if (!m_window) {
        // No window picture: the count-ups are skipped, the lists still come.
        m_state = kStatePopups;
        showDropItems();
    }
}

void BattleResultLayer::showLabel() {
    if (!m_window) return;
    float k = BattleResultKit::windowScale(m_window);
    auto place = [&](engine::Node* node, float x, float y, int z = 3) {
        if (!node) return node;
        // Multiplies the node's own scale instead of replacing it, so an icon set to 0.7 ends at
        // 0.7 times the window's scale. A null node is passed back untouched, which lets a missing
        // picture travel through as null.
        node->setScale(node->getScale() * k);
        node->setPosition(BattleResultKit::windowPoint(m_window, x, y));
        m_window->addChild(node, z);
        return node;
    };
    place(engine::Sprite::create("dlc/battleResult/mission_clear.png"), 345.0f, 380.0f);
    char text[48];
    std::snprintf(text, sizeof text, "LV.%d", m_level);
    m_levelLabel = ZVLabel::create(text, misc::getScreenRate(24.0f));
    place(m_levelLabel, 430.0f, 300.0f);
    place(ZVLabel::create("EXP.", misc::getScreenRate(24.0f)), 550.0f, 300.0f);
    if (engine::Sprite* gold = engine::Sprite::create("bic/misc/icon/gold.png")) {
        gold->setScale(0.7f);
        place(gold, 400.0f, 225.0f);
    }
    if (engine::Sprite* stone = engine::Sprite::create("bic/misc/icon/stone.png")) {
        stone->setScale(0.7f);
        place(stone, 542.5f, 225.0f);
    }
    // Thumbnails 60 design units wide, so neighbours keep apart.
    auto thumbnail = [&](const char* file) {
        engine::Sprite* sprite = engine::Sprite::create(file);
        // Pictures are only ever shrunk, never enlarged, and a width of 0 is left alone to avoid
        // dividing by it. One twice as wide as the 60 units gets a scale of 0.5.
        if (sprite && sprite->getContentSize().width > 0)
            sprite->setScale(std::min(1.0f, misc::getScreenRate(60.0f) / sprite->getContentSize().width));
        return sprite;
    };
    char path[64];
    for (int group = 0; group < 5; ++group) {
        // Each group has one picture per element: group 2 with element 3 gives 1002001 + 10 + 3 =
        // 1002014.
        std::snprintf(path, sizeof path, "dlc/thumbnail/item/%d.png", 1002001 + 5 * group + m_elementId);
        m_itemThumbnails[group] = static_cast<engine::Sprite*>(
            place(thumbnail(path), 400.0f + 95.0f * static_cast<float>(group), 170.0f));
    }
    for (int k = 0; k < 4; ++k) {
        std::snprintf(path, sizeof path, "dlc/thumbnail/item/%d.png", 1006001 + k);
        // The array is shared: slots 0..4 hold the groups and 5..8 the develop items.
        // addItemAnimation relies on the same numbering.
        m_itemThumbnails[5 + k] = static_cast<engine::Sprite*>(
            place(thumbnail(path), 400.0f + 110.0f * static_cast<float>(k), 110.0f));
    }
}

// ---- the count-ups ----

void BattleResultLayer::setCounter(ZVLabel* label, int value) {
    if (!label) return;
    char text[48];
    std::snprintf(text, sizeof text, kCounterFormat, value);
    label->setString(text);
}

void BattleResultLayer::scheduleNext(engine::SEL_SCHEDULE step) {
    // update() reaches this on every frame once a count is complete. The flag lets the first
    // request stand for its 0.1 s, and the step that is entered clears it for the next one.
    if (m_nextScheduled) return;
    m_nextScheduled = true;
    scheduleOnce(step, 0.1f);
}

void BattleResultLayer::createExpBar() {
    // Both showExp and showMaxExp come here, so an existing bar is kept. m_expBarScale receives
    // the horizontal scale of a full bar, which setExpBar then multiplies by the ratio.
    if (m_expBar || !m_window) return;
    float k = BattleResultKit::windowScale(m_window);
    m_expBar = BattleResultKit::createBar(m_window, 650.0f, 300.0f, nullptr, &m_expBarScale);
    m_expPercentLabel = ZVLabel::create("0%", misc::getScreenRate(24.0f));
    if (m_expPercentLabel) {
        m_expPercentLabel->setScale(k);
        m_expPercentLabel->setPosition(BattleResultKit::windowPoint(m_window, 750.0f, 300.0f));
        m_window->addChild(m_expPercentLabel, 5);
    }
    setExpBar(m_expRatio);
}

void BattleResultLayer::setExpBar(float ratio) {
    ratio = std::min(1.0f, std::max(0.0f, ratio));
    if (m_expBar) m_expBar->setScaleX(m_expBarScale * ratio);
    if (m_expPercentLabel) {
        char text[16];
        // The percentage is cut, not rounded, so 100% appears only when the bar is really full:
        // 0.999 still reads 99%.
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(ratio * 100.0f));
        m_expPercentLabel->setString(text);
    }
}

void BattleResultLayer::showExp() {
    // Only the first call starts the count-ups; a later one would throw the sequence back to
    // experience.
    if (m_state != kStateNone) return;
    if (m_level >= m_maxLevel) {
        showMaxExp();
        return;
    }
    m_state = kStateExp;
    m_frameCount = 0;
    m_nextScheduled = false;
    createExpBar();
}

void BattleResultLayer::showMaxExp() {
    m_state = kStateExp;
    // The bar has to exist before it can be filled. There is nothing to count, so gold follows in
    // the same call without the timer.
    createExpBar();
    setExpBar(1.0f);
    showGold();
}

void BattleResultLayer::showLevelUp() {
    misc::playSe(kLevelUpSe);
    // Expects m_level to be raised already, as the label below is written from it.
    ++m_levelUpsShown;
    if (m_levelLabel) {
        char text[48];
        std::snprintf(text, sizeof text, "LV.%d", m_level);
        m_levelLabel->setString(text);
    }
    if (!m_window) return;
    // The animation is created at the first level-up and replayed for the following ones, so
    // several levels in a row do not stack players on the window.
    if (!m_levelUpAnimation) {
        m_levelUpAnimation = createAnimation("battle_level_up_anime_1.ssba");
        if (m_levelUpAnimation) {
            engine::Size size = m_window->getContentSize();
            m_levelUpAnimation->setPosition(size.width * 0.6f, size.height * 0.8f);
            m_levelUpAnimation->setScale(BattleResultKit::windowScale(m_window));
            m_window->addChild(m_levelUpAnimation, 8);
        }
    }
    if (m_levelUpAnimation) {
        m_levelUpAnimation->setLoop(1);
        m_levelUpAnimation->playAtOnce();
    }
}

void BattleResultLayer::updateExp(float dt) {
    if (m_frameCount % 2 == 0) misc::playSe(kCountSe);
    // Also reached when a level-up has just arrived at the top level: the bar is set full and gold
    // is scheduled, with no further counting.
    if (m_level >= m_maxLevel) {
        setExpBar(1.0f);
        scheduleNext(engine::schedule_selector(&BattleResultLayer::showGold));
        return;
    }
    // Half a bar per second, so an empty bar needs two seconds to fill whatever the level's
    // experience is.
    m_expRatio += dt * 0.5f;
    if (m_expRatio > 1.0f) {
        m_expRatio = 1.0f;
        m_levelUpPending = true;
    }
    // Tested before the level is raised below. A level-up therefore never ends the count in its
    // own frame, and the new level gets at least one frame of its own from an empty bar.
    bool reached = m_level >= m_levelAfter && m_expRatio >= m_expTarget;
    // Takes back the overshoot of the last step, so the bar rests exactly on the target while the
    // timer for gold runs.
    if (reached) m_expRatio = m_expTarget;
    setExpBar(m_expRatio);
    if (m_levelUpPending) {
        m_levelUpPending = false;
        // The ratio can also pass 1 on the final level when its target is a full bar; there the
        // pending flag is dropped without raising the level.
        if (m_level < m_levelAfter) {
            ++m_level;
            showLevelUp();
            resetExpBar();
        }
    }
    if (reached) scheduleNext(engine::schedule_selector(&BattleResultLayer::showGold));
}

void BattleResultLayer::showGold(float) {
    // States only grow, so a call that arrives after a tap has already moved on does nothing. The
    // stones and items steps are guarded in the same way. The float parameter is there for the
    // scheduler and is not used.
    if (m_state >= kStateGold || !m_window) return;
    m_state = kStateGold;
    m_nextScheduled = false;
    m_goldLabel = BattleResultKit::createCounter(0);
    if (m_goldLabel) {
        m_goldLabel->setScale(0.8f * BattleResultKit::windowScale(m_window));
        m_goldLabel->setPosition(BattleResultKit::windowPoint(m_window, 450.0f, 225.0f));
        m_window->addChild(m_goldLabel, 5);
    }
}

void BattleResultLayer::showSStone(float) {
    if (m_state >= kStateStones || !m_window) return;
    m_state = kStateStones;
    m_nextScheduled = false;
    misc::playSe(kStonesSe);
    m_stoneLabel = BattleResultKit::createCounter(0);
    if (m_stoneLabel) {
        m_stoneLabel->setScale(0.8f * BattleResultKit::windowScale(m_window));
        m_stoneLabel->setPosition(BattleResultKit::windowPoint(m_window, 592.5f, 225.0f));
        m_window->addChild(m_stoneLabel, 5);
    }
}

void BattleResultLayer::showItems(float) {
    if (m_state >= kStateItems || !m_window) return;
    m_state = kStateItems;
    m_nextScheduled = false;
    m_itemMax = 0;
    // One counter runs for all nine labels, up to the largest count among them. If nothing was got
    // the maximum is 0, and update() moves on to the pop-ups in the next frame.
    for (int count : m_itemGroups) m_itemMax = std::max(m_itemMax, count);
    for (int count : m_developItems) m_itemMax = std::max(m_itemMax, count);
    for (int group = 0; group < 5; ++group) {
        m_itemLabels[group] = BattleResultKit::createCounter(0);
        if (m_itemLabels[group]) {
            m_itemLabels[group]->setScale(BattleResultKit::windowScale(m_window));
            m_itemLabels[group]->setPosition(BattleResultKit::windowPoint(m_window, 450.0f + 95.0f * group, 170.0f));
            m_window->addChild(m_itemLabels[group], 5);
        }
        // Only items that were really got are animated; the others keep a plain 0.
        if (m_itemGroups[group] > 0) addItemAnimation(group, kGroupAnimations[group], 1.05f, true);
    }
    for (int k = 0; k < 4; ++k) {
        m_developLabels[k] = BattleResultKit::createCounter(0);
        if (m_developLabels[k]) {
            m_developLabels[k]->setScale(BattleResultKit::windowScale(m_window));
            m_developLabels[k]->setPosition(BattleResultKit::windowPoint(m_window, 450.0f + 110.0f * k, 110.0f));
            m_window->addChild(m_developLabels[k], 5);
        }
        if (m_developItems[k] > 0) addItemAnimation(5 + k, kDevelopAnimations[k], 1.05f, true);
    }
}

void BattleResultLayer::addItemAnimation(int slot, const char* file, float scale, bool looping) {
    engine::Sprite* thumbnail = m_itemThumbnails[slot];
    // Without its thumbnail there is no place for the animation. Both are children of the window,
    // so the thumbnail's position can be taken over unchanged.
    if (!thumbnail || !m_window) return;
    SSPlayer* animation = createAnimation(file);
    if (!animation) return;
    animation->setPosition(thumbnail->getPosition());
    animation->setScale(scale * BattleResultKit::windowScale(m_window));
    m_window->addChild(animation, 6);
    if (looping) {
        animation->setLoop(0);
        animation->playAtLoop();
    } else {
        // The flash of a completed count: shown after 0.1 s, played once.
        animation->setLoop(1);
        animation->setVisible(false);
        animation->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f), engine::Show::create()));
        animation->playAtOnce();
    }
}

void BattleResultLayer::showItemCounts(int shown) {
    // Each label stops at its own count while the shared counter runs on: with counts of 4 and 20
    // and a counter of 10, they read 4 and 10.
    for (int group = 0; group < 5; ++group) setCounter(m_itemLabels[group], std::min(shown, m_itemGroups[group]));
    for (int k = 0; k < 4; ++k) setCounter(m_developLabels[k], std::min(shown, m_developItems[k]));
}

void BattleResultLayer::update(float dt) {
    // Counted in every state; its parity plays the counting sound on every second frame only.
    ++m_frameCount;
    switch (m_state) {
        case kStateExp:
            updateExp(dt);
            break;
        case kStateGold:
            if (m_frameCount % 2 == 0) misc::playSe(kCountSe);
            if (m_goldShown < m_gold) m_goldShown = BattleResultRules::countUpStep(m_goldShown, m_gold);
            setCounter(m_goldLabel, m_goldShown);
            // With nothing to count this holds in the first frame, so the step still shows its 0
            // for the timer's 0.1 s.
            if (m_goldShown >= m_gold) scheduleNext(engine::schedule_selector(&BattleResultLayer::showSStone));
            break;
        case kStateStones:
            if (m_frameCount % 2 == 0) misc::playSe(kCountSe);
            if (m_stonesShown < m_skillStones)
                m_stonesShown = BattleResultRules::countUpStep(m_stonesShown, m_skillStones);
            setCounter(m_stoneLabel, m_stonesShown);
            if (m_stonesShown >= m_skillStones) scheduleNext(engine::schedule_selector(&BattleResultLayer::showItems));
            break;
        case kStateItems:
            if (m_itemShown < m_itemMax) m_itemShown = BattleResultRules::countUpStep(m_itemShown, m_itemMax);
            showItemCounts(m_itemShown);
            if (m_itemShown >= m_itemMax) {
                // The state changes before the pop-ups open, so that neither the next frame nor a
                // tap can run this step again.
                m_state = kStatePopups;
                showDropItems();
            }
            break;
        default:
            break;
    }
}

// ---- a tap ----

bool BattleResultLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

// A tap finishes the current step and enters the next one, so getting through all count-ups takes
// several taps.
void BattleResultLayer::ccTouchEnded(engine::Touch*, engine::Event*) { skip(); }

void BattleResultLayer::skip() {
    switch (m_state) {
        case kStateExp: {
            if (m_level < m_levelAfter && m_level < m_maxLevel) {
                // Jumps over all remaining levels at once and plays a single level-up, with the
                // label showing the final level. From 3 to 6 the label goes straight to 6.
                m_level = std::min(m_levelAfter, m_maxLevel);
                showLevelUp();
            }
            m_levelUpPending = false;
            // The bar is put where the count would have ended. At the top level that is a full
            // bar, since no next level is there to measure against.
            m_expRatio = m_level >= m_maxLevel ? 1.0f : BattleResultRules::expRatio(m_expAfter, m_levelAfter);
            m_expTarget = m_expRatio;
            setExpBar(m_expRatio);
            // A timer may already be waiting if the count was just complete. It is removed because
            // the next step is entered directly; the gold and stones cases do the same.
            unschedule(engine::schedule_selector(&BattleResultLayer::showGold));
            showGold();
            break;
        }
        case kStateGold:
            m_goldShown = m_gold;
            setCounter(m_goldLabel, m_goldShown);
            unschedule(engine::schedule_selector(&BattleResultLayer::showSStone));
            showSStone();
            break;
        case kStateStones:
            m_stonesShown = m_skillStones;
            setCounter(m_stoneLabel, m_stonesShown);
            unschedule(engine::schedule_selector(&BattleResultLayer::showItems));
            showItems();
            break;
        case kStateItems:
            m_itemShown = m_itemMax;
            showItemCounts(m_itemShown);
            for (int group = 0; group < 5; ++group)
                if (m_itemGroups[group] > 0) addItemAnimation(group, kGroupAnimations[group], 0.3f, false);
            for (int k = 0; k < 4; ++k)
                if (m_developItems[k] > 0) addItemAnimation(5 + k, kDevelopAnimations[k], 0.3f, false);
            m_state = kStatePopups;
            showDropItems();
            break;
        default:
            break;
    }
}

// ---- the pop-ups ----

bool BattleResultLayer::showList(engine::Array* list, const char* title, engine::SEL_CallFunc next) {
    // False means that no pop-up is open and its callback will not come, so the caller has to go
    // on to the next step itself. A completed stage shows none of the three lists.
    if (m_isStageComplete || !list || list->count() == 0) return false;
    BattleResultGetItemLayer* popup = BattleResultGetItemLayer::show(list, title);
    if (!popup) return false;
    // The close callback is what continues the chain; with the list open, nothing else here calls
    // the next step.
    popup->setOnCloseCallback(this, next);
    misc::playSe(kPopupSe);
    return true;
}

void BattleResultLayer::showDropItems() {
    m_state = kStatePopups;
    // Drops, stage rewards, area rewards and the button follow one another in this order, each
    // either when the list before it is closed or at once if that list was not shown.
    if (!showList(m_drops, kDropTitle, engine::callfunc_selector(&BattleResultLayer::showStageReward)))
        showStageReward();
}

void BattleResultLayer::showStageReward() {
    if (!showList(m_stageRewards, kStageRewardTitle, engine::callfunc_selector(&BattleResultLayer::showAreaReward)))
        showAreaReward();
}

void BattleResultLayer::showAreaReward() {
    if (!showList(m_areaRewards, kAreaRewardTitle, engine::callfunc_selector(&BattleResultLayer::showOkButton)))
        showOkButton();
}

// ---- the closing button ----

void BattleResultLayer::showOkButton() {
    // The button ends the chain and is made once, so stopping the recording and telling the
    // tutorial also happen once.
    if (m_okButton) return;
    // The raid boss warning replaces the plain OK only outside a first clear and a tutorial. The
    // choice is made here, when the button is built, so setRaidEncount must have been called by
    // then.
    bool raidBoss = m_raidEncount && !m_isFirstClear && !TutorialLayer::isFound();
    m_okButton = BattleResultKit::createOkButton(
        this, raidBoss ? engine::cccontrol_selector(&BattleResultLayer::onRaidBoss)
                       : engine::cccontrol_selector(&BattleResultLayer::onOk));
    BattleResultKit::stopRecording();
    if (m_okButton) {
        addChild(m_okButton, 30);
        TutorialLayer::registerNode("ok_button", m_okButton);
        // The button stays disabled until the tutorial calls "enable_ok_button".
        if (TutorialLayer::isFound()) m_okButton->setEnabled(false);
    }
    TutorialLayer::sendEvent("finished_result_sfx");
}

void BattleResultLayer::onRaidBoss(engine::Ref*, engine::ControlEvent) {
    if (m_isRaidBossShown || m_leaving) return;
    // Set before the warning starts, so that neither a second press nor onOk can cut into the 3.5
    // s sequence.
    m_isRaidBossShown = true;
    if (m_okButton) m_okButton->setEnabled(false);
    m_blackLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 180));
    if (m_blackLayer) {
        // Takes the place of the alpha of 180 given with the colour.
        m_blackLayer->setOpacity(128);
        addChild(m_blackLayer, 40, kBlackLayerTag);
    }
    // The id is kept because the sound is stopped separately, by onRaidBossSoundEnd.
    m_warningSeId = misc::playSe(kWarningSe, true);
    if (SSPlayer* warning = createAnimation("raidboss_appear_anime.ssba")) {
        warning->setPosition(m_window ? m_window->getPosition() : misc::getScreenCenter());
        warning->setScale(0.5f);
        warning->setLoop(1);
        warning->playAtOnce();
        if (m_blackLayer) m_blackLayer->addChild(warning, 1);
    }
    // The sound ends after 2 s, and 1.5 s later the black layer goes and the scene is left, 3.5 s
    // after the press.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(2.0f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleResultLayer::onRaidBossSoundEnd)),
        engine::DelayTime::create(1.5f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleResultLayer::onRaidBossEnd))));
}

void BattleResultLayer::onRaidBossSoundEnd() { misc::stopSe(m_warningSeId); }

void BattleResultLayer::onRaidBossEnd() {
    if (m_blackLayer) {
        m_blackLayer->removeFromParentAndCleanup(true);
        // The layer is gone after the removal, so the pointer is cleared to keep it from being
        // used again.
        m_blackLayer = nullptr;
    }
    leave();
}

void BattleResultLayer::onOk(engine::Ref*, engine::ControlEvent) {
    if (m_leaving || m_isRaidBossShown) return;
    leave();
}

void BattleResultLayer::leave() {
    if (m_leaving) return;
    // Read once at the start, so that the tutorial events sent below cannot change which way this
    // call goes.
    bool tutorial = TutorialLayer::isFound();
    if (tutorial && m_okButton) m_okButton->setEnabled(false);
    TutorialLayer::sendEvent("on_show_rescue_list");
    misc::playSe(kOkSe);
    setTouchEnabled(false);
    if (m_okButton) m_okButton->setTouchEnabled(false);
    // Runs on both ways out, before the tutorial takes over or a new scene is chosen.
    BattleResultKit::releaseAndMarkCleared();
    if (tutorial) {
        // The tutorial takes it from here.
        TutorialLayer::sendEvent("done_request_friend");
        return;
    }
    // Set only once the layer is really being left. On the tutorial path above it stays false, and
    // no scene is replaced from here.
    m_leaving = true;
    if (BattleResultKit::rescuersHelped()) {
        // The rescue list is laid over this layer and the scene stays. If the list cannot be
        // created, the code falls through to the normal scene change.
        if (engine::Layer* rescue = StoryRoad::createRescueListLayer(m_isStageComplete ? 1 : 0)) {
            addChild(rescue, 50);
            return;
        }
    }
    SceneRoad::replaceScene(BattleResultKit::nextScene(m_isStageComplete,
                                                       m_stageRewards->count() > 0 || m_areaRewards->count() > 0));
}

// ---- the scene ----

BattleResultScene* BattleResultScene::createWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems,
                                                          int elementId, bool raidEncount) {
    auto* scene = new BattleResultScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // From here on the pool owns the scene, so the early return without a layer needs no delete.
    scene->autorelease();
    BattleResultLayer* layer = BattleResultLayer::createWithJsonValue(answer, gotItems);
    if (!layer) return nullptr;
    // Setting these after the layer's init is early enough: the element is first read in showLabel
    // and the raid flag in showOkButton, both after the 0.5 s of the victory plate.
    layer->setElementID(elementId);
    layer->setRaidEncount(raidEncount);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

BattleResultLayer* BattleResultScene::getLayer() const {
    // Looks the layer up by its tag instead of keeping a pointer, and gives null when no child has
    // the tag or it is of another type.
    return dynamic_cast<BattleResultLayer*>(getChildByTag(kLayerTag));
}
