// The effect after a unit has been got: a white flash, then the unit's
// picture brightening from black with its name, stars and rarity badge, and
// for a unit already held the rank-up animation (closing by itself 2.5 s
// later). A tap ends the effect; its callback runs once.
#pragma once

#include "engine/base/Ref.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"

namespace engine {
class LayerColor;
class Sprite;
}  // namespace engine
class FadeoutSfxLayer;
class SSPlayer;

class MedalSfxLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kRankUpSe = 3083;
    static constexpr int kStarTag = 20;  // each rarity star of the unit

    // Makes the effect and adds it to the running scene (null without one).
    static MedalSfxLayer* show(int cardId, engine::Ref* target, engine::SEL_CallFunc selector, bool isNew);
    static MedalSfxLayer* show(int cardId);
    // Clears the shared effect layer so that the effect starts clean.
    static void cacheSsba();

    ~MedalSfxLayer() override;
    bool initWith(int cardId, engine::Ref* target, engine::SEL_CallFunc selector, bool isNew);
    void setIsPiercing(bool piercing) { m_piercing = piercing; }
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    void playSfx();
    void playgetAnimetion();
    void playRunkUpAnimetion();
    // True when the effect closed; false when the touch only ended the flash.
    bool close();

    bool isClosed() const { return m_closed; }
    bool isNewUnit() const { return m_isNew; }
    engine::Sprite* getUnitPicture() const { return m_unit; }

private:
    void closeFromTimer(float dt);

    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFunc m_selector = nullptr;
    int m_cardId = 0;
    bool m_isNew = false;
    bool m_piercing = false;
    engine::WeakRef<FadeoutSfxLayer> m_fade;
    // The rank-up part lives on the shared effect layer, which another effect may clear.
    engine::WeakRef<SSPlayer> m_light;
    engine::Sprite* m_unit = nullptr;
    engine::WeakRef<engine::Sprite> m_rankUpUnit;
    engine::WeakRef<SSPlayer> m_text;
    bool m_closed = false;
    bool m_started = false;
};
