// The lottery menu. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class GachaMenuScene : public engine::Scene {
public:
    static GachaMenuScene* create(bool lastTab);
    // The menu opened on a tab: a lottery id, or 3 for the medal exchange.
    static GachaMenuScene* createWithCurrencyTab(int tab);
    int getCurrencyTab() const { return m_currencyTab; }

private:
    bool m_lastTab = false;
    int m_currencyTab = 0;
};
