// The unit profile: a full-window popup for one card (held or not) with its
// picture, its name, the four profile texts of the master data and a looping
// motion of the unit. UnitSkillListLayer is the small skill list popup.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

class SSPlayer;
class SSPlayerList;
class ZVLabel;

class UnitIntroductionLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -130;

    // Null when the initialisation fails.
    static UnitIntroductionLayer* create(int cardId);
    ~UnitIntroductionLayer() override;
    bool init(int cardId);

    void onClose();
    void onMotionIdle();
    void onMotionWalk();
    void onMotionAttack();
    void onMotionTransform();
    void updateTabLayer();

    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    // The profile texts of a card: managerial position, profile, ability, personality ("" when missing).
    struct Profile {
        std::string position, profile, ability, personality;
    };
    static Profile profileOf(int cardId);
    // The motion shown for a random number: 13 when it is even, else 12.
    static int motionFor(int random) { return random % 2 == 0 ? 13 : 12; }
    // The preview's scale on a device class: 1.0 on the large tablet, else 0.5.
    static float previewScale(int deviceType) { return deviceType == 2 ? 1.0f : 0.5f; }

    // ---- inspection ----
    int getCardId() const { return m_cardId; }
    int getAnimationIndex() const { return m_animation; }
    std::string getPicturePath() const { return m_picturePath; }
    SSPlayer* getPreview() const { return m_preview; }

private:
    void showWindow();
    void showContent();
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClose(); }

    int m_cardId = 0;
    int m_animation = 12;
    std::string m_picturePath;
    engine::Node* m_content = nullptr;
    SSPlayerList* m_motions = nullptr;  // retained
    SSPlayer* m_preview = nullptr;
};

class UnitSkillListLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -130;
    ENGINE_CREATE_FUNC(UnitSkillListLayer)
    bool init() override;
    void onClose();
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

private:
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClose(); }
};
