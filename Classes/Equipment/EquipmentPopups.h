// The popups of the weapon and force-chip lists: the sort popups (the weapon
// one also serves the tuning materials), the sale confirmations and the
// information panels of one weapon or chip.
#pragma once

#include <string>

#include "Misc/SellLayer.h"
#include "Misc/SortLayer.h"
#include "engine/scene/Layer.h"

class ForceChip;
class Weapon;
class WeaponTemplate;
class ForceChipTemplate;

// ---------------------------------------------------------------- sort

class WeaponSortLayer : public SortLayer {
public:
    enum BOOT_MODE { kBootModeList = 0, kBootModeMaterials = 1 };
    static WeaponSortLayer* create();
    static WeaponSortLayer* create(BOOT_MODE mode);
    void CreateButtonTitle() override;
    void onExit() override;
    BOOT_MODE getBootMode() const { return m_bootMode; }

private:
    BOOT_MODE m_bootMode = kBootModeList;
};

class ForceChipSortLayer : public SortLayer {
public:
    static ForceChipSortLayer* create();
    void CreateButtonTitle() override;
};

// ---------------------------------------------------------------- sale

// The sale confirmation of one class of equipment; the two subclasses name the class.
class EquipmentSellLayer : public SellLayer {
public:
    // Makes both sale popups known to SellLayer::createWithArray (once is enough; again is harmless).
    static void registerTypes();

    bool isHeld(const std::string& uniqueId) const override;
    void createIcons() override;
    void close() override;
    void sellRequest() override;
    void sellRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response) override;
    int getEquipmentClass() const { return m_class; }

protected:
    explicit EquipmentSellLayer(int cls) : m_class(cls) {}
    int m_class;
};

class WeaponSellLayer : public EquipmentSellLayer {
public:
    WeaponSellLayer() : EquipmentSellLayer(0) {}
};

class ForceChipSellLayer : public EquipmentSellLayer {
public:
    ForceChipSellLayer() : EquipmentSellLayer(1) {}
};

// ---------------------------------------------------------------- detail

// The information panel of one item; only its close button closes it.
class EquipmentDetailLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kCloseTouchPriority = -130;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onExit() override;
    void onClose(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    const std::string& getUniqueId() const { return m_uniqueId; }
    engine::Sprite* getPanel() const { return m_panel; }

protected:
    // The backdrop, the panel, the picture, the name and stars, and the close button; true when the panel exists.
    bool showFrame(const char* panelPicture, const std::string& picture, const std::string& fallback,
                   const std::string& name, int rarity);
    // A line of the right-hand column: `line` 0 at 0.6 of the panel's height, each further line one font size lower.
    void addLine(const std::string& text, int line);
    void addSummary(const std::string& summary);
    void takeTouches();

    std::string m_uniqueId;
    engine::Sprite* m_panel = nullptr;  // child
};

class WeaponDetailLayer : public EquipmentDetailLayer {
public:
    static WeaponDetailLayer* create(const std::string& uniqueId);
    bool init() override;
    void showContent();

private:
    Weapon* m_weapon = nullptr;          // the store's
    WeaponTemplate* m_template = nullptr;
};

class ForceChipDetailLayer : public EquipmentDetailLayer {
public:
    static ForceChipDetailLayer* create(const std::string& uniqueId);
    bool init() override;
    void showContent();

private:
    ForceChip* m_chip = nullptr;
    ForceChipTemplate* m_template = nullptr;
};
