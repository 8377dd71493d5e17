// Until the result screens exist, a won battle shows a stand-in window
// naming the screen; its OK leads where the result screen would (the
// mission screens of the selected quest).
#include "Battle/BattleResultRoad.h"

#include "Battle/BattleEnd.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Title/SceneRoad.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"

namespace {

class ResultStandInLayer : public engine::Layer {
public:
    static ResultStandInLayer* create(const std::string& name) {
        auto* layer = new ResultStandInLayer();
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        layer->setTouchPriority(1);
        layer->setSwallowsTouches(true);
        layer->setTouchEnabled(true);
        if (auto* cover = engine::LayerColor::create(engine::Color4B(0, 0, 0, 160), misc::getScreenWD(),
                                                     misc::getScreenHT()))
            layer->addChild(cover, 0);
        if (ZVLabel* label = ZVLabel::create(name, 32)) {
            label->setPosition(misc::getScreenXY(480, 360));
            layer->addChild(label, 1);
        }
        if (engine::ControlButton* ok = misc::createControlButton("bic/misc/button/ok_btn.png")) {
            ok->setPosition(misc::getScreenXY(480, 220));
            ok->addTargetWithActionForControlEvents(layer, engine::cccontrol_selector(&ResultStandInLayer::onOk),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
            layer->addChild(ok, 2);
        }
        return layer;
    }
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onOk(engine::Ref*, engine::ControlEvent) {
        if (m_left) return;
        m_left = true;
        misc::playSe(9005);
        SceneRoad::replaceScene(BattleEnd::returnMissionScene());
    }

private:
    bool m_left = false;
};

engine::Scene* standIn(const std::string& name) {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (ResultStandInLayer* layer = ResultStandInLayer::create(name)) scene->addChild(layer);
    return scene;
}

}  // namespace

namespace BattleResultRoad {

engine::Scene* createBattleResultScene(const BattleResultInput&) { return standIn("BattleResultScene"); }

engine::Scene* createRaidBattleResultScene(const BattleResultInput&) { return standIn("RaidBattleResultScene"); }

}  // namespace BattleResultRoad
