// The result cut-in of a confirmed growth: level and skill training,
// customisation, weapon and force-chip tuning. It lays the growth's light and
// text animations and the grown thing's picture over the screen, takes every
// touch, can be skipped once its picture is in, and closes by itself.
#pragma once

#include <string>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}

class CustomResultLayer : public engine::Layer {
public:
    enum Type {
        kTypeUnitReinforce = 0,
        kTypeSkillUp = 1,
        kTypeEvolution = 2,
        kTypeWeaponReinforce = 3,
        kTypeForceChipReinforce = 4,
    };
    // Openers lay the cut-in with this tag, so they can tell one is still shown.
    static constexpr int kTag = 120;
    static constexpr int kTouchPriority = -328;
    static constexpr int kFrameTag = 10;
    static constexpr float kDelay = 0.5f;
    static constexpr float kDuration = 3.0f;
    static constexpr int kFrameInSe = 3083;
    static constexpr int kSkipSe = 9001;

    static CustomResultLayer* create_Unit_ReinForce(engine::Sprite* picture, unsigned fromLevel, unsigned toLevel,
                                                    const std::string& unitName);
    static CustomResultLayer* create_SkillUp(engine::Sprite* picture, unsigned fromLevel, unsigned toLevel,
                                             const std::string& skillName);
    // `cardId`: the card of the unit before customisation; the picture shows
    // the card it is customised into.
    static CustomResultLayer* create_Evolusion(int cardId, unsigned from, unsigned to, const std::string& name);
    static CustomResultLayer* create_Weapon_ReinForce(engine::Sprite* picture);
    static CustomResultLayer* create_ForceChip_ReinForce(engine::Sprite* picture);

    ~CustomResultLayer() override;

    virtual engine::Array* getSEList() const { return m_seList; }
    virtual void setSEList(engine::Array* list);
    virtual bool init(engine::Sprite* picture, unsigned from, unsigned to, const std::string& name, int value);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    void playSE();
    void skipEnable_true();
    void endResult();

    // ---- names of the animations by type ----
    static const char* lightAnimation(int type);
    static const char* textAnimation(int type);
    // The card a card is customised into (0 when it has none).
    static int evolvedCardOf(int cardId);

    // ---- inspection ----
    int getType() const { return m_type; }
    bool isSkipEnabled() const { return m_skip; }
    engine::Sprite* getPicture() const { return m_picture; }
    unsigned getFrom() const { return m_from; }
    unsigned getTo() const { return m_to; }
    const std::string& getName() const { return m_name; }
    int getValue() const { return m_value; }
    // Colour of the silhouette flash over the picture.
    engine::Color3B flashColour() const;

private:
    static CustomResultLayer* make(int type, engine::Sprite* picture, unsigned from, unsigned to,
                                   const std::string& name, int value);
    void unitFrameIn();
    void skipAfterDelay(float dt);
    void playEffectEvolusionCutInUnit();
    void evolutionFrameIn();
    void playText();
    // An animation of the shared effect layer at a point, after the delay.
    void playAnimation(const char* name, const engine::Vec2& at, int z, bool loop, float scale);

    engine::Sprite* m_picture = nullptr;  // retained
    unsigned m_from = 1;
    unsigned m_to = 1;
    std::string m_name;
    int m_value = 1;
    float m_delay = kDelay;
    engine::Array* m_seList = nullptr;  // retained
    bool m_skip = false;
    int m_type = 0;
};
