/*
 * Builds the screen shown before a quest and carries the player from the start button into the
 * battle or its opening story. init records the quest in QuestStatusManager and lays everything
 * out on m_window. startMission is the centre of the flow: it checks the party and the AP, and may
 * branch into a random party fill or an AP recovery, whose completion handlers call it again from
 * the top. Once the quest entry is accepted, questRequestComplete writes the resume save,
 * refreshes the player data and calls openBattle. m_busy, m_startWaits and m_randomFillTried keep
 * these asynchronous steps from overlapping or looping.
 */
#include "Mission/ReadyToMissionScene.h"

#include <algorithm>
#include <cstdio>

#include "Data/AnswerRule.h"
#include "Battle/MissionReturnManager.h"
#include "Campaign/PartySelectionLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/UnitManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LoadingScene.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/MissionRequests.h"
#include "Mission/MissionRoad.h"
#include "Data/MissionRules.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/MissionTexts.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Story/StoryRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr PassiveTips kPreparationTips = static_cast<PassiveTips>(9);
constexpr int kStartSe = 9008;
constexpr int kTapSe = 9006;
constexpr int kCancelSe = 9001;

using engine::network::httpresponse_selector;

// Looks up a key without throwing: a value that is not an object, or lacks the key, gives a shared
// null value. Lookups can therefore be nested, as in member(member(answer, "playerdata"),
// "playerdecks"). The result refers into v, so v has to outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

engine::Vec2 onWindow(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

ZVLabel* label(const std::string& text, float size, const engine::Vec2& anchor, const engine::Vec2& at) {
    ZVLabel* l = ZVLabel::create(text, misc::getScreenRate(size));
    if (!l) return nullptr;
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

// A fully transparent rectangle. It draws nothing and serves as a node with a position and size
// that the tutorial can be given for a whole region of the window.
engine::LayerColor* clearArea(float w, float h, float x, float y) {
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(w, h);
    engine::LayerColor* area = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), size.x, size.y);
    if (area) area->setPosition(onWindow(x, y));
    return area;
}

}  // namespace

engine::Sprite* ReadyToMissionScene::m_backgroundMapCache = nullptr;

ReadyToMissionScene* ReadyToMissionScene::create(engine::Sprite* map, int questCategoryId, int categoryId,
                                                 int areaNo, int stageNo, int questNo) {
    ReadyToMissionLayer* layer = ReadyToMissionLayer::create(questCategoryId, categoryId, areaNo, stageNo, questNo);
    // The layer is built before the scene, so nothing has been allocated for the scene when the
    // quest layer fails. From here on the layer belongs to the autorelease pool until addChild
    // retains it.
    if (!layer) return nullptr;
    auto* scene = new ReadyToMissionScene();
    if (!scene->init()) {
        // Plain delete is right here because autorelease() has not been called yet; after that
        // call the pool would release the scene a second time.
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    placeMissionBackground(scene, m_backgroundMapCache, map);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

ReadyToMissionLayer* ReadyToMissionScene::getLayer() const {
    return dynamic_cast<ReadyToMissionLayer*>(getChildByTag(kLayerTag));
}

void ReadyToMissionScene::clearCache() { releaseMissionBackground(m_backgroundMapCache); }

ReadyToMissionLayer* ReadyToMissionLayer::create(int questCategoryId, int categoryId, int areaNo, int stageNo,
                                                 int questNo) {
    auto* layer = new ReadyToMissionLayer();
    if (!layer->init(questCategoryId, categoryId, areaNo, stageNo, questNo)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Nodes registered by an earlier screen are dropped here, before init registers this screen's own.
// Doing it after init would remove the new ones as well. The raid layer runs this constructor too,
// although it registers none.
ReadyToMissionLayer::ReadyToMissionLayer() { TutorialLayer::unregisterAllNodes(); }

ReadyToMissionLayer::~ReadyToMissionLayer() { removeAllChildren(); }

// The party layer is found by its tag each time instead of being kept in a member, because
// createPartyPages can replace it at any point of the start flow.
PartySelectionLayer* ReadyToMissionLayer::getPartyPages() const {
    return m_window ? dynamic_cast<PartySelectionLayer*>(m_window->getChildByTag(kPartyTag)) : nullptr;
}

// Called by init and again after a random fill, whether accepted or refused, so that the pages are
// rebuilt from the current decks. The old layer has to go first, or two children would share
// kPartyTag and getPartyPages could return the outdated one.
void ReadyToMissionLayer::createPartyPages() {
    if (!m_window) return;
    if (engine::Node* old = m_window->getChildByTag(kPartyTag)) old->removeFromParentAndCleanup(true);
    PartySelectionLayer* party = PartySelectionLayer::create();
    if (!party) return;
    party->setPosition(onWindow(500, 110));
    m_window->addChild(party, 3, kPartyTag);
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(462, 320);
    if (engine::LayerColor* area = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), size.x, size.y)) {
        // The area is a child of the party layer and disappears with it, so each rebuild has to
        // register the new area under the same tutorial name.
        party->addChild(area, -1);
        if (!isRaid()) TutorialLayer::registerNode("ReadyToMission_PartyLayer", area);
    }
}

// The AP cost that startMission checks. The cells print their figure through the same two rules,
// so a change to the formula belongs in MissionRules, where it reaches both.
int ReadyToMissionLayer::costAt(int gradeLevel) const {
    return MissionRules::questCost(m_baseCost, MissionRules::gradeCoefficient(gradeLevel));
}

// Fills the members and the stored selection first, then builds the window from the back forward.
// isRaid() is virtual and already answers for the derived class here, since init runs after
// construction; the same call would not work from the constructor.
bool ReadyToMissionLayer::init(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) {
    if (!engine::Layer::init()) return false;
    m_questCategoryId = questCategoryId;
    m_categoryId = categoryId;
    m_areaNo = areaNo;
    m_stageNo = stageNo;
    m_questNo = questNo;
    m_difficulty = 1;
    m_startedCount = 0;

    QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo, stageNo, questNo);
    // A quest that is not found does not stop the screen: level, cost and category type stay as
    // they were, the title is empty and no cell is marked as cleared.
    if (quest) {
        m_questLevel = static_cast<int>(quest->getQuestLevel());
        m_baseCost = quest->getCost();
        m_categoryType = quest->getCategoryType();
    }
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(questCategoryId);
    selection->setSelectCategoryId(categoryId);
    selection->setSelectAreaNo(areaNo);
    selection->setSelectStageNo(stageNo);
    selection->setSelectQuestNo(questNo);
    // Grade 1 matches m_difficulty and the cursor's first place. The three have to start on the
    // same cell, because a player who never touches one starts with this value.
    selection->setSelectQuestGradeId(1);
    selection->setSelectQuestLevel(m_questLevel);
    selection->setSelectCategoryType(m_categoryType);

    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background);
    m_window = engine::Sprite::create("bic/misc/window/menu_window.png");
    // An empty sprite stands in when the picture cannot be loaded. The rest of init uses m_window
    // without checking it.
    if (!m_window) m_window = engine::Sprite::create();
    m_window->setPosition(misc::getScreenXY(480, 330));
    addChild(m_window, 1, kWindowTag);

    m_cursor = engine::Sprite::create("dlc/mission/ready_to/cursor.png");
    if (m_cursor) {
        m_cursor->setAnchorPoint(engine::Vec2(0, 0));
        m_cursor->setPosition(onWindow(53, 245));
        // One pulse takes 1.4 seconds: opacity falls to 130 in 0.7 seconds and returns to 255 in
        // another 0.7.
        m_cursor->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeTo::create(0.7f, 130), engine::FadeTo::create(0.7f, 255))));
        m_window->addChild(m_cursor, 2, kCursorTag);
    }

    std::string name = MissionRules::cutQuestName(quest ? quest->getName() : std::string());
    if (ZVLabel* title = label(name, 24, engine::Vec2(0, 1), onWindow(80, 450))) m_window->addChild(title, 3, kNameTag);

    if (questCategoryId == 1 && !isRaid()) {
        QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, stageNo);
        char picture[64];
        // The id is padded to two digits, so element 3 gives element_03.png. Without a stage the
        // number is 0, and if no sprite comes of it, both the icon and its tutorial node are
        // skipped.
        std::snprintf(picture, sizeof picture, "bic/misc/element/element_%02u.png", stage ? stage->getelementId() : 0u);
        if (engine::Sprite* element = engine::Sprite::create(picture)) {
            element->setPosition(onWindow(460, 435));
            m_window->addChild(element, 3);
            TutorialLayer::registerNode("ReadyToMission_Element", element);
        }
    }
    if (!isRaid()) {
        if (ZVLabel* heading = label(JP::TXT_QUEST_DIFFICULTY, 24, engine::Vec2(0.5f, 1), onWindow(85, 400)))
            m_window->addChild(heading, 3);
        // The lower left corners of the cells in grade order: 1 and 2 in the upper row, 3 and 4
        // below them. Grade 3, for example, reads cells[2] and lands at (55, 130).
        const float cells[4][2] = {{55, 250}, {275, 250}, {55, 130}, {275, 130}};
        for (int grade = 1; grade <= 4; ++grade)
            createDifficultyCell(onWindow(cells[grade - 1][0], cells[grade - 1][1]), grade, -m_baseCost,
                                 quest && quest->getIsCleared(grade));
        if (engine::LayerColor* area = clearArea(440, 240, 45, 126)) {
            m_window->addChild(area, -1);
            TutorialLayer::registerNode("ReadyToMission_DifficultyCellArea", area);
        }
    } else if (m_cursor) {
        // No difficulty to choose: no cursor either.
        m_cursor->removeFromParentAndCleanup(true);
        // The null is what onPushedDifficultyButton and onExit test before they touch the cursor.
        m_cursor = nullptr;
    }

    createItemInfo();

    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "ミッション準備", kButtonTypeBack, kCurrentSceneNone)) {
        // The handler is virtual, so this pointer to the base method still reaches the raid
        // layer's override.
        header->setBackButtonCallback(this, engine::callfunc_selector(&ReadyToMissionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }

    if (engine::ControlButton* shop = misc::createControlButton("dlc/mypage/shop_btn.png")) {
        shop->setPosition(onWindow(440, 55));
        shop->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&ReadyToMissionLayer::onPushedShop),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        m_window->addChild(shop, 3, kShopButtonTag);
    }
    if (engine::ControlButton* start = misc::createControlButton("dlc/mission/ready_to/mission_start_btn.png")) {
        start->setPosition(onWindow(705, 75));
        start->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&ReadyToMissionLayer::onPushedStartMission),
            engine::ControlEvent::TOUCH_UP_INSIDE);
        m_window->addChild(start, 3, kStartButtonTag);
        if (!isRaid()) TutorialLayer::registerNode("ReadyToMission_Start", start);
    }
    createPartyPages();
    if (isRaid()) {
        if (engine::Sprite* mark = engine::Sprite::create("dlc/raid/event_pin.png")) {
            // The raid mark is placed by proportion, not in fixed units: on a window 1000 wide and
            // 600 high it sits at (270, 330), in the part where a normal quest has its difficulty
            // cells.
            const engine::Size& size = m_window->getContentSize();
            mark->setPosition(engine::Vec2(size.width * 0.27f, size.height * 0.55f));
            m_window->addChild(mark, 3);
        }
    }

    // Slides the window in from the right. The final position has to be read before the window is
    // shifted, because MoveTo takes an absolute target. The children are positioned relative to
    // the window and travel with it.
    engine::Vec2 place = m_window->getPosition();
    m_window->setPosition(place + engine::Vec2(misc::getScreenRate(960), 0));
    m_window->runAction(engine::MoveTo::create(0.5f, place));
    return true;
}

void ReadyToMissionLayer::createDifficultyCell(const engine::Vec2& point, int gradeLevel, int negatedCost,
                                               bool cleared) {
    char picture[64];
    std::snprintf(picture, sizeof picture, "dlc/mission/ready_to/difficulty_frame_%02d.png", gradeLevel);
    engine::ControlButton* cell = misc::createControlButton(picture);
    if (!cell) return;
    cell->setAnchorPoint(engine::Vec2(0, 0));
    cell->setPosition(point);
    // The tag carries the grade: onPushedDifficultyButton reads it back as m_difficulty, so cell
    // tags have to stay equal to the grades 1 to 4.
    cell->setTag(gradeLevel);
    cell->setTouchPriority(kCellPriority);
    cell->addTargetWithActionForControlEvents(
        this, engine::cccontrol_selector(&ReadyToMissionLayer::onPushedDifficultyButton),
        engine::ControlEvent::TOUCH_UP_INSIDE);
    m_window->addChild(cell, 1);
    if (cleared) {
        cell->setColor(engine::Color3B(230, 230, 230));
        if (engine::Sprite* clear = engine::Sprite::create("dlc/mission/ready_to/Clear.png")) {
            clear->setAnchorPoint(engine::Vec2(0, 0));
            cell->addChild(clear, 1);
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%d",
                  MissionRules::questCost(negatedCost, MissionRules::gradeCoefficient(gradeLevel)));
    // Added to the cell, so the offset (162, 102) counts from the cell's corner and not from the
    // window's, despite the helper's name.
    if (ZVLabel* cost = label(text, 16, engine::Vec2(0, 1), onWindow(162, 102))) {
        cost->setColor(engine::Color3B(255, 212, 0));
        cell->addChild(cost, 2);
    }
}

// Shows the held quantity of two items, each with an icon and a count. A quantity of zero or less
// switches to the "none" icon, but the count is still printed.
void ReadyToMissionLayer::createItemInfo() {
    if (ZVLabel* heading = label(JP::TXT_QUEST_ITEM, 24, engine::Vec2(0.5f, 1), onWindow(85, 115)))
        m_window->addChild(heading, 3);
    struct ItemSlot {
        int id;
        const char* held;
        const char* none;
        float x;
    };
    const ItemSlot slots[2] = {{kStormItemId, "bic/misc/icon/icon_storm.png", "bic/misc/icon/icon_nostorm.png", 80},
                               {kChargeItemId, "bic/misc/icon/icon_charge.png", "bic/misc/icon/icon_nocharge.png", 255}};
    for (const ItemSlot& slot : slots) {
        int quantity = ItemManager::sharedInstance()->getQuantity(slot.id);
        if (engine::Sprite* icon = engine::Sprite::create(quantity > 0 ? slot.held : slot.none)) {
            icon->setAnchorPoint(engine::Vec2(0.5f, 1));
            icon->setPosition(onWindow(slot.x, 95));
            m_window->addChild(icon, 3);
        }
        char text[48];
        std::snprintf(text, sizeof text, JP::TXT_QUEST_ITEM_COUNT, quantity);
        // The count stands 70 units to the right of its icon: the slots at 80 and 255 give 150 and
        // 325.
        if (ZVLabel* count = label(text, 16, engine::Vec2(0.5f, 1), onWindow(slot.x + 70, 70))) {
            count->setHorizontalAlignment(engine::TextHAlignment::LEFT);
            m_window->addChild(count, 3);
        }
    }
    if (engine::LayerColor* area = clearArea(350, 75, 15, 15)) {
        m_window->addChild(area, -1);
        if (!isRaid()) TutorialLayer::registerNode("ReadyToMission_ItemArea", area);
    }
}

void ReadyToMissionLayer::onEnter() {
    engine::Layer::onEnter();
    if (!isRaid()) TutorialLayer::show(kPreparationTips);
    misc::playBgm(kMissionBgm, true);
}

void ReadyToMissionLayer::onExit() {
    engine::Layer::onExit();
    // Leaving the scene ends the endless pulse and drops the cursor for good; onEnter does not
    // build another.
    if (m_cursor) {
        m_cursor->stopAllActions();
        m_cursor->removeFromParentAndCleanup(true);
        m_cursor = nullptr;
    }
}

// ---------------------------------------------------------------- handlers

void ReadyToMissionLayer::onPushedDifficultyButton(engine::Ref* sender, engine::ControlEvent) {
    auto* cell = dynamic_cast<engine::Node*>(sender);
    // The grade is frozen while the entry request is out. fillResumeStore reads m_difficulty after
    // the answer, and it has to be the grade that was sent.
    if (m_busy || !cell) return;
    if (m_cursor) {
        float inset = misc::getScreenRate(4);
        m_cursor->setPosition(cell->getPosition() - engine::Vec2(inset, inset));
    }
    m_difficulty = cell->getTag();
    QuestStatusManager::sharedInstance()->setSelectQuestGradeId(m_difficulty);
}

void ReadyToMissionLayer::onPushedStartMission(engine::Ref*, engine::ControlEvent) {
    if (m_busy) return;
    // A tap by the player earns a new random fill. The reset is done here and not in startMission,
    // because the fill's own completion calls startMission and must find the flag still set.
    m_randomFillTried = false;
    startMission();
}

// A null agree callback also makes the target null, which suits dialogs that only inform.
void ReadyToMissionLayer::showDialog(const std::string& text, int kind, engine::SEL_CallFunc agree) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kind, agree ? this : nullptr, agree, nullptr, nullptr,
                            engine::String::create(kConfirmationWindow));
}

// Runs from the top on each attempt: party, then AP, then the entry request.
// putRandomDeckRequestComplete and useZeltCoinComplete come back here instead of going straight to
// the request, so whatever they changed is checked again.
void ReadyToMissionLayer::startMission() {
    if (m_busy || m_startWaits) return;
    // The tap is kept while another request is out: it goes on (sound, the
    // tutorial's event, the entry) as soon as that one has been answered.
    if (NetworkManager::sharedInstance()->isRequest()) {
        // While this is set, further taps return at the check above, so whenIdle gets one
        // registration for this wait and not one for each tap.
        m_startWaits = true;
        NetworkManager::sharedInstance()->whenIdle(this,
                                                   engine::callfunc_selector(&ReadyToMissionLayer::startWhenFree));
        return;
    }
    if (!isRaid()) TutorialLayer::sendEvent("on_pushed_ReadyToMission_Start");
    misc::playSe(kStartSe);

    PartySelectionLayer* pages = getPartyPages();
    int index = pages ? pages->getImageIndex() : 0;
    // Without pages, or with an index outside 0 to kPartyCount - 1, the first party is used.
    if (index < 0 || index >= PartySelectionLayer::kPartyCount) index = 0;
    Deck* deck = DeckManager::sharedInstance()->getDeck(index);
    if (!deck) return;
    // Set before the party check because putRandomDeck, its completion handler and fillResumeStore
    // all work on m_deckIndex. The stored key is written just as early, so that pages rebuilt
    // after a fill open on this party.
    m_deckIndex = index;
    engine::UserDefault::getInstance()->setIntegerForKey(PartySelectionLayer::kDeckNoKey, index);
    engine::UserDefault::getInstance()->flush();

    if (deck->count() < 5) {
        // One random fill per start; a party still short, or a player with
        // fewer than five units, gets a dialog instead of another request.
        if (m_randomFillTried || UnitManager::sharedInstance()->getUnitCount() < 5) {
            m_randomFillTried = false;
            showDialog(JP::TXT_QUEST_PARTY_SHORT, kDialogLayerTypeOk, nullptr);
            return;
        }
        m_randomFillTried = true;
        putRandomDeck();
        return;
    }
    m_randomFillTried = false;

    int cost = costAt(m_difficulty);
    PlayerModel* player = Player::sharedInstance();
    // OfferRecovery leads to useZeltCoin if the player agrees. LimitTooLow ends with a notice
    // alone, without offering a recovery. In both cases m_busy is still false, so the start button
    // keeps working.
    switch (MissionRules::startCheck(cost, PlayerModel::getRecoveredAp(), player->getActionPointLimit())) {
        case MissionRules::StartCheck::OfferRecovery: {
            char text[256];
            std::snprintf(text, sizeof text, JP::TXT_QUEST_NEED_ACTION_POINT,
                          CurrencyManager::sharedInstance()->getZeltCoinQuantity());
            showDialog(text, kDialogLayerTypeYesNo, engine::callfunc_selector(&ReadyToMissionLayer::useZeltCoin));
            return;
        }
        case MissionRules::StartCheck::LimitTooLow:
            showDialog(JP::TXT_QUEST_NEED_ACTION_LIMIT_POINT, kDialogLayerTypeOk, nullptr);
            return;
        case MissionRules::StartCheck::Enough:
            break;
    }
    // Set just before the request goes out and cleared in questRequestComplete on failure. On
    // success it stays set, which blocks the start, difficulty and back buttons until the scene
    // has been replaced.
    m_busy = true;
    NetworkManager::sharedInstance()->NetworkRequestPost(
        ServerConfig::domainUrl() + MissionRequests::kPathQuestEnter,
        questEnterBody(),
        MissionRequests::kTagQuestEnter, this, httpresponse_selector(&ReadyToMissionLayer::questRequestComplete));
}

// The deck is changed locally first and the request body is built from the changed deck. The order
// is therefore fixed: copy the slots, fill, send. A copy taken after the fill would have nothing
// to put back.
void ReadyToMissionLayer::putRandomDeck() {
    Deck* deck = DeckManager::sharedInstance()->getDeck(m_deckIndex);
    if (!deck) return;
    // The party as the server holds it, put back should the server refuse the filled one.
    m_slotsBeforeFill.clear();
    for (int i = 0; i < Constants::DECK_SLOT_COUNT; ++i) m_slotsBeforeFill.push_back(deck->getDeckUnit(i));
    deck->setRandomDeck();
    NetworkManager::sharedInstance()->NetworkRequestPut(
        ServerConfig::domainUrl() + MissionRequests::kPathDeckOrganize,
        MissionRequests::deckOrganizeBody(m_deckIndex, deck), MissionRequests::kTagPostDeck, this,
        httpresponse_selector(&ReadyToMissionLayer::putRandomDeckRequestComplete));
}

void ReadyToMissionLayer::putRandomDeckRequestComplete(engine::network::HttpClient*,
                                                       engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        m_randomFillTried = false;
        // The slots go back before the pages are rebuilt, so the player sees the party as it was
        // before the fill. m_deckIndex still names the deck that was changed.
        if (Deck* deck = DeckManager::sharedInstance()->getDeck(m_deckIndex)) {
            for (std::size_t i = 0; i < m_slotsBeforeFill.size(); ++i)
                deck->setDeckUnit(static_cast<int>(i), m_slotsBeforeFill[i]);
            createPartyPages();
        }
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& rows = member(member(answer, "playerdata"), "playerdecks");
    // The server's rows replace the local decks. If they are missing or not an array, the locally
    // filled deck stays in place.
    if (rows.is<picojson::array>()) DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(rows));
    // The pages show the filled party; they open again on the party just
    // stored under "deck_No".
    createPartyPages();
    // m_randomFillTried is still true here, so this pass either goes on to the AP check or ends in
    // the party dialog, but does not request another fill.
    startMission();
}

void ReadyToMissionLayer::useZeltCoin() {
    // With no coin left, the dialog's agreement opens the shop instead of sending a request. The
    // purchase does not resume the start; the player taps the button again.
    if (CurrencyManager::sharedInstance()->getZeltCoinQuantity() <= 0) {
        showDialog(JP::TXT_QUEST_NEED_ZELT_COIN, kDialogLayerTypeYesNo,
                   engine::callfunc_selector(&ReadyToMissionLayer::openShop));
        return;
    }
    // Unlike the start tap, this one is not kept: with another request out, the dialog's agreement
    // does nothing.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    NetworkManager::sharedInstance()->NetworkRequestPut(
        ServerConfig::domainUrl() + MissionRequests::kPathThingUse,
        apRecoveryBody(),
        MissionRequests::kTagThingUse, this, httpresponse_selector(&ReadyToMissionLayer::useZeltCoinComplete));
}

void ReadyToMissionLayer::useZeltCoinComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer, {"playerdata"})) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& playerdata = member(answer, "playerdata");
    // The new AP has to be in Player before startMission runs, or its check would see the old
    // amount and offer the recovery again.
    Player::sharedInstance()->initWithJson(playerdata);
    const picojson::value& currencies = member(playerdata, "playercurrencies");
    if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refreshAP();
    m_randomFillTried = false;
    startMission();
}

// Starts a new resume record for the quest just entered. The old data is removed first, the fields
// are then set, and the save comes last because it has to cover all of them.
void ReadyToMissionLayer::fillResumeStore(const picojson::value& answer) {
    MissionReturnManager* store = MissionReturnManager::sharedManager();
    // A fresh mission: nothing of an earlier battle (wave, energy, bases, drops) stays.
    store->removeMissionReturnData();
    store->skillStone = store->zeltGold = store->parts = store->tool = 0;
    store->vq = store->vqgetuplv = store->rescue = 0;
    store->pbaseHp = store->ebaseHp = 0;
    store->vyriumCubeNum = store->tornadoNum = 0;
    store->vyriumCubeFlg = store->tornadoFlg = true;
    store->time = 0.0f;
    store->missionReturnFlg = true;
    store->questCategoryId = m_questCategoryId;
    store->categoryId = m_categoryId;
    store->areaNo = m_areaNo;
    store->stageNo = m_stageNo;
    store->questNo = m_questNo;
    store->selectDifficulity = m_difficulty;
    // The deck index chosen in startMission, not the page showing now; the pages may have been
    // turned while the request was out.
    store->currentDeckNo = m_deckIndex;
    for (int slot = 0; slot < MissionReturnManager::kSlotCount; ++slot) store->setUnitData(slot, false, 0, 0);
    // Missing lists arrive as null values through member().
    store->setFriendsJsonValue(member(member(answer, "playerdata"), "friends"), member(answer, "othersdata"));
    store->saveMissionReturnData();
}

// Completes the entry. Each update of the player, the quest statuses and the friends comes before
// openBattle, which replaces the scene and so ends this layer's part.
void ReadyToMissionLayer::questRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    bool ok = network->onNetworkRequestComplete(response);
    if (!ok || !Utilities::httpResponseToJSON(response, answer) || !AnswerRule::accept(answer, {"playerdata"})) {
        // Released so that the player can try again or go back; nothing has been saved at this
        // point.
        m_busy = false;
        // A refusal sent with status 200 shows the server's text.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // The resume save is written only now that the server has entered the quest.
    fillResumeStore(answer);
    const picojson::value& playerdata = member(answer, "playerdata");
    Player::sharedInstance()->initWithJson(playerdata);
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refreshAP();
    const picojson::value& statuses = member(playerdata, "playerqueststatuses");
    if (statuses.is<picojson::array>()) QuestStatusManager::sharedInstance()->setQuestStatusWithJson(statuses);
    QuestRescueUserManager::sharedInstance()->initWithJsonValue(member(playerdata, "friends"),
                                                                member(answer, "othersdata"));
    const picojson::value& started = member(member(answer, "playerqueststory"), "started_count");
    // Brings the number into 0 to 1e9 before the cast, since converting a double outside the int
    // range is undefined. -3 becomes 0, 2.7 becomes 2, and a missing or non-numeric count gives 0.
    m_startedCount = started.is<double>() ? static_cast<int>(std::min(1e9, std::max(0.0, started.get<double>()))) : 0;

    openBattle();
}

void ReadyToMissionLayer::openBattle() {
    // The story plays on the first start only, outside categories 3, 4 and 5. Category 1 with a
    // count of 1 opens the story; with a count of 2, or 0 when the server sent none, it goes to
    // the battle loading. Category 3 goes there even with a count of 1. m_startedCount has to be
    // set before this call.
    if (m_questCategoryId != 3 && m_questCategoryId != 4 && m_questCategoryId != 5 && m_startedCount == 1) {
        SceneRoad::replaceScene(
            StoryRoad::createStoryScene(StoryRoad::questStoryName(m_questCategoryId, m_categoryId, m_questLevel), 1));
    } else {
        SceneRoad::replaceScene(LoadingScene::create(kNextSceneBattle));
    }
}

std::string ReadyToMissionLayer::questEnterBody() const {
    return MissionRequests::questEnterBody(m_questCategoryId, m_categoryType, m_categoryId, m_questLevel, m_difficulty);
}

std::string ReadyToMissionLayer::apRecoveryBody() const {
    return MissionRequests::apRecoveryBody(CurrencyManager::sharedInstance()->getCurrencyUniqueId(1));
}

void ReadyToMissionLayer::onPushedShop(engine::Ref*, engine::ControlEvent) { openShop(); }

// Kept apart from onPushedShop because a dialog callback takes no arguments, while a control
// handler gets the sender and the event. The list is added at 20, above the header at 10.
void ReadyToMissionLayer::openShop() {
    misc::playSe(kTapSe);
    if (engine::Layer* shop = MissionRoad::purchaseList()) addChild(shop, 20);
}

// The way back depends on the category: 1 returns to the stage's mission selection over the cached
// map, 2 and 5 to their event's missions, 3 and 4 to the area selection. For another category the
// sound plays and the screen stays.
void ReadyToMissionLayer::onPushedHeaderBack() {
    if (m_busy) return;
    misc::playSe(kCancelSe);
    switch (m_questCategoryId) {
        case 1:
            SceneRoad::replaceScene(
                MissionSelectionScene::create(ReadyToMissionScene::m_backgroundMapCache, 1, m_areaNo, m_stageNo));
            break;
        case 2:
        case 5:
            SceneRoad::replaceScene(
                MissionRoad::specialEventsMissionScene(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo));
            break;
        case 3:
        case 4:
            SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
            break;
        default:
            break;
    }
}
