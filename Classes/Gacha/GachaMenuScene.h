// The lottery menu: one tab per open lottery category and, last, the medal
// exchange. A lottery tab shows the campaign pictures, the lottery's name and
// summary, the way to its attainable units and one draw button per price
// option; the medal tab shows the medal exchanges of units and of items.
//
// The server decides every draw and checks its price: the menu posts the
// draw and, once the server has accepted it, plays the draw presentation.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
}

class GachaMenuLayer : public engine::Layer {
public:
    static constexpr int kMedalTab = 3;
    static constexpr int kLotteryTabBase = 10000;
    static constexpr int kFirstLotteryTab = 10001;
    static constexpr int kBodyTag = 1;
    static constexpr int kHeaderTag = 0;
    static constexpr int kDrawButtonTagBase = 10000;
    static constexpr int kMaxLotteries = 4;
    static constexpr int kTapSe = 9006;
    static constexpr int kMenuBgm = 9013;

    // The tab selected last; survives leaving the screen.
    static int m_cachedLastTouchedIcon;

    static GachaMenuLayer* create(bool medal);
    static GachaMenuLayer* createWithCurrencyTab(int tab);
    GachaMenuLayer();
    ~GachaMenuLayer() override;
    bool init(bool medal);
    bool initWithCurrencyTab(int tab);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // Selects the tab with that tag (the first of several alike); a tag with no
    // tab selects the first lottery tab, or the medal tab when no lottery is open.
    void onTouchedIcon(int tag);
    void onSearchComplete();

    // ---- tutorial ----
    void showTutorialZelt();
    void showTutorialGold();
    void showTutorialRare();
    void showTutorialMedal();
    void executeFromTutorial();
    void replaceToSfxFromTutorial();

    // ---- buttons ----
    void onPushedExecute(engine::Ref* sender, engine::ControlEvent event);
    void onPushedExecuteYes();
    void onPushedExecuteNo();
    void onPushedShowcase(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack();
    void onRespondExecute();
    void onRespondTutorialGacha();

    // ---- inspection ----
    engine::Array* getTabs() const { return m_tabs; }
    engine::Sprite* getSelectedTab() const { return m_selectedTab; }
    engine::Dictionary* getCurrentGacha() const { return m_currentGacha; }
    engine::Array* getGachaCosts() const { return m_gachaCosts; }
    int getLastCostIndex() const { return m_costIndex; }
    // Design x of the tab at `index` of `count` tabs `width` wide: the row starts
    // at 470 and moves left as far as needed to keep the last tab inside 950.
    static float tabX(int index, int count, float width);
    // The GachaType of a price option: 1 paid with the Zelt coin, else 2.
    static int gachaTypeOf(engine::Dictionary* cost);

private:
    void buildMenu();
    void createTabs();
    engine::Sprite* createTab(int type, int tag, int count);
    void createHeaderFooterLayer();
    void createGachaExecuteUi(int tag);
    void createMedalshopUi();
    engine::Sprite* tabWithTag(int tag) const;
    void deleteTutorialUnitRequest();
    // After a give-back whose answer was lost or unreadable: ask the server
    // for the units as they are now (a give-back of nothing, answered with
    // the holdings), then give back whatever lent unit is still held.
    void rereadUnitsForGiveBack();
    void giveBackLentUnitsStillHeld();
    bool m_giveBackReread = false;
    bool m_tutorialDrawBusy = false;
    void deleteTutorialUnitRequestComplete(engine::network::HttpClient* client,
                                           engine::network::HttpResponse* response);

    engine::Array* m_tabs = nullptr;
    engine::Array* m_activeGachas = nullptr;
    engine::Dictionary* m_currentGacha = nullptr;
    engine::Array* m_gachaCosts = nullptr;
    int m_costIndex = -1;
    engine::Sprite* m_selectedTab = nullptr;
    int m_firstTab = kFirstLotteryTab;
};

class GachaMenuScene : public engine::Scene {
public:
    // true opens the medal tab; false the tab used last.
    static GachaMenuScene* create(bool medal);
    // Opens on the tab with that tag (3 medal, 10000 + category a lottery).
    static GachaMenuScene* createWithCurrencyTab(int tab);
    GachaMenuLayer* getLayer() const { return m_layer; }
    // The tab the menu opened on.
    int getCurrencyTab() const { return m_currencyTab; }

private:
    GachaMenuLayer* m_layer = nullptr;
    int m_currencyTab = 0;
};
