/*
 * Reads the rewards that the settings store points to, shows them in up to two dialogs and then
 * moves on to the next stage. RewardLayer::init loads both lists and schedules showStageReward;
 * closing that dialog calls showAreaReward, and closing the second calls onClickClose. An empty
 * list or a dialog that cannot be made passes control straight to the next link, so the chain
 * reaches its end without a tap when there is nothing to show. The lists are emptied as they are
 * shown, and m_closed keeps the scene from being replaced twice.
 */
#include "Story/RewardScene.h"

#include "Data/MasterRow.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "Story/StoryRoad.h"
#include "Misc/SceneRoad.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"

namespace {

// Completes a reward row: "thing_id" and "quantity" as decimal texts, the
// thing's name under "name".
engine::Array* completedRows(engine::Array* rows) {
    // The rows are copied into new dictionaries and the given array is released at the end, so a
    // caller hands over a reference it owns and must not use the array afterwards. Null rows give
    // an empty list, never null.
    engine::Array* out = engine::Array::create();
    if (!rows) return out;
    for (engine::Ref* object : *rows) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        std::string type = MasterRow::readText(row, "thing_type");
        int id = MasterRow::readInt(row, "thing_id");
        int quantity = MasterRow::readInt(row, "quantity");
        engine::Dictionary* reward = engine::Dictionary::create();
        // These columns differ between the stage and the area table, so only those present in the
        // row are copied.
        for (const char* column : {"id", "questcategory_id", "category_id", "area_no", "stage_no", "cleared_count"})
            if (const engine::String* value = row->valueForKey(column))
                reward->setObject(engine::String::create(value->getCString()), column);
        // Numbers are written back as plain decimal text, the form showReward reads them in.
        reward->setObject(engine::String::create(type), "thing_type");
        reward->setObject(engine::String::create(std::to_string(id)), "thing_id");
        reward->setObject(engine::String::create(std::to_string(quantity)), "quantity");
        reward->setObject(engine::String::create(RewardLayer::thingName(type, id)), "name");
        out->addObject(reward);
    }
    rows->release();
    return out;
}

// A null row and a missing column both give an empty text, which lets thingName pass on a failed
// lookup unchecked.
std::string textOf(engine::Dictionary* row, const char* key) {
    const engine::String* value = row ? row->valueForKey(key) : nullptr;
    return value ? value->getCString() : std::string();
}

}  // namespace

// The type picks a fixed query and only the id is bound to it. Types are compared with their exact
// case, so "card" finds no query and gives an empty name without touching the database.
std::string RewardLayer::thingName(const std::string& thingType, int thingId) {
    const char* sql = nullptr;
    // Several cards can share one base_card_id; the one with the lowest id gives the name.
    if (thingType == "Card") sql = "select name from cards where base_card_id = ? order by id limit 1";
    else if (thingType == "Currency") sql = "select name from currencies where id = ?";
    else if (thingType == "Item") sql = "select name from items where id = ?";
    else if (thingType == "Passiveskill") sql = "select name from passiveskills where id = ?";
    else if (thingType == "Rune") sql = "select name from runes where id = ?";
    if (!sql) return std::string();
    return textOf(SQLiteManager::sharedInstance()->selectSingleRow(sql, {thingId}), "name");
}

// The category of the battle is the selected quest's: rows of another
// category with the same area and stage numbers are not this battle's.
engine::Array* RewardLayer::readStageRewards() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // The flag decides whether the stored numbers count at all. Without it the result is an empty
    // list, which the dialog chain skips.
    if (!settings->getBoolForKey("stageRewardFlg", false)) return engine::Array::create();
    return completedRows(SQLiteManager::sharedInstance()->selectRows(
        "select * from queststagethings where questcategory_id == ? and category_id == ? and area_no == ? and "
        "stage_no == ?",
        {settings->getIntegerForKey("questcategory_id", 0),
         QuestStatusManager::sharedInstance()->getSelectCategoryId(), settings->getIntegerForKey("area_no", 0),
         settings->getIntegerForKey("stage_no", 0)}));
}

// Works as readStageRewards does, with its own flag and with cleared_count in place of the stage
// number. The count must match exactly: a stored 3 finds the rows for 3, not those for 1 or 2.
engine::Array* RewardLayer::readAreaRewards() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    if (!settings->getBoolForKey("areaRewardFlg", false)) return engine::Array::create();
    return completedRows(SQLiteManager::sharedInstance()->selectRows(
        "select * from questareaachievedthings where questcategory_id == ? and category_id == ? and area_no == ? "
        "and cleared_count == ?",
        {settings->getIntegerForKey("questcategory_id", 0),
         QuestStatusManager::sharedInstance()->getSelectCategoryId(), settings->getIntegerForKey("area_no", 0),
         settings->getIntegerForKey("cleared_count", 0)}));
}

RewardLayer::~RewardLayer() {
    if (m_stageRewards) m_stageRewards->release();
    if (m_areaRewards) m_areaRewards->release();
}

// The new array is retained before the old one is released, so setting the array already held
// cannot destroy it in between. Null just drops the old one.
void RewardLayer::setStageRewards(engine::Array* rewards) {
    if (rewards) rewards->retain();
    if (m_stageRewards) m_stageRewards->release();
    m_stageRewards = rewards;
}

void RewardLayer::setAreaRewards(engine::Array* rewards) {
    if (rewards) rewards->retain();
    if (m_areaRewards) m_areaRewards->release();
    m_areaRewards = rewards;
}

// The backdrop is optional; only a failed base layer stops the creation.
bool RewardLayer::init() {
    if (!engine::Layer::init()) return false;
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(misc::getScreenCenter());
        addChild(backdrop, 0);
    }
    setStageRewards(engine::Array::create());
    setAreaRewards(engine::Array::create());
    setStageRewards(readStageRewards());
    setAreaRewards(readAreaRewards());
    // The first dialog is put off because the layer is not yet in its scene while init runs;
    // RewardScene::create adds it afterwards.
    scheduleOnce(engine::schedule_selector(&RewardLayer::showStageReward), 0.5f);
    return true;
}

// Calling this again after the stage rewards were shown goes on to the area rewards, since
// showReward has emptied the list by then.
void RewardLayer::showStageReward(float) {
    if (!m_stageRewards || m_stageRewards->count() == 0) {
        showAreaReward();
        return;
    }
    DialogLayer* dialog = DialogLayer::showDialog("", misc::getScreenXY(480.0f, 320.0f), 0, this,
                                                  engine::callfunc_selector(&RewardLayer::showAreaReward), nullptr,
                                                  nullptr);
    // Without a dialog there would be no button to carry the chain on, so the next part is called
    // directly.
    if (!dialog) {
        showAreaReward();
        return;
    }
    // The dialog is raised among its siblings in whatever parent showDialog gave it.
    if (dialog->getParent()) dialog->getParent()->reorderChild(dialog, kDialogZ);
    showReward(kStageTitle, m_stageRewards, dialog);
    misc::playSe(kRewardSe);
}

// The last link of the chain: its dialog closes into onClickClose, and having nothing to show
// leads there at once.
void RewardLayer::showAreaReward() {
    if (!m_areaRewards || m_areaRewards->count() == 0) {
        onClickClose();
        return;
    }
    DialogLayer* dialog = DialogLayer::showDialog("", misc::getScreenXY(480.0f, 320.0f), 0, this,
                                                  engine::callfunc_selector(&RewardLayer::onClickClose), nullptr,
                                                  nullptr);
    if (!dialog) {
        onClickClose();
        return;
    }
    if (dialog->getParent()) dialog->getParent()->reorderChild(dialog, kDialogZ);
    showReward(kAreaTitle, m_areaRewards, dialog);
    misc::playSe(kRewardSe);
}

void RewardLayer::showReward(const std::string& title, engine::Array* rewards, DialogLayer* dialog) {
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    if (window && rewards) {
        engine::Size size = window->getContentSize();
        if (ZVLabel* label = ZVLabel::create(title, misc::getScreenRate(24.0f))) {
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setPosition(size.width * 0.5f, size.height * 0.75f);
            window->addChild(label, 5);
        }
        // Counts the cells really placed, not the rows read, so a skipped row leaves no gap. Cells
        // hang from their top edge: in a window 400 high with cells of 50, the tops lie at 260,
        // 210 and 160.
        int n = 0;
        for (engine::Ref* object : *rewards) {
            auto* reward = dynamic_cast<engine::Dictionary*>(object);
            if (!reward) continue;
            engine::Sprite* cell = engine::Sprite::create(kCellPicture);
            if (!cell) continue;
            engine::Size cellSize = cell->getContentSize();
            cell->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
            cell->setPosition(size.width * 0.5f, size.height * 0.65f - n * cellSize.height);
            window->addChild(cell, 4);
            std::string text = textOf(reward, "name") + " x " + textOf(reward, "quantity");
            if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(20.0f))) {
                label->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
                label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
                label->setPosition(cellSize.width * 0.6f, cellSize.height * 0.5f);
                label->enableShadow(engine::Size(5.0f, -5.0f), 1.0f, 0.0f);
                label->setOpacity(255);
                cell->addChild(label, 1);
            }
            int id = std::atoi(textOf(reward, "thing_id").c_str());
            if (engine::Sprite* thumbnail = misc::createThingThumbnail(id, textOf(reward, "thing_type"))) {
                engine::Size t = thumbnail->getContentSize();
                // Any thumbnail is brought to 40 by 40 units, even if that changes its
                // proportions; one without a size keeps its scale to avoid a division by zero.
                if (t.width > 0 && t.height > 0) {
                    thumbnail->setScaleX(misc::getScreenRate(40.0f) / t.width);
                    thumbnail->setScaleY(misc::getScreenRate(40.0f) / t.height);
                }
                thumbnail->setPosition(cellSize.width * 0.15f, cellSize.height * 0.5f);
                cell->addChild(thumbnail, 1);
            }
            ++n;
        }
    }
    // Empties the caller's own array, even when no window was there to show it. The list is
    // thereby marked as done for the tests on count() in the two show methods.
    if (rewards) rewards->removeAllObjects();
}

// Reached from the dialog's callback as well as directly, so the flag lets only the first call
// replace the scene.
void RewardLayer::onClickClose() {
    if (m_closed) return;
    m_closed = true;
    SceneRoad::replaceScene(StoryRoad::nextStageScene());
}

RewardScene* RewardScene::create() {
    auto* scene = new RewardScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // From here the pool owns the scene, so returning null for a missing layer needs no delete.
    scene->autorelease();
    RewardLayer* layer = RewardLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

RewardLayer* RewardScene::getLayer() const { return dynamic_cast<RewardLayer*>(getChildByTag(kLayerTag)); }
