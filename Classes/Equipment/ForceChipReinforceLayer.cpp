/*
 * Raises a force chip's power by spending custom parts, showing the result before anything is
 * sent. Initialisation copies the chip's values into a preview, finds the one part item that
 * matches its element and quality, and builds the window around them. The arrows change only the
 * preview's count, and update() redraws the labels and button states from it. Tuning sends the
 * chip id and count; a complete answer replaces the item and chip stores, sets the carrier's
 * status, starts the result cut-in on the parent and closes the window. A busy flag allows one
 * request at a time.
 */
#include "Equipment/ForceChipReinforceLayer.h"

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplate.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/JsonRead.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentTexts.h"
#include "Misc/CoveredRequest.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Unit/CustomResultLayer.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);

// Reads one whole-number column from the first matching master row. A missing row gives 0, which
// the callers treat as "no such entry".
int masterInt(const std::string& sql, const SqlArgs& args, const char* column) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(sql, args);
    if (!row || row->count() == 0) return 0;
    return JsonRead::textToInt(row->valueForKey(column)->getString());
}

// Accepts null because a button may not have been made. White leaves the picture's colours as they
// are and grey darkens it.
void setOn(engine::ControlButton* button, bool on) {
    if (!button) return;
    button->setEnabled(on);
    button->setColor(on ? kWhite : kGrey);
}

// The id is padded to five digits: chip 42 in "box" gives dlc/forcechip/box/00042.png. When that
// picture is absent or cannot be loaded, the blank one from "box" is used whatever the folder, and
// even that may give null.
engine::Sprite* chipPicture(const char* folder, int chipId) {
    char path[64];
    std::snprintf(path, sizeof path, "dlc/forcechip/%s/%05d.png", folder, chipId);
    if (engine::FileUtils::getInstance()->isFileExist(path))
        if (engine::Sprite* s = engine::Sprite::create(path)) return s;
    return engine::Sprite::create("dlc/forcechip/box/00000.png");
}

}  // namespace

ForceChipReinforceLayer* ForceChipReinforceLayer::createWithUniqueId(const std::string& uniqueId) {
    auto* layer = new ForceChipReinforceLayer();
    if (!layer->initWithUniqueId(uniqueId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Everything is read before the window is built, since labels, columns and buttons depend on it.
// An unknown chip fails here, before any child is added, and createWithUniqueId() then returns
// null.
bool ForceChipReinforceLayer::initWithUniqueId(const std::string& uniqueId) {
    if (!engine::Layer::init()) return false;
    ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(uniqueId);
    if (!chip) return false;
    m_uniqueId = uniqueId;
    m_busy = false;
    // The values are copied and only the id is kept, as the chip store is filled anew by the
    // answer while this layer is still alive.
    m_rarity = chip->getRarity();
    m_chipId = chip->getForceChipId();
    m_preview.start = chip->getPower();
    m_preview.limit = chip->getPowerLimit();
    // Without a quality row this is 0, and rarityShown() then never promises a higher rarity.
    m_preview.qualityMax = masterInt("select * from runequalities where id == ?", {m_rarity}, "power_max");
    // The parts counted and the column they stand under both follow the quality's item quality.
    m_quality = masterInt("select * from runequalities where id == ?", {m_rarity}, "itemquality_id");
    // The part is found in steps: the chip gives its element, element and quality give the item,
    // and the item gives the number held. A missing link yields item 0 and so no parts owned.
    m_elementId = masterInt("select * from runeevolutions where rune_id = ?", {m_chipId}, "element_id");
    m_itemId = masterInt("select * from itemevolutions where element_id = ? and itemquality_id = ?", {m_elementId, m_quality},
                         "id");
    m_preview.owned = m_itemId ? ItemManager::sharedInstance()->getQuantity(m_itemId) : 0;

    // A layer ignores its anchor by default; without this the window's lower left corner, not its
    // middle, would sit at the screen centre.
    ignoreAnchorPointForPosition(false);
    setContentSize(engine::Size(misc::getScreenXIgnoredBorder(860), misc::getScreenYIgnoredBorder(570)));
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setPosition(misc::getScreenCenter());
    setTouchPriority(kTouchPriority);
    // Touches the window takes do not pass on to the list beneath it.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    const engine::Size W = getContentSize();
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(engine::Vec2(W.width * 0.5f, W.height * 0.5f));
        addChild(backdrop, 0);
    }
    m_background = engine::Sprite::create("dlc/equipment/forcechip/forcechip_bg.png");
    if (m_background) {
        const engine::Size b = m_background->getContentSize();
        if (b.width > 0 && b.height > 0) {
            // Each axis is stretched on its own to fill the window, so the picture's proportions
            // may change; the size test avoids a division by zero.
            m_background->setScaleX(W.width / b.width);
            m_background->setScaleY(W.height / b.height);
        }
        m_background->setPosition(engine::Vec2(W.width * 0.5f, W.height * 0.5f));
        addChild(m_background, 1);
    }
    // The event is a parameter because the arrows act as soon as they are touched, while the other
    // buttons wait for a release inside.
    auto button = [this](const char* picture, const engine::Vec2& at, int priority, engine::SEL_CCControlHandler handler,
                         engine::ControlEvent event) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        b->setPosition(at);
        b->setTouchPriority(priority);
        b->addTargetWithActionForControlEvents(this, handler, event);
        addChild(b, 5);
        return b;
    };
    // Sizes are given in design units and scaled here. An anchor of (0, 0.5) makes the text start
    // at its position, as the name does; the others are centred on it.
    auto text = [this](const std::string& s, float size, const engine::Vec2& at, const engine::Vec2& anchor) {
        ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(size));
        if (!label) return label;
        label->setAnchorPoint(anchor);
        label->setPosition(at);
        addChild(label, 4);
        return label;
    };
    const engine::ControlEvent up = engine::ControlEvent::TOUCH_UP_INSIDE;
    button("bic/misc/button/x_btn.png", engine::Vec2(W.width * 0.97f, W.height * 0.96f), -130,
           cccontrol_selector(&ForceChipReinforceLayer::onClickCancel), up);
    if (ZVLabel* caption = text(JP::TXT_FORCECHIP_REINFORCE_CAPTION, 23, engine::Vec2(W.width * 0.5f, W.height * 0.8f),
                                engine::Vec2(0.5f, 0.5f)))
        (void)caption;
    if (engine::Sprite* picture = chipPicture("box", m_chipId)) {
        // Draws the picture 1.2 times getScreenRate(96) wide whatever its own width; the lower
        // bound of 1 guards against an empty picture.
        picture->setScale(1.2f * misc::getScreenRate(96) / std::max(1.0f, picture->getContentSize().width));
        picture->setPosition(engine::Vec2(W.width * 0.13f, W.height * 0.65f));
        addChild(picture, 4);
    }
    ForceChipTemplate* t = ForceChipTemplateManager::sharedInstance()->getChipTemplate(m_chipId);
    text(t ? t->getForceChipName() : std::string(), 30, engine::Vec2(W.width * 0.25f, W.height * 0.72f), engine::Vec2(0, 0.5f));
    // One buffer serves all the labels: text() receives a new std::string each time, so writing
    // the next line leaves earlier labels unchanged.
    char line[96];
    std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_RARITY, m_rarity);
    text(line, 25, engine::Vec2(W.width * 0.55f, W.height * 0.65f), engine::Vec2(0.5f, 0.5f));
    std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_POWER, m_preview.start);
    text(line, 25, engine::Vec2(W.width * 0.55f, W.height * 0.6f), engine::Vec2(0.5f, 0.5f));
    if (engine::Sprite* arrow = engine::Sprite::create("bic/misc/button/arrow_small_r.png")) {
        arrow->setPosition(engine::Vec2(W.width * 0.7f, W.height * 0.625f));
        addChild(arrow, 4);
    }
    // The two labels on the right start empty and are filled by the update() call at the end.
    m_rarityLabel = text("", 25, engine::Vec2(W.width * 0.85f, W.height * 0.65f), engine::Vec2(0.5f, 0.5f));
    m_powerLabel = text("", 25, engine::Vec2(W.width * 0.85f, W.height * 0.6f), engine::Vec2(0.5f, 0.5f));

    // The four quality columns; only the chip's own quality can be used.
    float step = misc::getScreenXIgnoredBorder(160);
    // Columns stand for qualities 1 to 4 from left to right. If the chip's quality is outside that
    // range no column is its own, and neither the counter nor the arrows are made; update() copes
    // with that.
    for (int i = 0; i < 4; ++i) {
        int q = i + 1;
        engine::Vec2 p(W.width * 0.21f + step * static_cast<float>(i), W.height * 0.35f);
        int item = masterInt("select * from itemevolutions where element_id = ? and itemquality_id = ?", {m_elementId, q}, "id");
        bool own = q == m_quality;
        // The chip's own column shows the real part, slightly larger; the others show fixed
        // pictures, 1002201 for the first column to 1002204 for the fourth. Name and held number
        // still come from each column's real item.
        engine::Sprite* thumb = misc::createThingThumbnail(own ? item : 1002201 + i, "item");
        if (thumb) {
            float size = misc::getScreenRate(own ? 90.0f : 80.0f);
            const engine::Size s = thumb->getContentSize();
            if (s.width > 0 && s.height > 0) {
                thumb->setScaleX(size / s.width);
                thumb->setScaleY(size / s.height);
            }
            thumb->setPosition(p);
            addChild(thumb, 4, 101 + i);
        }
        // Heights are multiples of the picture's 0.35: the name stands at about 0.48 of the window
        // height and the held number at about 0.44, both above the picture's centre.
        if (ZVLabel* name = text(ItemTemplateManager::sharedInstance()->getName(item), 20, engine::Vec2(p.x, 1.37f * p.y),
                                 engine::Vec2(0.5f, 0.5f))) {
            // Within its column.
            name->setDimensions(engine::Size(step * 0.9f, 0));
        }
        std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_HELD, item ? ItemManager::sharedInstance()->getQuantity(item) : 0);
        text(line, 24, engine::Vec2(p.x, 1.25f * p.y), engine::Vec2(0.5f, 0.5f));
        // Four columns have three gaps. The first arrow stands at 0.3 of the width, to the right
        // of the first column's centre at 0.21.
        if (i < 3)
            if (engine::Sprite* arrow = engine::Sprite::create("bic/misc/button/arrow_small_r.png")) {
                arrow->setPosition(engine::Vec2(W.width * 0.3f + step * static_cast<float>(i), W.height * 0.35f));
                addChild(arrow, 4);
            }
        // Only this column gets a counter and arrows, because a request carries a single quantity
        // and names no item.
        if (own) {
            std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_COUNT_FIRST, 0);
            engine::Vec2 at(p.x, W.height * 0.22f);
            m_countLabel = text(line, 24, at, engine::Vec2(0.5f, 0.5f));
            m_plus = button("bic/misc/button/right_arrow_btn.png", at + engine::Vec2(W.width * 0.075f, W.height * 0.01f), -132,
                            cccontrol_selector(&ForceChipReinforceLayer::onClickPlus), engine::ControlEvent::TOUCH_DOWN);
            m_minus = button("bic/misc/button/left_arrow_btn.png", at + engine::Vec2(-W.width * 0.075f, W.height * 0.01f), -133,
                             cccontrol_selector(&ForceChipReinforceLayer::onClickMinus), engine::ControlEvent::TOUCH_DOWN);
        }
    }
    m_tune = button("dlc/unitList/button/reinforce_btn.png", engine::Vec2(W.width * 0.7f, W.height * 0.1f), -131,
                    cccontrol_selector(&ForceChipReinforceLayer::onClickReinforce), up);
    m_cancel = button("bic/misc/button/cancel_btn.png", engine::Vec2(W.width * 0.3f, W.height * 0.1f), -130,
                      cccontrol_selector(&ForceChipReinforceLayer::onClickCancel), up);
    // Has to come last: it fills the empty labels and sets the first state of buttons that must
    // exist by then.
    update();
    return true;
}

// Brings the window in line with m_preview and changes nothing in it, so it has to follow every
// change of the count.
void ForceChipReinforceLayer::update() {
    setOn(m_plus, m_preview.plusEnabled());
    setOn(m_minus, m_preview.minusEnabled());
    // Nothing is sent for no parts.
    setOn(m_tune, m_preview.canTune());
    char line[64];
    if (m_powerLabel) {
        std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_POWER_PREVIEW, m_preview.shown());
        m_powerLabel->setString(line);
    }
    if (m_countLabel) {
        std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_COUNT, m_preview.count);
        m_countLabel->setString(line);
    }
    if (m_rarityLabel) {
        // With rarity 3 and a quality maximum of 40, a preview of 39 still shows 3 and a preview
        // of 40 shows 4.
        std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_RARITY, m_preview.rarityShown(m_rarity));
        m_rarityLabel->setString(line);
    }
}

void ForceChipReinforceLayer::onClickPlus(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // The bounds of the count are left to the preview; this handler only passes the tap on and
    // redraws.
    m_preview.plus();
    update();
}

void ForceChipReinforceLayer::onClickMinus(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    m_preview.minus();
    update();
}

// The quantity is the number of parts, not the power gained: three parts are sent as 3, although
// each part counts for kPowerPerPart.
std::string ForceChipReinforceLayer::requestBody() const {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(m_uniqueId), "playerrune_id");
    body->setObject(engine::Integer::create(m_preview.count), "quantity");
    return Utilities::outputDictionary(body);
}

void ForceChipReinforceLayer::onClickReinforce(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // Tested here as well as through the button's state, so a second tap before the answer cannot
    // send the parts twice.
    if (m_busy || !m_preview.canTune()) return;
    m_busy = true;
    misc::sendUnderCover(ServerConfig::domainUrl() + kPath, 2, requestBody(), kTag, this,
                         engine::network::httpresponse_selector(&ForceChipReinforceLayer::reinforceRequestComplete));
}

void ForceChipReinforceLayer::reinforceRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Hidden before the answer is judged, so that success and failure both uncover the screen.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The order matters: the transport is checked first, then the text is parsed, and only a
    // parsed answer can be tested for its two lists.
    bool ok = network->onNetworkRequestComplete(response) && Utilities::httpResponseToJSON(response, answer) &&
              AnswerRule::accept(answer, {"playerdata.playeritems", "playerdata.playerrunes"});
    const picojson::value* data = ok ? JsonRead::member(answer, "playerdata") : nullptr;
    const picojson::value* items = JsonRead::member(data, "playeritems");
    const picojson::value* chips = JsonRead::member(data, "playerrunes");
    // Both lists must be arrays before either store is touched; otherwise the parts could be spent
    // on screen without the chip's gain, or the reverse.
    if (!ok || !JsonRead::isArray(items) || !JsonRead::isArray(chips)) {
        // The window stays open with its count for another try.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        m_busy = false;
        return;
    }
    ItemManager::sharedInstance()->initWithJson(*items);
    ForceChipManager::sharedInstance()->initWithJsonValue(*chips);
    // Comes after both stores are filled, so the carrier's status is set with the chip's new
    // power. A chip whose carrier is not in the unit store skips this step.
    std::string carrier = ForceChipEquipmentManager::sharedInstance()->getEquipUnit(m_uniqueId);
    if (Unit* unit = UnitManager::sharedInstance()->getUnitData(carrier)) unit->setStatus();
    // The cut-in belongs to the parent because this window is about to go, and it must be added
    // before the removal, after which getParent() gives null.
    if (engine::Node* list = getParent())
        if (CustomResultLayer* cutIn = CustomResultLayer::create_ForceChip_ReinForce(chipPicture("picture", m_chipId)))
            list->addChild(cutIn, 0, CustomResultLayer::kTag);
    m_busy = false;
    // Closes by the same path as the cancel button, sound included. The removal may free this
    // layer, so nothing may use its members afterwards.
    onClickCancel();
}

void ForceChipReinforceLayer::onClickCancel(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    removeFromParentAndCleanup(true);
}

void ForceChipReinforceLayer::onExit() {
    setTouchEnabled(false);
    // Runs while the parent is still set and on every way out, cancelling included, so the list
    // shows current values. A parent of another type is passed over.
    if (auto* list = dynamic_cast<EquipmentListLayer*>(getParent())) list->reloadRows();
    engine::Layer::onExit();
}
