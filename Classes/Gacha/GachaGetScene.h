// The unit-get screen: the drawn units one at a time, each sliding in as a
// dark silhouette that brightens, then its stars, name, rarity badge and a
// "new" mark. A unit the player already held first plays the rank-up effect.
// After the last unit the draw results follow (in the main tutorial, the
// tutorial event "on_saw_all_units").
#pragma once

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Label;
class Node;
class Sprite;
}  // namespace engine
class ZVLabel;

class GachaGetLayer : public engine::Layer {
public:
    static constexpr int kRankUpSe = 9024;
    static constexpr int kArrivedSe = 9029;

    static GachaGetLayer* create(engine::Array* entries);
    ~GachaGetLayer() override;
    bool init(engine::Array* entries);
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // One tap of the screen (also made once by init).
    void tap();
    void onMoveEnded();
    void onPushedSkip(engine::Ref* sender, engine::ControlEvent event);

    // ---- inspection ----
    int getIndex() const { return m_index; }
    bool isMoving() const { return m_moving; }
    int getEntryCount() const;
    engine::Node* getStrip() const { return m_strip; }
    engine::Node* getStars() const { return m_stars; }
    ZVLabel* getIndexLabel() const { return m_indexLabel; }
    engine::ControlButton* getSkipButton() const { return m_skipButton; }
    engine::Sprite* getNewMark() const { return m_newMark; }
    bool isFinished() const { return m_finished; }

private:
    void showRankUp(float dt);
    void finish();
    void clearShown();

    engine::Array* m_entries = nullptr;  // retained
    int m_index = -1;
    engine::Node* m_strip = nullptr;
    engine::Node* m_stars = nullptr;
    ZVLabel* m_indexLabel = nullptr;
    bool m_moving = false;
    bool m_rankUpShown = false;
    engine::Node* m_nameLabel = nullptr;
    engine::Sprite* m_rarityBadge = nullptr;
    engine::Sprite* m_newMark = nullptr;
    int m_cardId = 0;
    engine::ControlButton* m_skipButton = nullptr;
    bool m_finished = false;
};

class GachaGetScene : public engine::Scene {
public:
    // Null entries: the units of the last draw answer.
    static GachaGetScene* create(engine::Array* entries);
    GachaGetLayer* getLayer() const { return m_layer; }

private:
    GachaGetLayer* m_layer = nullptr;
};
