// Skill cut-ins: full-screen animations whose named images are replaced by
// pictures drawn for the occasion (the skill's name and power, the unit's
// portrait, team members' portraits), laid over the battle on the running
// scene. Each layer removes itself when its animation ends, after calling
// its finish callback.
//
//   CommandSkillEffectLayer  a command skill: "skill_cutin_anime_1" with the
//                            unit's picture and its skill line, drawn only in
//                            the band between 190/640 and 590/640 of the height
//   UniteSkillEffectLayer    a team skill: "teamskill_unite_anime_<members>"
//                            with the members' portraits masked into shape
//   StartupSkillEffectLayer  the weapon skills fired at a wave's start: one
//                            small team-style cut-in every 0.5 s, last first
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Battle/BattleModel.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

namespace engine {
class RenderTexture;
class Texture2D;
}  // namespace engine
class ParticleLayer;
class SSPlayer;

// One start-up cut-in request (card, weapon skill, place in the queue).
using SseInfo = battle::SseInfo;

class SkillEffectLayer : public engine::Layer {
public:
    static constexpr int kTeamIdStart = 2000;  // ids above 1999 use the team-skill pictures
    static constexpr float kNameWidthMax = 720.0f;

    ~SkillEffectLayer() override;
    // Common set-up for a skill or weapon skill id.
    virtual bool init(int skillId);
    // Scheduled every frame: once the watched animation has ended, the
    // finish callback runs and the layer goes.
    virtual void checkIsSspPlaying(float dt);

    // Held weakly: a target that is gone is not called.
    void setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFuncO selector, engine::Ref* argument);

    // The skill's name and number as the cut-in shows them; -1 for no number.
    const std::string& skillName() const { return m_skillName; }
    int skillNumber() const { return m_skillNumber; }
    SSPlayer* watchedAnimation() const { return m_watched; }
    engine::RenderTexture* nameTexture() const { return m_nameTexture; }
    engine::RenderTexture* numberTexture() const { return m_numberTexture; }
    // The scale the name was drawn at (at most 720 wide).
    float nameScale() const { return m_nameScale; }

    // Render textures for the cut-ins of a screen (a battle): from
    // prepareCanvases() until releaseCanvases() every cut-in draws into kept
    // canvases of its sizes that no other cut-in holds instead of making new
    // ones. Those of the names, numbers, the command cut-in's picture and the
    // masked portraits of team cut-ins of up to `teamMembers` members are
    // made at once (the masks are read for their sizes).
    static void prepareCanvases(int teamMembers = 1);
    static void releaseCanvases();
    static std::size_t canvasCount();

    // The name and number of a skill id (command skill, else weapon skill, else "エラー").
    static void skillTexts(int skillId, bool tutorial, std::string& name, int& number);

protected:
    void watch(SSPlayer* player);
    void finish();

    ParticleLayer* m_cutinEffects = nullptr;
    SSPlayer* m_watched = nullptr;  // retained
    engine::RenderTexture* m_nameTexture = nullptr;    // retained
    engine::RenderTexture* m_numberTexture = nullptr;  // retained
    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFuncO m_selector = nullptr;
    engine::Ref* m_argument = nullptr;  // retained
    std::string m_skillName;
    int m_skillNumber = -1;
    float m_nameScale = 1.0f;
    bool m_finished = false;
};

class CommandSkillEffectLayer : public SkillEffectLayer {
public:
    static CommandSkillEffectLayer* show(int skillId, int cardId);
    ~CommandSkillEffectLayer() override;
    bool init(int skillId, int cardId);
    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentWorld) override;
    // The band the cut-in is drawn in, in design space.
    static engine::Rect band();
    engine::RenderTexture* unitTexture() const { return m_unitTexture; }
    engine::Node* skillLine() const { return m_skillLine; }

private:
    engine::RenderTexture* m_unitTexture = nullptr;  // retained
    engine::Texture2D* m_emptyTexture = nullptr;     // retained
    engine::Node* m_skillLine = nullptr;
};

class UniteSkillEffectLayer : public SkillEffectLayer {
public:
    static UniteSkillEffectLayer* show(int members, int skillId, float x, float y);
    bool init(int members, int skillId, float x, float y);
    void cutinPlaySE(float dt);

    // The member's portrait masked into its window, kept under
    // "unseen_bg_<members>_<index>.png" until clearCache.
    static engine::RenderTexture* makeCache(int members, int index, int cardId);
    static void clearCache();
    static std::size_t cacheSize() { return m_rtCache.size(); }
    static engine::RenderTexture* cached(int members, int index);
    int membersShown() const { return m_members; }

private:
    static std::map<std::string, engine::RenderTexture*> m_rtCache;  // retained
    int m_members = 0;
    int m_soundsLeft = 0;
};

class StartupSkillEffectLayer : public engine::Layer {
public:
    static constexpr float kInterval = 0.5f;
    static StartupSkillEffectLayer* show(const std::vector<SseInfo>& requests);
    bool init(const std::vector<SseInfo>& requests);
    void onExit() override;
    // One cut-in: the last request left.
    void step(float dt);
    // The height a request of this order is shown at (320, 480, 160, repeating).
    static float heightForOrder(int order);
    std::size_t requestsLeft() const { return m_position; }
    // What was shown so far: (card id, skill id, y) in showing order.
    struct Shown {
        unsigned cardId;
        unsigned skillId;
        float y;
    };
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    std::vector<SseInfo> m_requests;
    std::size_t m_position = 0;
    std::vector<Shown> m_shown;
};
