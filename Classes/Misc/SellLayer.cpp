/*
 * Shows the confirmation window for selling a selection and sends the sale. createWithArray picks
 * a maker by type, and initWithArray keeps the selection, notes the current gold and builds the
 * window. Sell and cancel share m_busy, so the first press locks out both. The selection is pared
 * down to things still held when the window is built and again before sending, and saleBody turns
 * what remains into the request. Types must be registered before a window of theirs is created.
 */
#include "Misc/SellLayer.h"

#include <cstdio>

#include "Data/CurrencyManager.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

std::map<int, SellLayer::Maker>& SellLayer::makers() {
    // Created on first use, so registrations may run during static initialization.
    static std::map<int, Maker> map;
    return map;
}

void SellLayer::registerType(int type, Maker maker) { makers()[type] = maker; }

SellLayer* SellLayer::createWithArray(int type, engine::Array* selection) {
    if (!selection) return nullptr;
    auto it = makers().find(type);
    if (it == makers().end() || !it->second) return nullptr;
    // The maker must hand over a new layer that is not yet autoreleased: this function deletes it
    // on failure and autoreleases it on success.
    SellLayer* layer = it->second();
    if (!layer) return nullptr;
    if (!layer->initWithArray(selection)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SellLayer::~SellLayer() {
    if (m_selection) m_selection->release();
}

bool SellLayer::initWithArray(engine::Array* selection) {
    if (!engine::Layer::init() || !selection) return false;
    // The caller's array is shared, not copied, so entries taken out by dropUnheld vanish from the
    // caller's list too.
    selection->retain();
    m_selection = selection;
    // Read before showWindow, so that a layout made while the window is built has the figure. It
    // is not read again, so both gold lines refer to the moment of opening.
    m_goldBefore = CurrencyManager::sharedInstance()->getGoldQuantity();
    showWindow();
    return true;
}

void SellLayer::onExit() {
    setTouchEnabled(false);
    engine::Layer::onExit();
}

void SellLayer::dropUnheld() {
    // Goes from the end, because a removal shifts the entries after it: going forward, removing
    // index 1 would move entry 2 into its place and skip it. Entries that are not strings are
    // removed as well.
    for (int i = static_cast<int>(m_selection->count()) - 1; i >= 0; --i) {
        auto* id = engine::as<engine::String>(m_selection->objectAtIndex(static_cast<unsigned>(i)));
        if (!id || !isHeld(id->getString())) m_selection->removeObjectAtIndex(static_cast<unsigned>(i));
    }
}

void SellLayer::showWindow() {
    m_busy = false;
    // A layer ignores its anchor by default; without this call the centre anchor would not count
    // and the window would sit off centre.
    ignoreAnchorPointForPosition(false);
    setContentSize(engine::Size(misc::getDisplayWD(), misc::getDisplayHT()));
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setPosition(misc::getScreenCenter());
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(engine::Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
        addChild(backdrop, 0);
    }
    if (engine::Sprite* window = engine::Sprite::create("dlc/sell/sell_window.png")) {
        window->setPosition(misc::getScreenCenter());
        addChild(window, 1);
    }
    createUI();
    // Runs before the icons are made, so none is drawn for a thing no longer held.
    dropUnheld();
    createIcons();
}

void SellLayer::createUI() {
    // Priority and swallowing are set before touches are turned on, so the layer does not start
    // out under other settings.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    if (engine::ControlButton* cancel = misc::createControlButton("bic/misc/button/cancel_btn.png")) {
        cancel->setPosition(misc::getScreenXY(335, 115));
        cancel->setTouchPriority(kCancelTouchPriority);
        cancel->addTargetWithActionForControlEvents(this, cccontrol_selector(&SellLayer::onClickCancel),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(cancel, 3);
    }
    if (engine::ControlButton* sell = misc::createControlButton("dlc/unitList/button/sell_btn.png")) {
        sell->setPosition(misc::getScreenXY(625, 115));
        sell->setTouchPriority(kSellTouchPriority);
        sell->addTargetWithActionForControlEvents(this, cccontrol_selector(&SellLayer::onClickSell),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(sell, 3);
    }
}

engine::Vec2 SellLayer::iconPosition(int index) {
    // Fills rows from left to right and downwards in steps of 93 design units: index 0 lies at (0,
    // 75), and index kIconsPerRow starts the second row at (0, -18).
    return engine::Vec2(misc::getScreenRate(93.0f * static_cast<float>(index % kIconsPerRow)),
                        misc::getScreenRate(75.0f - 93.0f * static_cast<float>(index / kIconsPerRow)));
}

// m_priceTotal has to be final before this call, since the labels are written once from its value.
void SellLayer::layOutWindow(const std::string& countLine) {
    m_iconLayer = engine::Node::create();
    m_iconLayer->setPosition(misc::getScreenXY(290, 350));
    addChild(m_iconLayer, 2);
    auto text = [this](const std::string& s, float size, const engine::Vec2& at, const engine::Vec2& anchor) {
        // May return null, which is why the callers that colour a label test it first.
        ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(size));
        if (!label) return label;
        label->setAnchorPoint(anchor);
        label->setPosition(at);
        addChild(label, 3);
        return label;
    };
    text(countLine, 20, engine::Vec2(misc::getScreenWD(0.25f), misc::getScreenHT(0.42f)), engine::Vec2(0, 0.5f));
    char line[128];
    // The text serves as the format and must take exactly one int, hence the cast. Output longer
    // than 127 characters is cut.
    std::snprintf(line, sizeof line, JP::TXT_SELL_EXCHANGE_CHECK, static_cast<int>(m_priceTotal));
    text(line, 20, engine::Vec2(misc::getScreenWD(0.25f), misc::getScreenHT(0.37f)), engine::Vec2(0, 0.5f));
    if (engine::Sprite* arrow = engine::Sprite::create("dlc/unitList/button/arrow.png")) {
        arrow->setPosition(misc::getScreenXY(485, 180));
        addChild(arrow, 3);
    }
    text(JP::TXT_SELL_BEFORE, 24, misc::getScreenXY(290, 210), engine::Vec2(0.5f, 0.5f));
    text(JP::TXT_SELL_AFTER, 24, misc::getScreenXY(630, 210), engine::Vec2(0.5f, 0.5f));
    std::snprintf(line, sizeof line, "%ld", m_goldBefore);
    if (ZVLabel* before = text(line, 32, misc::getScreenXY(253, 170), engine::Vec2(0, 0.5f)))
        before->setColor(engine::Color3B(0, 255, 255));
    // Gold of 1000 and a total of 250 show 1000 before and 1250 after.
    std::snprintf(line, sizeof line, "%ld", m_goldBefore + m_priceTotal);
    if (ZVLabel* after = text(line, 32, misc::getScreenXY(593, 170), engine::Vec2(0, 0.5f)))
        after->setColor(engine::Color3B(0, 255, 255));
}

// Builds "things" holding a list under thingKey, with one row per selected id and quantity 1. Two
// ids give two rows; equal ids are not merged. Entries that are not strings are skipped.
std::string SellLayer::saleBody(const std::string& thingKey) const {
    engine::Array* rows = engine::Array::create();
    if (m_selection) {
        for (engine::Ref* object : *m_selection) {
            auto* id = engine::as<engine::String>(object);
            if (!id) continue;
            engine::Dictionary* row = engine::Dictionary::create();
            row->setObject(engine::String::create(id->getString()), "id");
            row->setObject(engine::Integer::create(1), "quantity");
            rows->addObject(row);
        }
    }
    engine::Dictionary* things = engine::Dictionary::create();
    things->setObject(rows, thingKey);
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(things, "things");
    return Utilities::outputDictionary(body);
}

void SellLayer::sendSale(const std::string& thingKey, const std::string& tag) {
    // Checked again because holdings can change while the window is open.
    dropUnheld();
    if (!m_selection || m_selection->count() == 0) {
        // With nothing left to sell no request goes out, so no answer would unlock the buttons;
        // they are freed here.
        m_busy = false;
        return;
    }
    // The window takes no second press until the answer (m_busy): the sale
    // waits for any request still out and then goes.
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + kPathSale, 2, saleBody(thingKey), tag, this,
        engine::network::httpresponse_selector(&SellLayer::sellRequestComplete));
}

void SellLayer::onClickSell(engine::Ref*, engine::ControlEvent) {
    if (m_busy) return;
    // Set before the request starts, so neither a second press nor cancel gets through while the
    // sale is under way.
    m_busy = true;
    misc::playSe(kSellSe);
    sellRequest();
}

void SellLayer::onClickCancel(engine::Ref*, engine::ControlEvent) {
    if (m_busy) return;
    m_busy = true;
    misc::playSe(kCancelSe);
    // Closing can drop the last reference to the layer; the scope keeps it alive until this
    // handler has returned.
    engine::RetainScope keep(this);
    close();
}
