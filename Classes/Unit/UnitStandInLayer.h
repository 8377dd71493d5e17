// A screen of the unit road that is not built yet (the equipment list, the
// item unit chooser, the equip-target picker): its name on the common
// background and a back button whose way back is given by the opener, so the
// road leads back where the real screen would.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class Scene;
}
class BackKeyLayer;

class UnitStandInLayer : public engine::Layer {
public:
    using WayBack = std::function<engine::Scene*()>;

    // A scene holding a stand-in named `name` whose back button and back key
    // open the scene `wayBack` makes (the home screen when it makes none).
    static engine::Scene* createScene(const std::string& name, WayBack wayBack);
    static UnitStandInLayer* create(const std::string& name, WayBack wayBack);
    bool init(const std::string& name, WayBack wayBack);

    const std::string& getName() const { return m_name; }
    std::string describeSelf() const override { return "stand-in " + m_name; }
    void onEnter() override;
    void onExit() override;
    void onBack();

private:
    void onBackButton(engine::Ref*, engine::ControlEvent) { onBack(); }

    std::string m_name;
    WayBack m_wayBack;
    bool m_leaving = false;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
};
