// The picture of a base drawn from three levels: the base facility, the
// equipment maker and the power core, each a looping named animation chosen
// by the picture index of its level, with the core's back light. The own
// base, the construction scene after a reinforcement and a visited base use it.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class SSPlayer;

class BaseBgLayer : public engine::Layer {
public:
    // -1 for a level: the player's own (the base and maker factories, the own core).
    static BaseBgLayer* createWithLevels(int baseLevel, int equipmakerLevel, int orbicoreLevel);
    ~BaseBgLayer() override;
    bool init() override;

    // Picture index of a facility level: 1 below 10, 2 below 20, 3 below 40, 4 from 40; 0 below 1.
    static int pictureIndex(int level);
    static int ownFactoryLevel(int factoryId);

    void updateBase(int level);
    void updateEquipmaker(int level);
    void updateBacklight(bool visible);
    void updateOrbicore(int level);

    // ---- inspection: the animation files now shown ----
    const std::string& getBaseName() const { return m_baseName; }
    const std::string& getEquipmakerName() const { return m_makerName; }
    const std::string& getOrbicoreName() const { return m_coreName; }
    bool isBacklightVisible() const;
    SSPlayer* getOrbicore() const { return m_orbicore.get(); }

private:
    SSPlayer* start(const std::string& name, const engine::Vec2& at);

    // Children of the shared effect layer, which other screens may empty.
    engine::WeakRef<SSPlayer> m_base;
    engine::WeakRef<SSPlayer> m_equipmaker;
    engine::WeakRef<SSPlayer> m_backlight;
    engine::WeakRef<SSPlayer> m_orbicore;
    std::string m_baseName;
    std::string m_makerName;
    std::string m_coreName;
};
