// Another player's base: a random-looking base and equipment maker, that
// player's power core (charged unless this device collected it that local
// day), the leader unit, and a bar with level, name and greeting. From here a
// visitor sends a friend request or a message, collects the core, or visits
// another player chosen by the server.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

class BaseBgLayer;
class PlayerModel;

class AnotherBaseLayer : public engine::Layer {
public:
    static constexpr int kBackgroundTag = 100;
    static constexpr int kLogTag = 110;
    static constexpr int kCollectSe = 9029;

    ENGINE_CREATE_FUNC(AnotherBaseLayer)
    ~AnotherBaseLayer() override;
    using engine::Layer::init;
    virtual bool init(PlayerModel* player);
    void onExit() override;

    void onPushedVisit();
    void searchComplete();
    void onPushedRequestFriend();
    void onRepsondRequestFriend();
    void onPushedSendMessage();
    void onPushedSendMessageOk(engine::Ref* text);
    void onRespondPostMessage();
    void onPushedOrbicore();
    void onRespondOrbicore();
    void onScreenCovered();
    void onSfxFinished();

    // The greeting the bar shows: the profile comment, or the default one.
    static std::string greetingOf(const std::string& comment);
    static std::string barText(int level, const std::string& name, const std::string& comment);
    // A facility level of a visited base: 1 to 40 from a 32-bit random value.
    static int randomLevel(unsigned value) { return static_cast<int>(value % 40u) + 1; }

    PlayerModel* getPlayer() const { return m_player; }
    BaseBgLayer* getBackground() const;
    const std::string& getBarText() const { return m_bar; }

private:
    void onVisitButton(engine::Ref*, engine::ControlEvent) { onPushedVisit(); }
    void onFriendButton(engine::Ref*, engine::ControlEvent) { onPushedRequestFriend(); }
    void onMessageButton(engine::Ref*, engine::ControlEvent) { onPushedSendMessage(); }
    void onCoreButton(engine::Ref*, engine::ControlEvent) { onPushedOrbicore(); }
    std::string visitedId() const;

    PlayerModel* m_player = nullptr;  // retained while on the stage
    std::string m_bar;
    bool m_collecting = false;
};

class AnotherBaseScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    // Null without a player.
    static AnotherBaseScene* create(PlayerModel* player);
    AnotherBaseLayer* getLayer() const;
};
