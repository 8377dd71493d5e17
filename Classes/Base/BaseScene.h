// The player's own base. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class BaseScene : public engine::Scene {
public:
    static BaseScene* create(bool dawn);

    // The friend gauge the base shows; the header's base button stores it
    // before opening the base.
    static int m_friendGauge;
    bool isDawn() const { return m_dawn; }

private:
    bool m_dawn = false;
};
