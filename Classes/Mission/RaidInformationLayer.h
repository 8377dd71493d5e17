// The raid event information: a modal popup over the home with the player's
// event points against the point prizes and all players' points against the
// group prizes, each a gauge with prize pins, the points to the next prize,
// and the way to the raid boss list.
#pragma once

#include <string>
#include <vector>

#include <picojson.h>

#include "Data/RaidRules.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class LayerColor;
class ScrollView;
class Sprite;
}  // namespace engine

class RaidInformationLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kCloseTag = 1;
    static constexpr int kBossTag = 2;

    // Nothing when the set-up fails.
    static RaidInformationLayer* create(const picojson::value& answer);
    bool init(const picojson::value& answer);
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    void onPushedClose(engine::Ref* sender, engine::ControlEvent event);
    void onPushedCloseByKey();
    void onRaidBossBattle(engine::Ref* sender, engine::ControlEvent event);
    void RequestRaidEventPass();
    void RequestRaidEventPassCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void createButtons();
    void createLabel();

    // ---- inspection ----
    const std::string& getTitle() const { return m_title; }
    long long getPoint() const { return m_point; }
    long long getTotalPoint() const { return m_totalPoint; }
    const RaidRules::Gauge& getPersonal() const { return m_personal; }
    const RaidRules::Gauge& getGroup() const { return m_group; }
    engine::LayerColor* getContent() const { return m_content; }
    engine::ScrollView* getScrollView() const { return m_scroll; }

private:
    using engine::Layer::init;
    void addGauge(float y, const RaidRules::Gauge& gauge, long long points, bool group);

    engine::Sprite* m_window = nullptr;
    engine::ScrollView* m_scroll = nullptr;
    engine::LayerColor* m_content = nullptr;
    std::string m_title;
    std::vector<long long> m_prizePoints;
    std::vector<long long> m_scoreAmounts;
    long long m_point = 0;
    long long m_totalPoint = 0;
    RaidRules::Gauge m_personal;
    RaidRules::Gauge m_group;
    bool m_requesting = false;
};
