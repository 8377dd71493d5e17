// The battle's HUD numbers: energy income level, rate and cost, rescue cost
// and count, the four reward counters, the remaining-enemy count, the wave
// text, the battle clock (elapsed time, or a raid's remaining time), the
// minimap markers, the floating damage and heal numbers and the level-up and
// transformation marks. A plain object held by the battle layer; the layer
// and z-order of each piece are the caller's.
//
// The texts are made by the static format functions so the rules of what is
// shown can be read (and checked) apart from the nodes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class LabelBMFont;
class LabelTTF;
class Node;
class Sprite;
}  // namespace engine
class BattleLayer;

class BattleDisplay {
public:
    static constexpr int kMarkerPoolSize = 10;
    static constexpr int kRewardCounters = 4;
    static constexpr std::size_t kNumberPoolSize = 48;

    BattleDisplay();
    ~BattleDisplay();
    BattleDisplay(const BattleDisplay&) = delete;
    BattleDisplay& operator=(const BattleDisplay&) = delete;

    // 0 normal battle, 1 raid (set before the HUD is built).
    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }

    void setBattleLayer(BattleLayer* layer) { m_battleLayer = layer; }
    void createStageInfo(engine::Node* layer, int z);
    void createRewardFabric(engine::Node* layer, int z);
    void createRemainEnemy(engine::Node* layer, int z);
    engine::LabelTTF* createWaveText();
    engine::LabelTTF* createTransitTimeText();
    engine::LabelBMFont* createRaidTimeText();
    void createMarkers(engine::Node* layer);
    engine::Sprite* createVqGetupSprite();
    void showVqGetupSprite(bool show);

    void setVqGetupText(int level, int cost, float rate);
    void setRescueCount(int n);
    void setRewardLabelText(int index, int value);
    int getRewardLabelText(int index) const;
    void setRemainEnemy(int n);
    void decRemainEnemy();
    int getRemainEnemy() const { return m_remainEnemy; }
    void setWaveText(int wave, int waveMax);
    // Adds dt to the clock (a raid hands -dt) and writes its label.
    void setTransitTime(float dt);
    // The clock as the battle holds it (resume, raid end).
    void resetTransitTime(float seconds);
    float transitTime() const { return m_transitTime; }
    std::string getTransitTime() const;
    void setBaseDistance(float distance) { m_baseDistance = distance / 1.2f; }
    float getBaseDistance() const { return m_baseDistance; }

    // The minimap: every marker hidden; then one marker of pool `side`
    // (0 player side, 1 enemy side) for each battlefield x of `xs`.
    void resetMarkers();
    void setMarkers(engine::Node* layer, int z, const std::vector<float>& xs, int side);
    void setMarkerPosition(engine::Sprite* sprite, float x) const;
    std::size_t markerPoolSize(int side) const { return side == 0 || side == 1 ? m_markers[side].size() : 0; }
    std::size_t markersShown(int side) const;

    // A floating number; the caller adds the returned label (null when the
    // style shows nothing) to the character layer.
    engine::LabelTTF* createDamageText(int value, const engine::Vec2& point, float dx, float delay, int style,
                                       bool toRight, bool critical);
    void createLvUpText(int slot);
    void createTransformText(int slot);

    engine::LabelTTF* remainEnemyLabel() const { return m_remainEnemyLabel; }
    engine::LabelTTF* waveLabel() const { return m_waveLabel; }
    engine::LabelTTF* transitTimeLabel() const { return m_transitTimeLabel; }
    engine::LabelBMFont* raidTimeLabel() const { return m_raidTimeLabel; }
    engine::LabelTTF* rewardLabel(int i) const { return i >= 0 && i < kRewardCounters ? m_rewardLabels[i] : nullptr; }
    engine::LabelTTF* vqLevelLabel() const { return m_vqLevelLabel; }
    engine::LabelTTF* vqRateLabel() const { return m_vqRateLabel; }
    engine::LabelTTF* vqCostLabel() const { return m_vqCostLabel; }
    engine::LabelTTF* rescueCostLabel() const { return m_rescueCostLabel; }
    engine::LabelTTF* rescueCountLabel() const { return m_rescueCountLabel; }
    engine::Sprite* vqGlow() const { return m_vqGlow; }

    // ---- texts ----
    // "%02d:%02d:%02d" of the whole seconds (hours wrap at 60).
    static std::string elapsedText(float seconds);
    // "%02d:%02d" of the whole seconds and hundredths, each not below 0.
    static std::string raidText(float seconds);
    // A raid's clock turns red at 9 s or less.
    static bool isRaidClockRed(float seconds) { return static_cast<int>(seconds) <= 9; }
    static std::string rewardText(int index, int value);
    static std::string vqCostText(int level, int cost);
    static std::string rescueCostText(int n);
    // The floating number's text and colour by style; false when the style
    // shows nothing (a raid's style 6 or more).
    static bool damageText(int value, int style, bool raid, bool critical, std::string& text,
                           engine::Color3B& colour);
    // Where a battlefield x lies along the minimap strip (0 left, 1 right).
    float minimapFraction(float x) const;

    std::size_t freeNumberCount() const { return m_freeNumbers.size(); }

private:
    engine::LabelTTF* takeNumberLabel(const std::string& text);
    void returnNumberLabel(engine::LabelTTF* label);

    int m_mode = 0;
    BattleLayer* m_battleLayer = nullptr;
    std::vector<engine::Sprite*> m_markers[2];  // retained
    engine::Sprite* m_vqGlow = nullptr;
    engine::LabelTTF* m_remainEnemyLabel = nullptr;
    int m_remainEnemy = 0;
    engine::LabelTTF* m_rewardLabels[kRewardCounters] = {};
    engine::LabelTTF* m_vqRateLabel = nullptr;
    engine::LabelTTF* m_vqLevelLabel = nullptr;
    engine::LabelTTF* m_vqCostLabel = nullptr;
    engine::LabelTTF* m_rescueCostLabel = nullptr;
    engine::LabelTTF* m_rescueCountLabel = nullptr;
    engine::LabelBMFont* m_raidTimeLabel = nullptr;
    engine::LabelTTF* m_transitTimeLabel = nullptr;
    engine::LabelTTF* m_waveLabel = nullptr;
    float m_baseDistance = 0.75f;
    float m_transitTime = 0.0f;
    bool m_raidClockRed = false;
    std::multimap<std::string, engine::LabelTTF*> m_freeNumbers;  // retained, off the tree
};
