// Item development at the equipment maker: the four development materials
// put in by steps of 10, 100 and 1000 (at least 10 each, at most what is held
// and the maker's capacity), one request, and a reveal of the weapon or force
// chip the server developed with its rarity stars.
#pragma once

#include <string>

#include "Base/BaseDialogLayer.h"
#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}
class ZVLabel;

enum ItemDevelopMaterial {
    kItemDevelopHalvornium = 0,
    kItemDevelopCoronium = 1,
    kItemDevelopDeathcrystal = 2,
    kItemDevelopIsidlight = 3,
};

class ItemDevelopMaterialLayer : public engine::Layer {
public:
    static constexpr int kFirstItemId = 1006001;
    static ItemDevelopMaterialLayer* create(int material);
    virtual bool init(int material);

    virtual int getHaveCount() { return m_have; }
    virtual int getInputCount() { return m_input; }
    virtual int getMaterialType() { return m_material; }
    void setInputCount(int step);
    void setSelectIconVisible(bool visible);
    void updateCount();
    int getCapacity() const { return m_capacity; }
    static int itemIdOf(int material) { return kFirstItemId + material; }
    static const char* tutorialNameOf(int material);
    // The maker's capacity of one material at its current level (0 without a row).
    static int makerCapacity();

private:
    void refreshLabels();
    int m_material = 0;
    int m_have = 0;
    int m_input = 0;
    int m_capacity = 0;
    engine::Sprite* m_select = nullptr;
    ZVLabel* m_haveLabel = nullptr;
    ZVLabel* m_inputLabel = nullptr;
};

class ItemDevelopLayer : public BaseDialogLayer {
public:
    static constexpr const char* kPath = "factory";
    static constexpr const char* kTag = "FACTORY";

    static ItemDevelopLayer* create();
    ItemDevelopLayer();
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    void setType(int material);
    void updateButton();
    void onClickPlus(engine::Ref* sender);
    void onClickMinus(engine::Ref* sender);
    void onClickStrengthen();
    void strengthenRequest();
    void strengthenComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void onSfxFinished();
    void onClickClose();

    // The body: every material's input under its item id.
    std::string requestBody();
    ItemDevelopMaterialLayer* panel(int material) const;
    engine::ControlButton* stepButton(int step) const;

    // ---- inspection ----
    int getSelectedMaterial() const { return m_selected; }
    const std::string& getMessage() const { return m_message; }
    const std::string& getPicture() const { return m_picture; }
    int getRarity() const { return m_rarity; }

private:
    void onPlusButton(engine::Ref* sender, engine::ControlEvent) { onClickPlus(sender); }
    void onMinusButton(engine::Ref* sender, engine::ControlEvent) { onClickMinus(sender); }
    void onDevelopButton(engine::Ref*, engine::ControlEvent) { onClickStrengthen(); }
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClickClose(); }

    int m_selected = 0;
    engine::ControlButton* m_steps[6] = {};  // -10 +10 -100 +100 -1000 +1000
    std::string m_picture;
    std::string m_message;
    int m_rarity = 0;
};

// The reveal: a flash, then the developed thing sliding in, its message and stars; a touch then closes it.
class ItemDevelopSfxLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -130;
    static ItemDevelopSfxLayer* create(const std::string& picture, const std::string& message, int rarity);
    virtual bool init(const std::string& picture, const std::string& message, int rarity);
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void reveal();
    void showMessage();
    bool isRevealed() const { return m_messageShown; }
    int starCount() const { return m_stars; }

private:
    void playSe(float dt);
    std::string m_picturePath;
    std::string m_message;
    int m_rarity = 0;
    int m_seCount = 0;
    int m_stars = 0;
    bool m_messageShown = false;
};
