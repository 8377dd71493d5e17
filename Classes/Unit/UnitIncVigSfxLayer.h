// The rank-up effect: a white flash, then the unit's picture between the
// rank-up light and text animations over a dark screen, above every scene.
// A touch during the flash skips to the effect; a touch or 2.5 s close it and
// run the finish callback once.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class FadeoutSfxLayer;
class SSPlayer;
namespace engine {
class Sprite;
}

class UnitIncVigSfxLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr float kShowSeconds = 2.5f;
    static constexpr float kSeDelay = 0.2f;
    static constexpr int kRankUpSe = 3083;

    static UnitIncVigSfxLayer* show(int pictureId, engine::Ref* target, engine::SEL_CallFunc selector);
    static UnitIncVigSfxLayer* show(int pictureId);
    // Resets the shared effect layer; screens call it when they are built.
    static void cacheSsba();

    ENGINE_CREATE_FUNC(UnitIncVigSfxLayer)
    ~UnitIncVigSfxLayer() override;
    bool init() override;

    void setIsPiercing(bool piercing) { m_piercing = piercing; }
    bool isPiercing() const { return m_piercing; }
    // Ends the flash at once (the effect starts) and answers false; else
    // closes the effect, runs the callback and answers true.
    bool close();

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // ---- inspection ----
    bool isFading() const;
    bool isClosed() const { return m_closed; }
    SSPlayer* getLight() const { return m_light.get(); }
    SSPlayer* getText() const { return m_text.get(); }
    engine::Sprite* getUnitSprite() const { return m_unit; }

    void playSfx();

private:
    void playSe(float dt);
    void startWithoutFlash(float dt);
    void closeLater(float dt);

    int m_pictureId = 0;
    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFunc m_selector = nullptr;
    bool m_piercing = false;
    bool m_closed = false;
    bool m_started = false;
    engine::WeakRef<FadeoutSfxLayer> m_fade;
    // Held weakly: the shared effect layer owns them, and another effect may
    // reset it while this one is still open.
    engine::WeakRef<SSPlayer> m_light;
    engine::WeakRef<SSPlayer> m_text;
    engine::Sprite* m_unit = nullptr;
};
