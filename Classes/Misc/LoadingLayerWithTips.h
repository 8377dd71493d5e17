// The loading layer before a battle: a random high-rarity unit with its
// picture, stars, name, element, weapon type and base stats, a random tip
// (touch the screen for another) and the now-loading animation.
#pragma once

#include "Misc/LoadingScene.h"

class ZVLabel;

class LoadingLayerWithTips : public LoadingLayer {
public:
    static LoadingLayerWithTips* create(LoadingSceneNextScene kind);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // Shows another random tip (the same one can come again); nothing when
    // the tips table is empty.
    void changeTips();

    ZVLabel* getTipsLabel() const { return m_tipsLabel; }
    // The unit shown, 0 when none could be shown (tests).
    int getShownUnitId() const { return m_shownUnitId; }

    // The unit the showcase row stands for: its "thing_id", with the ids from
    // 2000 to 2999 shown as unit 1.
    static int showcaseUnitId(int thingId);

private:
    bool init(LoadingSceneNextScene kind) override;
    void addUnitPanel();
    // A random "summary" of the tips table; empty when there is none.
    static std::string randomTip();

    ZVLabel* m_tipsLabel = nullptr;
    int m_shownUnitId = 0;
};
