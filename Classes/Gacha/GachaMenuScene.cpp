/*
 * Shows the lottery menu as a row of tabs, one per open lottery row plus the medal shop, with one
 * body below for the selected tab. onTouchedIcon is the centre: touches, the tutorial and the
 * first display all go through it, and it rebuilds body and header. A draw runs from a cost button
 * through a question dialog to ApiManager, and its answer opens the effect scene. The tutorial
 * draw has its own path, which afterwards gives the lent units back and repeats until the server
 * has settled that. The last tab shown is kept in a static, so it outlives the scene.
 */
#include "Gacha/GachaMenuScene.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Data/AnswerRule.h"
#include "Data/DbUtilities.h"
#include "Data/DeckManager.h"
#include "Data/Player.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Campaign/CampaignLayer.h"
#include "Data/RecordValues.h"
#include "Gacha/GachaRoad.h"
#include "Gacha/GachaSfxScene.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/platform/TextureCache.h"
#include "engine/ui/ControlButton.h"

using RecordValues::at;
using RecordValues::countOf;
using RecordValues::intOf;
using RecordValues::textOf;

// Shared by all menus, so a new menu made with create opens on the tab shown last. onTouchedIcon
// writes the tag of the tab it really showed.
int GachaMenuLayer::m_cachedLastTouchedIcon = GachaMenuLayer::kFirstLotteryTab;

namespace {

// About half of 255, the value onTouchedIcon gives to the selected tab.
constexpr int kTabUnselectedOpacity = 128;
// These tab measures are in design units; createTab converts them with getScreenXY.
constexpr float kTabY = 480.0f;
constexpr float kTabStartX = 470.0f;
constexpr float kTabStep = 120.0f;
constexpr float kTabRightEdge = 950.0f;

// Units lent for the tutorial's first battles, by card id, in the order they are given back.
const int kLentTutorialCards[] = {169, 52, 84, 83, 70};

// Names a tab for the tutorial by its category, with -1 for the medal tab as createTabs passes it.
// Other categories have no name of their own.
std::string tutorialNodeKey(int category) {
    switch (category) {
        case 1: return "Gacha_Zelt";
        case 2: return "Gacha_Rare";
        case 3: return "Gacha_Gold";
        case -1: return "Gacha_Medal";
        default: return std::string();
    }
}

// The unique ids of the lent units, chosen before the tutorial draw is applied, so that a unit
// the draw gives is never taken for a lent one.
std::vector<std::string>& lentUnitIds() {
    // Static, so the ids do not depend on one menu layer staying alive; they remain until the
    // give-back is settled or a new tutorial draw starts.
    static std::vector<std::string> ids;
    return ids;
}

void rememberLentUnits() {
    std::vector<std::string>& ids = lentUnitIds();
    // Starting empty keeps a repeated draw from listing a unit twice. A card the player does not
    // hold is left out, so the list may be shorter than the card list.
    ids.clear();
    for (int card : kLentTutorialCards)
        if (Unit* unit = UnitManager::sharedInstance()->getUnitDataWithCardId(card)) ids.push_back(unit->getUniqueId());
}

}  // namespace

// ---- scene ----

GachaMenuScene* GachaMenuScene::create(bool medal) {
    auto* scene = new GachaMenuScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_layer = GachaMenuLayer::create(medal);
    // Read after the layer is made, because building the layer may change the cached tab: the
    // medal flag sets it, and a tab that is not open is replaced by another.
    scene->m_currencyTab = GachaMenuLayer::m_cachedLastTouchedIcon;
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

GachaMenuScene* GachaMenuScene::createWithCurrencyTab(int tab) {
    auto* scene = new GachaMenuScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // Records the tab that was asked for, even when the layer has to fall back to another one.
    scene->m_currencyTab = tab;
    scene->m_layer = GachaMenuLayer::createWithCurrencyTab(tab);
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

// ---- layer ----

GachaMenuLayer* GachaMenuLayer::create(bool medal) {
    auto* layer = new GachaMenuLayer();
    if (!layer->init(medal)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GachaMenuLayer* GachaMenuLayer::createWithCurrencyTab(int tab) {
    auto* layer = new GachaMenuLayer();
    if (!layer->initWithCurrencyTab(tab)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GachaMenuLayer::GachaMenuLayer() {
    // Must come before init, since createTab registers the new tabs as tutorial nodes and a later
    // clearing would lose them. The methods below are the names under which the tutorial can call
    // this layer.
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::registerMethod("show_Gacha_Zelt", this, engine::callfunc_selector(&GachaMenuLayer::showTutorialZelt));
    TutorialLayer::registerMethod("show_Gacha_Gold", this, engine::callfunc_selector(&GachaMenuLayer::showTutorialGold));
    TutorialLayer::registerMethod("show_Gacha_Rare", this, engine::callfunc_selector(&GachaMenuLayer::showTutorialRare));
    TutorialLayer::registerMethod("show_Gacha_Medal", this, engine::callfunc_selector(&GachaMenuLayer::showTutorialMedal));
    TutorialLayer::registerMethod("execute", this, engine::callfunc_selector(&GachaMenuLayer::executeFromTutorial));
    TutorialLayer::registerMethod("replaceToSfx", this,
                                  engine::callfunc_selector(&GachaMenuLayer::replaceToSfxFromTutorial));
}

GachaMenuLayer::~GachaMenuLayer() {
    // The checks matter when init failed before buildMenu and these arrays were never made.
    if (m_tabs) m_tabs->release();
    if (m_activeGachas) m_activeGachas->release();
    if (m_gachaCosts) m_gachaCosts->release();
    if (m_currentGacha) m_currentGacha->release();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool GachaMenuLayer::init(bool medal) {
    if (!engine::Layer::init()) return false;
    // Overwrites the remembered tab, so menus opened later with create start on the medal shop too
    // until another tab is shown.
    if (medal) m_cachedLastTouchedIcon = kMedalTab;
    m_firstTab = m_cachedLastTouchedIcon;
    buildMenu();
    return true;
}

bool GachaMenuLayer::initWithCurrencyTab(int tab) {
    if (!engine::Layer::init()) return false;
    // Leaves the cache alone here; onTouchedIcon updates it once the tab is shown.
    m_firstTab = tab;
    buildMenu();
    return true;
}

void GachaMenuLayer::buildMenu() {
    // The result is used as a reference this layer already owns, so there is no retain here, while
    // the fallback array on the next line needs one. The destructor releases either of them once.
    m_activeGachas = DbUtilities::sharedInstance()->getActiveGacha();
    if (!m_activeGachas) m_activeGachas = engine::Array::create(), m_activeGachas->retain();
    m_gachaCosts = engine::Array::create();
    m_gachaCosts->retain();
    m_tabs = engine::Array::create();
    m_tabs->retain();
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    createTabs();
    createHeaderFooterLayer();
    setTouchEnabled(true);
    // Comes last, because it needs the finished tab row to select from and builds the body and the
    // header for the selection.
    onTouchedIcon(m_firstTab);
}

float GachaMenuLayer::tabX(int index, int count, float width) {
    // The row starts at 470 unless its last tab would pass the design width.
    float start = std::min(kTabStartX, kTabRightEdge - kTabStep * static_cast<float>(count - 1) - width);
    return start + kTabStep * static_cast<float>(index);
}

void GachaMenuLayer::createTabs() {
    std::vector<engine::Dictionary*> rows;
    for (std::size_t i = 0; i < countOf(m_activeGachas); ++i)
        if (engine::Dictionary* row = at(m_activeGachas, i)) rows.push_back(row);
    // Orders the tabs by category. The sort is stable, so rows of the same category keep the order
    // in which the database gave them.
    std::stable_sort(rows.begin(), rows.end(), [](engine::Dictionary* a, engine::Dictionary* b) {
        return intOf(a, "gachacategory_id") < intOf(b, "gachacategory_id");
    });
    // The medal tab is counted in advance, since tabX needs the full number of tabs to place the
    // first one.
    int count = static_cast<int>(rows.size()) + 1;
    for (engine::Dictionary* row : rows) {
        int category = intOf(row, "gachacategory_id");
        createTab(category, kLotteryTabBase + category, count);
    }
    createTab(-1, kMedalTab, count);
}

engine::Sprite* GachaMenuLayer::createTab(int type, int tag, int count) {
    // The number of tabs made so far is the index of this one, so tabs appear in the order of the
    // calls.
    int n = static_cast<int>(m_tabs->count());
    char path[64];
    std::snprintf(path, sizeof path, "dlc/gacha/menu/tab/%d.png", type);
    engine::Sprite* tab = engine::Sprite::create(path);
    // A category without a picture of its own borrows that of tab 1; if that is missing too, an
    // empty sprite keeps the place in the row.
    if (!tab) tab = engine::Sprite::create("dlc/gacha/menu/tab/1.png");
    if (!tab) tab = engine::Sprite::create();
    tab->setTag(tag);
    tab->setAnchorPoint(engine::Vec2(0, 0));
    tab->setOpacity(kTabUnselectedOpacity);
    // The sprite's size is in screen units while tabX works in design units, so the width is
    // divided by the screen rate. A rate of zero gives width 0 instead of a division by zero.
    float width = misc::getScreenRate(1) > 0 ? tab->getContentSize().width / misc::getScreenRate(1) : 0;
    tab->setPosition(misc::getScreenXY(tabX(n, count, width), kTabY));
    addChild(tab, 2);
    m_tabs->addObject(tab);
    TutorialLayer::registerNode(tutorialNodeKey(type), tab);
    return tab;
}

engine::Sprite* GachaMenuLayer::tabWithTag(int tag) const {
    for (engine::Ref* object : *m_tabs) {
        auto* tab = static_cast<engine::Sprite*>(object);
        if (tab->getTag() == tag) return tab;
    }
    return nullptr;
}

bool GachaMenuLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // The loop does not stop at the first match, so where two tabs overlap the later one in the
    // row is selected.
    engine::Sprite* hit = nullptr;
    for (engine::Ref* object : *m_tabs) {
        auto* tab = static_cast<engine::Sprite*>(object);
        // In the tab's own space the origin is its lower left corner, so the test is a plain
        // comparison with its size, edges included.
        engine::Vec2 p = tab->convertTouchToNodeSpace(touch);
        const engine::Size& size = tab->getContentSize();
        if (p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height) {
            misc::playSe(kTapSe);
            hit = tab;
        }
    }
    // A touch outside the tabs is not claimed by this layer.
    if (!hit) return false;
    onTouchedIcon(hit->getTag());
    return true;
}

// Selects a tab and rebuilds everything that depends on it. It can be called again for the tab
// already shown, which then gets a fresh body and header.
void GachaMenuLayer::onTouchedIcon(int tag) {
    engine::Sprite* tab = tabWithTag(tag);
    // A tab that is not there (a closed category remembered or asked for by a banner): the first
    // lottery tab, or the medal tab when no lottery is open.
    if (!tab && m_tabs->count() > 0) tab = static_cast<engine::Sprite*>(m_tabs->objectAtIndex(0));
    if (!tab) return;
    // The fallback may have picked a different tab, so the tag is taken from the tab itself; from
    // here on the cache and the body follow what is really shown.
    tag = tab->getTag();
    m_selectedTab = tab;
    for (engine::Ref* object : *m_tabs) {
        auto* other = static_cast<engine::Sprite*>(object);
        other->setOpacity(other == tab ? 255 : kTabUnselectedOpacity);
    }
    // The old body goes before the new one is added, because both use kBodyTag. Its buttons go
    // with it, so none can refer to the cost list of another lottery.
    removeChildByTag(kBodyTag, true);
    m_cachedLastTouchedIcon = tag;
    if (tag == kMedalTab) createMedalshopUi();
    else createGachaExecuteUi(tag);
    createHeaderFooterLayer();
}

void GachaMenuLayer::onSearchComplete() { onTouchedIcon(kFirstLotteryTab); }

void GachaMenuLayer::createHeaderFooterLayer() {
    // The header depends on the selected tab, so without a selection none is built.
    if (!m_selectedTab) return;
    // Removing the old header by its tag first means a tab change replaces it instead of stacking
    // another on top.
    removeChildByTag(kHeaderTag, true);
    bool medal = m_selectedTab->getTag() == kMedalTab;
    HeaderFooterLayer* header = HeaderFooterLayer::create(true, medal ? kHeaderTypeMedal : kHeaderTypeCoinGold,
                                                          "ガチャ", kButtonTypeBack,
                                                          medal ? kCurrentSceneNone : kCurrentSceneGacha);
    if (!header) return;
    header->setBackButtonCallback(this, engine::callfunc_selector(&GachaMenuLayer::onPushedHeaderBack));
    addChild(header, 10, kHeaderTag);
}

namespace {

// Makes a label and adds it to the parent. The font size is in design units, while the point must
// already be converted, for example by inBody. Returns null if the label cannot be made, which a
// caller that goes on to change it has to check.
ZVLabel* addLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& point,
                  const engine::Vec2& anchor) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(point);
    parent->addChild(label, 5);
    return label;
}

// Converts design units into an offset or a size inside a body. The variant without the border is
// used because the body's own position, set with getScreenXY, is the one measured from the screen.
engine::Vec2 inBody(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

}  // namespace

void GachaMenuLayer::createGachaExecuteUi(int tag) {
    engine::Vec2 size = inBody(940, 400);
    engine::LayerColor* body = engine::LayerColor::create(engine::Color4B(128, 128, 128, 0), size.x, size.y);
    if (!body) return;
    body->setPosition(misc::getScreenXY(10, 80));
    addChild(body, 1, kBodyTag);

    CampaignLayer* campaign = CampaignLayer::create();
    if (campaign) {
        campaign->setPosition(inBody(0, 72));
        body->addChild(campaign, 1);
    }
    if (engine::ControlButton* showcase = misc::createControlButton("dlc/gacha/menu/attainable_unit.png")) {
        showcase->setPosition(inBody(225, 100));
        showcase->setTouchPriority(-1);
        showcase->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&GachaMenuLayer::onPushedShowcase),
                                                      engine::ControlEvent::TOUCH_UP_INSIDE);
        body->addChild(showcase, 3);
    }

    // The layer keeps one reference to the lottery on show, so the previous one is released before
    // the pointer is overwritten.
    if (m_currentGacha) m_currentGacha->release();
    // The tab tag minus the base is the category: base + 3 looks up category 3. The category is
    // not the lottery's id, which is read from the row for the costs below.
    m_currentGacha = DbUtilities::sharedInstance()->getGacha(tag - kLotteryTabBase);
    if (!m_currentGacha) m_currentGacha = engine::Dictionary::create();
    // Unlike the cost list below, this row is retained whether it was found or made here.
    m_currentGacha->retain();

    // The campaign layer stands 72 units up in the body, so with it the name lands 72 units higher
    // than when it is placed in the body directly.
    engine::Node* nameParent = campaign ? static_cast<engine::Node*>(campaign) : body;
    addLabel(nameParent, textOf(m_currentGacha, "name"), 24, inBody(220, 360), engine::Vec2(0.5f, 0.5f));
    if (ZVLabel* summary = addLabel(body, textOf(m_currentGacha, "summary"), 20, inBody(465, 385), engine::Vec2(0, 1))) {
        summary->setDimensions(engine::Size(inBody(480, 120).x, inBody(480, 120).y));
        summary->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }

    if (m_gachaCosts) m_gachaCosts->release();
    // An empty row means no lottery was found; it then has no costs, and the loop below makes no
    // draw buttons. The list that is found is used as an owned reference, so only the fallback
    // array is retained.
    m_gachaCosts = m_currentGacha->count() > 0 ? DbUtilities::sharedInstance()->getGachacosts(intOf(m_currentGacha, "id"))
                                               : nullptr;
    if (!m_gachaCosts) {
        m_gachaCosts = engine::Array::create();
        m_gachaCosts->retain();
    }
    for (std::size_t i = 0; i < countOf(m_gachaCosts); ++i) {
        engine::Dictionary* cost = at(m_gachaCosts, i);
        // Each cost takes a row 120 units lower than the one before: the first button stands at
        // 215 with its text at 270, the second at 95 with its text at 150.
        float row = 120.0f * static_cast<float>(i);
        char picture[64];
        std::snprintf(picture, sizeof picture, "dlc/gacha/menu/quantity/%d.png", intOf(cost, "quantity"));
        if (engine::ControlButton* button = misc::createControlButton(picture)) {
            button->setPosition(inBody(710, 215 - row));
            // onPushedExecute subtracts the base again to find the cost, so the tag must follow
            // the position in m_gachaCosts.
            button->setTag(kDrawButtonTagBase + static_cast<int>(i));
            button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&GachaMenuLayer::onPushedExecute),
                                                        engine::ControlEvent::TOUCH_UP_INSIDE);
            body->addChild(button, 3);
        }
        std::string thing = DbUtilities::sharedInstance()->convertThingToName(textOf(cost, "thing_type"),
                                                                             intOf(cost, "thing_id"));
        char text[256];
        // Longer text is cut to the buffer by snprintf.
        std::snprintf(text, sizeof text, "%s%d個使用", thing.c_str(), intOf(cost, "cost"));
        addLabel(body, text, 24, inBody(557, 270 - row), engine::Vec2(0, 1));
    }
}

void GachaMenuLayer::createMedalshopUi() {
    engine::Vec2 size = inBody(940, 400);
    engine::LayerColor* body = engine::LayerColor::create(engine::Color4B(128, 128, 128, 0), size.x, size.y);
    if (!body) return;
    body->setPosition(misc::getScreenXY(10, 100));
    addChild(body, 1, kBodyTag);
    // The two shops are made independently, and the body appears even if one of them cannot be
    // built.
    if (engine::Layer* units = GachaRoad::createMedalUnitShopLayer()) {
        units->setPosition(inBody(0, 52));
        body->addChild(units, 1);
    }
    if (engine::Layer* items = GachaRoad::createMedalItemShopLayer()) {
        items->setPosition(inBody(460, 10));
        body->addChild(items, 1);
    }
}

// ---- tutorial ----

void GachaMenuLayer::showTutorialZelt() { onTouchedIcon(kLotteryTabBase + 1); }
// The numbers added to the base here match the categories in tutorialNodeKey. If that lottery is
// not open, onTouchedIcon shows the first tab instead.
void GachaMenuLayer::showTutorialGold() { onTouchedIcon(kLotteryTabBase + 3); }
void GachaMenuLayer::showTutorialRare() { onTouchedIcon(kLotteryTabBase + 2); }
void GachaMenuLayer::showTutorialMedal() { onTouchedIcon(kMedalTab); }

// No cost button was pressed in the tutorial, so the effect type is fixed here, while
// onRespondExecute derives it from the cost.
void GachaMenuLayer::replaceToSfxFromTutorial() { SceneRoad::replaceScene(GachaSfxScene::create(kGachaTypeCoin)); }

// The tutorial's draw and give-back are the game's own steps: the transport
// queues them behind any request still out, so the script's wait always ends.
void GachaMenuLayer::executeFromTutorial() {
    if (m_tutorialDrawBusy) return;  // the script asks once; a second call waits for the first
    m_tutorialDrawBusy = true;
    // Has to happen before the request, while the holdings do not yet contain the drawn units.
    rememberLentUnits();
    ApiManager::sharedInstance()->postGachashop(-1, 4, this, engine::callfunc_selector(&GachaMenuLayer::onRespondTutorialGacha));
    LightLoadingLayer::show(true, nullptr);
}

// A server answer of any kind settles the draw: a refusal means the account
// has drawn already (a repeat of a draw whose answer was lost), so the
// tutorial goes on to the give-back. Only a draw the server never answered
// readably is asked again, from the dialog's OK; the server answers a repeat
// with the first draw's result.
void GachaMenuLayer::onRespondTutorialGacha() {
    // Cleared first, because the dialog's OK below calls executeFromTutorial again and would
    // otherwise be ignored.
    m_tutorialDrawBusy = false;
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getPostGachashopErrorMessage();
    if (!error.empty() && api->getPostGachashopIsNetworkError()) {
        LightLoadingLayer::hide();
        DialogLayer::showDialog(error, misc::getScreenCenter(), kDialogLayerTypeOk, this,
                                engine::callfunc_selector(&GachaMenuLayer::executeFromTutorial), nullptr, nullptr);
        return;
    }
    if (!error.empty()) engine::log("GachaMenuLayer: tutorial draw refused (%s); taken as drawn", error.c_str());
    // The first give-back names the units at once; the reread mode is entered after an answer that
    // could not be used.
    m_giveBackReread = false;
    deleteTutorialUnitRequest();
}

// Sends the give-back request in one of two forms. Normally it lists the remembered units that are
// still held; in reread mode the list stays empty, so no unit is given back and the answer serves
// to refresh the holdings.
void GachaMenuLayer::deleteTutorialUnitRequest() {
    std::string list;
    if (!m_giveBackReread) {
        for (const std::string& id : lentUnitIds()) {
            // A unit no longer in the holdings has been given back already, so it is not named
            // again.
            if (!UnitManager::sharedInstance()->getUnitData(id)) continue;
            if (!list.empty()) list += ",";
            // serialize puts the quotes around the id and escapes it, which is why none are
            // written here.
            list += "{\"id\":" + picojson::value(id).serialize() + ",\"quantity\":1,\"usetype\":0}";
        }
    }
    std::string body = "{\"things\":{\"Card\":[" + list + "]}}";
    LightLoadingLayer::show(true, nullptr);
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + "player/thinguse", 2, body, "THINGUSE", this,
        engine::network::httpresponse_selector(&GachaMenuLayer::deleteTutorialUnitRequestComplete));
}

// Called from the error dialog. The flag makes the next request an empty one and makes its answer
// check which lent units are left.
void GachaMenuLayer::rereadUnitsForGiveBack() {
    m_giveBackReread = true;
    deleteTutorialUnitRequest();
}

// Leaves reread mode, so the request names units again. The holdings were refreshed just before,
// so units the server had already taken drop out of the list.
void GachaMenuLayer::giveBackLentUnitsStillHeld() {
    m_giveBackReread = false;
    deleteTutorialUnitRequest();
}

// Handles the answer to both forms of the request, with three ways out. A readable refusal of a
// real give-back ends this part of the tutorial, an unusable answer leads to a dialog and a
// reread, and a usable one is applied and either finishes or starts one more give-back.
void GachaMenuLayer::deleteTutorialUnitRequestComplete(engine::network::HttpClient*,
                                                       engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    const bool accepted = network->onNetworkRequestComplete(response);
    picojson::value json;
    const bool readable = Utilities::httpResponseToJSON(response, json) && json.is<picojson::object>();
    // A refusal during a reread does not come in here; it goes to the dialog below and is asked
    // again.
    if (!accepted && readable && !m_giveBackReread) {
        // Refused with a reason: the tutorial leaves the lottery for the name input.
        engine::log("GachaMenuLayer: give-back refused; the tutorial goes on at the name input");
        // The ids are dropped because no further give-back follows on this path.
        lentUnitIds().clear();
        TutorialDirector::sharedInstance()->skipTutorial(kTutorialScenesNameInput);
        TutorialLayer::hide();
        TutorialLayer::replaceSceneToCurrentTutorial();
        return;
    }
    // Applied whole by the one reading rule, or not at all.
    const bool usable = readable && AnswerRule::accept(json, {"playerdata"});
    // One branch is a temporary, so the conditional yields a copy, which the const reference keeps
    // alive until the end of the function. When the answer is not usable this is a null value, and
    // the next check returns before it is read.
    const picojson::value& pd = usable ? json.get("playerdata") : picojson::value();
    if (!accepted || !usable) {
        // Nothing usable came back (the server may have taken the units or
        // not): after the dialog the holdings are read again before
        // anything else is given back, so nothing is lost or sent twice.
        network->receivedError(accepted ? nullptr : response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&GachaMenuLayer::rereadUnitsForGiveBack));
        return;
    }
    // An absent or empty card list leaves the present holdings as they are, while a filled one
    // replaces them in both managers and is sorted by the saved mode, or 19 if none is saved.
    if (pd.contains("playercards") && pd.get("playercards").is<picojson::array>() &&
        !pd.get("playercards").get<picojson::array>().empty()) {
        engine::Array* units = UnitManager::jsonToCcarray(pd.get("playercards"));
        UnitManager::sharedInstance()->setUnitData(units);
        Player::sharedInstance()->setPlayerUnit(units);
        Player::sharedInstance()->sortUnit(engine::UserDefault::getInstance()->getIntegerForKey("sortunitmode", 19));
    }
    if (pd.contains("playerdecks") && pd.get("playerdecks").is<picojson::array>()) {
        engine::Array* rows = UnitManager::jsonToCcarray(pd.get("playerdecks"));
        Player::sharedInstance()->setPartyInfo(rows);
        DeckManager::sharedInstance()->initWithArray(rows);
    }
    // Settles whether the earlier give-back reached the server. If its answer was lost after the
    // units were taken, none of the ids is found and the tutorial goes on; if it never arrived,
    // the ids are still there and are sent again.
    if (m_giveBackReread) {
        bool stillHeld = false;
        for (const std::string& id : lentUnitIds())
            if (UnitManager::sharedInstance()->getUnitData(id)) stillHeld = true;
        if (stillHeld) {
            giveBackLentUnitsStillHeld();
            return;
        }
    }
    m_giveBackReread = false;
    lentUnitIds().clear();
    // Reached when the give-back was accepted, or when a reread showed that no lent unit is left.
    TutorialLayer::sendEvent("onRespond");
}

// ---- draws ----

int GachaMenuLayer::gachaTypeOf(engine::Dictionary* cost) {
    // Picks the type of the effect scene from the thing that is paid: thing 1 gives the coin type,
    // anything else the other type.
    return intOf(cost, "thing_id") == 1 ? kGachaTypeCoin : kGachaTypeOther;
}

void GachaMenuLayer::onPushedExecute(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    int index = node->getTag() - kDrawButtonTagBase;
    // max keeps a negative index from turning into a huge unsigned number; the next line then
    // rejects it together with a missing cost.
    engine::Dictionary* cost = at(m_gachaCosts, static_cast<std::size_t>(std::max(index, 0)));
    if (index < 0 || !cost) return;
    // Kept because the dialog's callbacks take no argument: onPushedExecuteYes and, later,
    // onRespondExecute look the cost up again through this index.
    m_costIndex = index;
    std::string thing = DbUtilities::sharedInstance()->convertThingToName(textOf(cost, "thing_type"),
                                                                         intOf(cost, "thing_id"));
    std::string lottery;
    // The name comes from the lottery the cost row points to, and it stays empty when that row is
    // not found.
    if (engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
            "SELECT * FROM gachas WHERE id = ?", {intOf(cost, "gacha_id")}))
        lottery = textOf(row, "name");
    char text[512];
    std::snprintf(text, sizeof text, "%sで\n%s%d個を消費して\nガチャしますか?", lottery.c_str(), thing.c_str(),
                  intOf(cost, "cost"));
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&GachaMenuLayer::onPushedExecuteYes), this,
                            engine::callfunc_selector(&GachaMenuLayer::onPushedExecuteNo),
                            engine::String::create("bic/dialog/window/confirmation.png"), true);
}

void GachaMenuLayer::onPushedExecuteYes() {
    engine::Dictionary* cost = m_costIndex >= 0 ? at(m_gachaCosts, static_cast<std::size_t>(m_costIndex)) : nullptr;
    // The dialog's answer is dropped while another request is out, so a draw is not sent alongside
    // it. The tutorial draw does not make this check.
    if (!cost || NetworkManager::sharedInstance()->isRequest()) return;
    ApiManager::sharedInstance()->postGachashop(intOf(cost, "gacha_id"), intOf(cost, "quantity"), this,
                                                engine::callfunc_selector(&GachaMenuLayer::onRespondExecute));
    LightLoadingLayer::show(true, nullptr);
}

void GachaMenuLayer::onPushedExecuteNo() {}

void GachaMenuLayer::onRespondExecute() {
    LightLoadingLayer::hide();
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getPostGachashopErrorMessage();
    // After an error the menu stays as it is, so the draw can be tried again from the same button.
    if (!error.empty()) {
        DialogLayer::showDialog(error, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                nullptr, engine::String::create("bic/dialog/window/error.png"));
        return;
    }
    // m_costIndex still names the cost that was confirmed, and its thing decides which effect is
    // played.
    engine::Dictionary* cost = m_costIndex >= 0 ? at(m_gachaCosts, static_cast<std::size_t>(m_costIndex)) : nullptr;
    SceneRoad::replaceScene(GachaSfxScene::create(gachaTypeOf(cost)));
}

void GachaMenuLayer::onPushedShowcase(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // The cached tag is that of the tab on show, so this finds the lottery whose body holds the
    // button. Its id, not the category, is passed on to the showcase.
    engine::Dictionary* gacha = DbUtilities::sharedInstance()->getGacha(m_cachedLastTouchedIcon - kLotteryTabBase);
    if (!gacha || gacha->count() == 0) return;
    SceneRoad::replaceScene(GachaRoad::createShowcaseScene(intOf(gacha, "id")));
}

void GachaMenuLayer::onPushedHeaderBack() {
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(GachaRoad::createMypageScene());
}

void GachaMenuLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kMenuBgm, true);
    if (TutorialLayer::isTutorial(kTutorialScenesGachaMenu)) {
        // At 100 the cover lies above the tabs at 2 and the header at 10, so the menu is hidden
        // during this tutorial scene.
        if (engine::Sprite* cover = engine::Sprite::create("bic/tutorial/firstunitselect/background.png")) {
            cover->setPosition(misc::getScreenXY(480, 320));
            cover->setScale(1.15f);
            addChild(cover, 100);
        }
    }
    TutorialLayer::show(kPassiveTipsGachaAndMedalShop);
}

void GachaMenuLayer::onExit() {
    engine::logDebug("GachaMenuLayer::onExit()");
    engine::Layer::onExit();
}
