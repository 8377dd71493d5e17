// The raid battle's preparation: the twin of mission preparation without a
// difficulty choice (always 1) or tutorial hooks. The boss pass travels with
// the screen and is sent with the quest entry; back leads to the raid boss
// list through a fresh request; the battle loads without its plate.
#pragma once

#include <string>

#include "Mission/ReadyToMissionScene.h"

class RaidReadyToMissionLayer : public ReadyToMissionLayer {
public:
    static RaidReadyToMissionLayer* create(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                           const std::string& raidPassId);
    // An empty pass id (coming back from party editing) takes the stored selection.
    virtual bool init(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                      const std::string& raidPassId);

    void onPushedHeaderBack() override;
    void RequestRaidEventPass();
    void RequestRaidEventPassCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    const std::string& getRaidPassId() const { return m_raidPassId; }

protected:
    bool isRaid() const override { return true; }
    std::string questEnterBody() const override;
    std::string apRecoveryBody() const override;
    void openBattle() override;

private:
    std::string m_raidPassId;
    bool m_requesting = false;
};

class RaidReadyToMissionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static engine::Sprite* m_backgroundMapCache;  // retained

    static RaidReadyToMissionScene* create(engine::Sprite* map, int questCategoryId, int categoryId, int areaNo,
                                           int stageNo, int questNo, const std::string& raidPassId);
    RaidReadyToMissionLayer* getLayer() const;
    static void clearCache();
};
