/*
 * Turns the server's answer about raid boss passes into a scrollable list and leads from a tapped
 * row to the raid preparation. The layer's init stores the answer's "raid" array and the server
 * clock offset in function-level statics, then builds the table controller, whose constructor
 * reads that array at once; so the statics must be filled first. The controller keeps the event id
 * and pass id of each entry, while the cells fetch the finder and the creation time from the
 * shared array by the same row index. A tap looks the event's quest up in the local database and
 * hands its numbers, with the pass id, to the next scene.
 */
#include "Mission/RaidEventsMissionScene.h"

#include <cstdio>

#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/SceneRoad.h"
#include "Misc/TableViewCell.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/RaidReadyToMissionScene.h"
#include "Data/RaidRules.h"
#include "Platform/Constants.h"
#include "engine/base/Clock.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/TableView.h"

namespace {

// Seconds the server's clock runs ahead of this device's, from the last list answer.
double& serverClockOffset() {
    // Handed out by reference so that the layer's init can set it and the cells can read it. It
    // outlives the layer and holds until the next init overwrites it.
    static double offset = 0.0;
    return offset;
}

picojson::value& sharedEntries() {
    // Allocated on first use and never deleted, so it doesn't depend on the order in which statics
    // are destroyed at exit.
    static auto* value = new picojson::value(picojson::array());
    return *value;
}

// A value that is not an object, or lacks the key, gives a shared null value, so lookups can be
// nested without a check at each level. Otherwise the result points into v and is valid only as
// long as v is.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

// A missing row and a missing key both read as 0, which callers can't tell from a stored 0.
int intOf(engine::Dictionary* row, const char* key) {
    const engine::String* v = row ? row->valueForKey(key) : nullptr;
    return v ? v->intValue() : 0;
}

// The raid quest row of an event: eventraids → quests; null when missing.
engine::Dictionary* raidQuestOf(int eventId) {
    // Two lookups: the event's row supplies quest_id, and that id selects the quest. A row without
    // columns counts as missing, the same as null.
    engine::Dictionary* raid =
        SQLiteManager::sharedInstance()->selectSingleRow("SELECT * FROM eventraids WHERE id=?1", {eventId});
    if (!raid || raid->count() == 0) return nullptr;
    engine::Dictionary* quest =
        SQLiteManager::sharedInstance()->selectSingleRow("SELECT * FROM quests WHERE id=?1", {intOf(raid, "quest_id")});
    return quest && quest->count() > 0 ? quest : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- scene

RaidEventsMissionScene* RaidEventsMissionScene::create(const picojson::value& answer) {
    return misc::holdLayer(new RaidEventsMissionScene(), kLayerTag,
                           [&answer] { return RaidEventsMissionLayer::create(answer); });
}

// Null when no child has the tag or the child is of another type.
RaidEventsMissionLayer* RaidEventsMissionScene::getLayer() const {
    return dynamic_cast<RaidEventsMissionLayer*>(getChildByTag(kLayerTag));
}

// ---------------------------------------------------------------- layer

const picojson::value& RaidEventsMissionLayer::entries() { return sharedEntries(); }

// A layer that fails init is deleted here, before it is autoreleased; one that succeeds is
// autoreleased, so the caller must add it to a parent or retain it to keep it.
RaidEventsMissionLayer* RaidEventsMissionLayer::create(const picojson::value& answer) {
    auto* layer = new RaidEventsMissionLayer();
    if (!layer->init(answer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool RaidEventsMissionLayer::init(const picojson::value& answer) {
    if (!engine::Layer::init()) return false;
    const picojson::value& raid = member(answer, "raid");
    // Replaces the entries of the screen shown before. Anything but an array becomes an empty one,
    // so the list then has no rows. The copy is needed because the answer belongs to the caller.
    sharedEntries() = raid.is<picojson::array>() ? raid : picojson::value(picojson::array());
    // The passes' times are the server's: the minutes count from the server's clock, as its answer gave it,
    // whatever this device's clock says.
    const picojson::value& serverNow = member(answer, "server_ts");
    // With server_ts 1000 and a device clock of 940 the offset is 60; when the device later reads
    // 970, the cells count with 1030. Without a numeric server_ts the device's clock is used as it
    // is.
    serverClockOffset() = serverNow.is<double>()
                              ? serverNow.get<double>() - static_cast<double>(engine::Clock::current()->now())
                              : 0.0;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);

    // The raid quest of the current raid event on the left; without one the
    // left side shows the pin and an empty plate.
    if (engine::Dictionary* quest = raidQuestOf(RaidRules::currentRaidEventId())) {
        int qc = intOf(quest, "questcategory_id"), cat = intOf(quest, "category_id");
        int areaNo = intOf(quest, "area_no"), stageNo = intOf(quest, "stage_no");
        if (QuestArea* area = QuestAreaManager::getQuestArea(qc, cat, areaNo)) m_areaName = area->getName();
        if (QuestStage* stage = QuestStageManager::getQuestStage(qc, cat, areaNo, stageNo)) m_stageName = stage->getName();
    }
    if (engine::Sprite* pin = engine::Sprite::create("dlc/raid/event_pin_small.png")) {
        pin->setPosition(misc::getScreenXY(260, 400));
        addChild(pin, 1);
    }
    engine::Sprite* plate = engine::Sprite::create("dlc/mission/text.png");
    // An empty sprite stands in for a missing picture, since the stage name is added to the plate
    // as its child and placed by its size.
    if (!plate) plate = engine::Sprite::create();
    plate->setPosition(misc::getScreenXY(260, 240));
    addChild(plate, 1);
    if (ZVLabel* area = ZVLabel::create(m_areaName, misc::getScreenRate(32))) {
        area->setPosition(misc::getScreenXY(220, 530));
        addChild(area, 2);
    }
    if (ZVLabel* stage = ZVLabel::create(m_stageName, misc::getScreenRate(36))) {
        stage->setAnchorPoint(engine::Vec2(0, 0.5f));
        const engine::Size& size = plate->getContentSize();
        stage->setPosition(engine::Vec2(size.width * 0.05f, size.height * 0.5f));
        engine::Vec2 box = misc::getScreenXyIgnoredBorder(360, 0);
        stage->setDimensions(engine::Size(box.x, 0));
        stage->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        plate->addChild(stage, 1);
    }

    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "レイドミッション", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&RaidEventsMissionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }

    // A view 425 high over cells 85 high shows five rows at a time.
    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(430, 85);
    engine::Vec2 view = misc::getScreenXyIgnoredBorder(430, 425);
    // The constructor builds the rows from the shared entries, so this has to come after they are
    // stored, and before attachTable.
    m_controller = std::make_unique<RaidEventsTVC>(engine::Size(cell.x, cell.y));
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.position = misc::getScreenXY(580, 130);
    place.z = 2;
    place.scrollBarKind = 0;
    m_table = m_controller->attachTable(this, place);
    return true;
}

void RaidEventsMissionLayer::onExit() {
    // The table is detached and removed while its controller still exists; the controller goes
    // last. Since init alone builds the two, a layer that has left the stage has no list any more,
    // and getTableView and getController return null.
    if (m_table) {
        TableViewController::detachTable(m_table);
        m_table->removeFromParent();
        m_table = nullptr;
    }
    m_controller.reset();
    engine::Layer::onExit();
}

void RaidEventsMissionLayer::onPushedHeaderBack() {
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}

// ---------------------------------------------------------------- list

RaidEventsTVC::RaidEventsTVC(const engine::Size& cellSize) : TableViewController(cellSize) { makeListData(); }

RaidEventsTVC::~RaidEventsTVC() { getDataManager()->removeAllData(); }

// Clears before filling, so a repeated call doesn't double the rows. Each entry adds exactly one
// number and one text, even when its fields are missing, which keeps the row index equal to the
// entry's index in the shared array.
void RaidEventsTVC::makeListData() {
    getDataManager()->removeAllData();
    const picojson::value& raid = sharedEntries();
    if (!raid.is<picojson::array>()) return;
    for (const picojson::value& entry : raid.get<picojson::array>()) {
        const picojson::value& pass = member(entry, "raidbosspass");
        const picojson::value& event = member(pass, "event_id");
        // The pass id is nested one level deeper, as the "$oid" string inside "_id".
        const picojson::value& id = member(member(pass, "_id"), "$oid");
        double e = event.is<double>() ? event.get<double>() : 0;
        // JSON numbers arrive as double, and the range check comes before the cast because
        // converting a double that doesn't fit an int32_t is undefined. 2e9 lies below the largest
        // int32_t, 2147483647; zero, negative, larger or NaN values become event id 0.
        getDataManager()->AddData(e > 0 && e < 2e9 ? static_cast<int32_t>(e) : 0);
        getDataManager()->AddText(engine::String::create(id.is<std::string>() ? id.get<std::string>() : std::string()));
    }
}

int RaidEventsTVC::eventIdAt(int row) const { return getDataManager()->getData(row); }

std::string RaidEventsTVC::passIdAt(int row) const {
    engine::String* id = getDataManager()->getText(row);
    return id ? id->getString() : std::string();
}

// Fills a cell for the row, reusing one the table has given back if there is one. The parts hang
// under one background with kCellPartsTag, so removing that child clears the old row; the cell's
// own label stays and is set anew below.
engine::TableViewCell* RaidEventsTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    if (cell)
        cell->removeChildByTag(kCellPartsTag, true);
    else
        cell = TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    const engine::Size& size = getCellSize();
    int row = static_cast<int>(idx);
    const picojson::value& raid = sharedEntries();
    // The two branches yield a value, not a reference, so entry is a copy whose life the const
    // reference extends to the end of the method. An index past the end gives a null value: the
    // finder's name is then empty and the creation time 0.
    const picojson::value& entry =
        raid.is<picojson::array>() && idx < raid.get<picojson::array>().size() ? raid.get<picojson::array>()[idx]
                                                                              : picojson::value();
    engine::Sprite* background = engine::Sprite::create("dlc/raid/raidcell.png");
    if (!background) background = engine::Sprite::create();
    background->setAnchorPoint(engine::Vec2(0, 0));
    cell->addChild(background, 0, kCellPartsTag);
    const engine::Size& bg = background->getContentSize();
    const picojson::value& finder = member(member(entry, "raidboss"), "player_name");
    std::string name = finder.is<std::string>() ? finder.get<std::string>() : std::string();
    if (ZVLabel* found = ZVLabel::create("発見者:" + name, misc::getScreenRate(16))) {
        found->setColor(engine::Color3B(200, 200, 200));
        found->setAnchorPoint(engine::Vec2(0, 0.5f));
        found->setPosition(engine::Vec2(bg.width * 0.4f, bg.height * 0.3f));
        background->addChild(found, 1);
    }
    if (ZVLabel* left = ZVLabel::create("あと", misc::getScreenRate(24))) {
        left->setPosition(engine::Vec2(bg.width * 0.7f, bg.height * 0.65f));
        background->addChild(left, 1);
    }
    // The minutes are worked out when the cell is filled, from the pass's creation time and the
    // device's clock shifted by the server offset; nothing here updates them while the cell stays
    // on show.
    const picojson::value& created = member(member(entry, "raidbosspass"), "created_ts");
    int minutes = RaidRules::minutesLeft(
        created.is<double>() ? created.get<double>() : 0.0,
        static_cast<long long>(static_cast<double>(engine::Clock::current()->now()) + serverClockOffset()));
    char text[16];
    // Pads to two digits, so 7 shows as "07". Sixteen characters hold any 32-bit int with its sign
    // and the terminator.
    std::snprintf(text, sizeof text, "%02d", minutes);
    if (engine::LabelBMFont* figure = engine::LabelBMFont::create(text, "fonts/bitmap/battle_number_green.fnt")) {
        figure->setScale(misc::getScreenRate(0.15f));
        figure->setPosition(engine::Vec2(bg.width * 0.81f, bg.height * 0.65f));
        figure->setTag(1);
        background->addChild(figure, 1);
    }
    if (ZVLabel* unit = ZVLabel::create("分", misc::getScreenRate(24))) {
        unit->setPosition(engine::Vec2(bg.width * 0.9f, bg.height * 0.65f));
        background->addChild(unit, 1);
    }
    // The label belongs to the cell, not to the background, so it needs z order 1 to stand over
    // the background at 0. Its place is therefore taken from the cell's size, where the other
    // parts use the picture's.
    if (engine::LabelTTF* label = cell->getLabel()) {
        label->setString(RaidRules::raidQuestName(eventIdAt(row)));
        label->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
        label->setFontSize(misc::getScreenRate(24));
        label->setColor(engine::Color3B(255, 255, 255));
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setPosition(engine::Vec2(size.width * 0.25f, size.height * 0.6f));
        label->setZOrder(1);
    }
    return cell;
}

// The cell's index leads to the event id and from there to the quest row; if the database has no
// such quest, the tap does nothing. The pass id goes along because several rows can share one
// event and so one quest.
void RaidEventsTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    int row = static_cast<int>(cell->getIdx());
    engine::Dictionary* quest = raidQuestOf(eventIdAt(row));
    if (!quest) return;
    SceneRoad::replaceScene(RaidReadyToMissionScene::create(
        nullptr, intOf(quest, "questcategory_id"), intOf(quest, "category_id"), intOf(quest, "area_no"),
        intOf(quest, "stage_no"), intOf(quest, "quest_no"), passIdAt(row)));
}
