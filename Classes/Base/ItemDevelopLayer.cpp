/*
 * Lets the player put four materials into the equipment maker, sends the amounts to the server and
 * plays a reveal of the result. The dialog holds a panel for each material, tagged 0 to 3; a touch
 * selects a panel, and the step buttons then change that panel's input. An accepted answer is
 * first turned into message, picture and rarity, then loaded into the item, weapon and chip
 * managers. The panels are refreshed after that, because they read their held amount from the item
 * manager, and last the reveal layer opens on top of the dialog.
 */
#include "Base/ItemDevelopLayer.h"

#include <picojson.h>

#include <cstdio>
#include <cstdlib>

#include "Data/AnswerRule.h"
#include "Base/BaseBgLayer.h"
#include "Base/BaseRules.h"
#include "Base/BaseTexts.h"
#include "Data/DbUtilities.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplate.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/JsonRead.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);
const engine::Color3B kCyan(0, 255, 255);
// The values run parallel to kStepX, so entry i of both describes one button. Each value also
// becomes its button's tag, and its sign picks the picture and the handler.
constexpr int kStepValues[6] = {-10, 10, -100, 100, -1000, 1000};
constexpr float kStepX[6] = {0.115f, 0.25f, 0.39f, 0.555f, 0.69f, 0.89f};

// Pads with zeros to at least four digits: 25 gives "0025", while 12345 keeps its five digits.
std::string count4(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d", n);
    return text;
}

// Gives nullptr when the label can't be created, so a caller that keeps the pointer has to test it
// before use.
ZVLabel* panelLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                    const engine::Vec2& anchor, const engine::Color3B& colour = kWhite) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    label->setColor(colour);
    parent->addChild(label, 2);
    return label;
}

// A template id named by an answer's member name: digits only, within range.
bool templateId(const std::string& name, int& out) {
    // At most nine digits means at most 999999999, which fits a 32-bit int, so atoi below can't
    // overflow.
    if (name.empty() || name.size() > 9) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    out = std::atoi(name.c_str());
    // Zero passes the digit test but is refused here; leading zeros are accepted, so "007" gives
    // 7.
    return out > 0;
}

}  // namespace

// ---------------------------------------------------------------- one material

ItemDevelopMaterialLayer* ItemDevelopMaterialLayer::create(int material) {
    auto* layer = new ItemDevelopMaterialLayer();
    // A layer whose init fails is deleted directly, because autorelease has not been called on it
    // yet.
    if (!layer->init(material)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

const char* ItemDevelopMaterialLayer::tutorialNameOf(int material) {
    static const char* names[4] = {"Base_ItemDevelop_Halvornium", "Base_ItemDevelop_Coronium",
                                   "Base_ItemDevelop_Deathcrystal", "Base_ItemDevelop_Isidlight"};
    // An index outside 0 to 3 gives an empty name instead of reading past the table.
    return material >= 0 && material < 4 ? names[material] : "";
}

int ItemDevelopMaterialLayer::makerCapacity() {
    engine::Dictionary* row = DbUtilities::sharedInstance()->getFactoryLevels(BaseBgLayer::ownFactoryLevel(2));
    return row ? row->valueForKey("capacity")->intValue() : 0;
}

bool ItemDevelopMaterialLayer::init(int material) {
    if (!engine::Layer::init()) return false;
    m_material = material;
    // Makes setPosition place the panel by its centre, which is how the dialog's positions are
    // meant.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(250, 110);
    // The dialog tests touches against this content size, so it sets the area that selects the
    // material as well as the layout.
    setContentSize(engine::Size(size.x, size.y));
    auto at = [&](float x, float y) { return engine::Vec2(size.x * x, size.y * y); };
    if ((m_select = engine::Sprite::create("dlc/base/waku.png"))) {
        m_select->setPosition(at(0.58f, 0.58f));
        addChild(m_select, 0);
    }
    int itemId = itemIdOf(material);
    m_have = ItemManager::sharedInstance()->getQuantity(itemId);
    m_input = BaseRules::firstInput(m_have);
    // Read once when the panel is made. updateCount() renews the held amount and the input but
    // leaves the capacity as it is.
    m_capacity = makerCapacity();
    panelLabel(this, ItemTemplateManager::sharedInstance()->getName(itemId), 20, at(0.3f, 0.7f), engine::Vec2(0, 0));
    if (engine::Sprite* thumbnail = misc::createThingThumbnail(itemId, "item")) {
        engine::Size t = thumbnail->getContentSize();
        // The test keeps the divisions off zero. Width and height are scaled separately to fill a
        // square of 80 units, so at a screen rate of 1 a 160 by 40 picture gets scales 0.5 and 2.
        // The comma keeps both calls under the one condition.
        if (t.width > 0 && t.height > 0)
            thumbnail->setScaleX(misc::getScreenRate(80) / t.width),
                thumbnail->setScaleY(misc::getScreenRate(80) / t.height);
        thumbnail->setPosition(at(0.15f, 0.55f));
        addChild(thumbnail, 1);
        TutorialLayer::registerNode(tutorialNameOf(material), thumbnail);
    }
    panelLabel(this, "所持:", 17, at(0.3f, 0.6f), engine::Vec2(0, 0.5f));
    panelLabel(this, "使用:", 17, at(0.3f, 0.4f), engine::Vec2(0, 0.5f), kCyan);
    m_haveLabel = panelLabel(this, "", 17, at(0.5f, 0.6f), engine::Vec2(0, 0.5f));
    m_inputLabel = panelLabel(this, "", 17, at(0.5f, 0.4f), engine::Vec2(0, 0.5f), kCyan);
    // The two number labels were created with empty text and get their first values here.
    refreshLabels();
    return true;
}

void ItemDevelopMaterialLayer::refreshLabels() {
    if (m_haveLabel) m_haveLabel->setString(count4(m_have));
    if (m_inputLabel) m_inputLabel->setString(count4(m_input));
}

// The argument is a signed change, not the new count: -100 asks for a hundred less. stepInput
// receives the held amount and the capacity with it, and its result becomes the input.
void ItemDevelopMaterialLayer::setInputCount(int step) {
    m_input = BaseRules::stepInput(m_input, step, m_have, m_capacity);
    refreshLabels();
}

void ItemDevelopMaterialLayer::setSelectIconVisible(bool visible) {
    if (m_select) m_select->setVisible(visible);
}

// Call this after the item manager has taken in new data; it reads the held amount from there and
// fits the present input to it.
void ItemDevelopMaterialLayer::updateCount() {
    m_have = ItemManager::sharedInstance()->getQuantity(itemIdOf(m_material));
    m_input = BaseRules::inputAfter(m_input, m_have);
    refreshLabels();
}

// ---------------------------------------------------------------- dialog

ItemDevelopLayer* ItemDevelopLayer::create() {
    auto* layer = new ItemDevelopLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ItemDevelopLayer::ItemDevelopLayer() {
    TutorialLayer::registerMethod("close", this, engine::callfunc_selector(&ItemDevelopLayer::onClickClose));
}

bool ItemDevelopLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Sprite* window = openWindow("dlc/base/itemdevelop_window.png");
    if (!window) return false;
    windowButton(window, "bic/misc/button/x_btn.png", 0.982f, 0.974f,
                 engine::cccontrol_selector(&ItemDevelopLayer::onCloseButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    // Step buttons act as soon as they are pressed (TOUCH_DOWN), whereas the close, cancel and
    // develop buttons wait for a release inside them.
    for (int i = 0; i < 6; ++i) {
        bool plus = kStepValues[i] > 0;
        m_steps[i] = windowButton(window, plus ? "dlc/base/plus.png" : "dlc/base/minus.png", kStepX[i], 0.25f,
                                  plus ? engine::cccontrol_selector(&ItemDevelopLayer::onPlusButton)
                                       : engine::cccontrol_selector(&ItemDevelopLayer::onMinusButton),
                                  engine::ControlEvent::TOUCH_DOWN);
        // The tag carries the signed step: onClickPlus() reads it back as the change to make, and
        // stepButton() finds the button by it.
        if (m_steps[i]) m_steps[i]->setTag(kStepValues[i]);
    }
    windowButton(window, "bic/misc/button/cancel_btn.png", 0.36f, 0.1f,
                 engine::cccontrol_selector(&ItemDevelopLayer::onCloseButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    windowButton(window, "dlc/base/development_btn.png", 0.67f, 0.1f,
                 engine::cccontrol_selector(&ItemDevelopLayer::onDevelopButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    const engine::Vec2 places[4] = {{0.35f, 0.55f}, {0.64f, 0.55f}, {0.35f, 0.40f}, {0.64f, 0.40f}};
    for (int m = 0; m < 4; ++m)
        if (ItemDevelopMaterialLayer* p = ItemDevelopMaterialLayer::create(m)) {
            p->setPosition(engine::Vec2(misc::getScreenWD(places[m].x), misc::getScreenHT(places[m].y)));
            // The tag m is how panel() finds this child again, so other direct children of the
            // dialog have to keep clear of tags 0 to 3.
            addChild(p, 2, m);
            char key[32];
            std::snprintf(key, sizeof key, "material_%d", m);
            TutorialLayer::registerNode(key, p);
        }
    // The selection has to come before updateButton(), which reads the selected panel's counts. It
    // also hides the frames of the other three panels.
    setType(0);
    updateButton();
    pushBackKey(engine::callfunc_selector(&ItemDevelopLayer::onClickClose));
    return true;
}

// Gives nullptr when the panel could not be created or the tagged child is of another type; the
// callers test for it and skip that material.
ItemDevelopMaterialLayer* ItemDevelopLayer::panel(int material) const {
    return dynamic_cast<ItemDevelopMaterialLayer*>(getChildByTag(material));
}

engine::ControlButton* ItemDevelopLayer::stepButton(int step) const {
    for (engine::ControlButton* b : m_steps)
        if (b && b->getTag() == step) return b;
    return nullptr;
}

bool ItemDevelopLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    for (int m = 0; m < 4; ++m) {
        ItemDevelopMaterialLayer* p = panel(m);
        if (!p || !touch) continue;
        // The touch is turned into the panel's own coordinates, so the test is simply 0 to width
        // and 0 to height, edges included. The first panel hit ends the search.
        engine::Vec2 at = p->convertTouchToNodeSpace(touch);
        const engine::Size& size = p->getContentSize();
        if (at.x >= 0 && at.y >= 0 && at.x <= size.width && at.y <= size.height) {
            setType(m);
            updateButton();
            TutorialLayer::sendEvent("on_pushed_material");
            break;
        }
    }
    // The touch is claimed even when it hit no panel.
    return true;
}

void ItemDevelopLayer::setType(int material) {
    for (int m = 0; m < 4; ++m)
        if (ItemDevelopMaterialLayer* p = panel(m)) p->setSelectIconVisible(m == material);
    m_selected = material;
}

void ItemDevelopLayer::updateButton() {
    ItemDevelopMaterialLayer* p = panel(m_selected);
    if (!p) return;
    // One size sets a pair of buttons: for 100 the buttons tagged 100 and -100. Plus is judged by
    // input and held amount, minus by the input alone, and a disabled button is also tinted grey.
    for (int s : {10, 100, 1000}) {
        bool plus = BaseRules::plusEnabled(p->getInputCount(), s, p->getHaveCount());
        bool minus = BaseRules::minusEnabled(p->getInputCount(), s);
        if (engine::ControlButton* b = stepButton(s)) b->setEnabled(plus), b->setColor(plus ? kWhite : kGrey);
        if (engine::ControlButton* b = stepButton(-s)) b->setEnabled(minus), b->setColor(minus ? kWhite : kGrey);
    }
}

// Serves both directions, since the sender's tag already holds the sign. A sender that is not a
// node counts as a step of 0. The buttons are judged again afterwards because the input may have
// changed.
void ItemDevelopLayer::onClickPlus(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    misc::playSe(kTapSe);
    if (ItemDevelopMaterialLayer* p = panel(m_selected)) p->setInputCount(node ? node->getTag() : 0);
    updateButton();
}

void ItemDevelopLayer::onClickMinus(engine::Ref* sender) { onClickPlus(sender); }

std::string ItemDevelopLayer::requestBody() {
    engine::Dictionary* parts = engine::Dictionary::create();
    for (int m = 0; m < 4; ++m)
        if (ItemDevelopMaterialLayer* p = panel(m)) {
            // The keys are item ids written as text, 1006001 for material 0 up to 1006004 for
            // material 3. With 10 of the first the body holds "1006001": 10 inside "itemparts". A
            // material without a panel is left out.
            char key[16];
            std::snprintf(key, sizeof key, "%d", ItemDevelopMaterialLayer::itemIdOf(m));
            parts->setObject(engine::Integer::create(p->getInputCount()), key);
        }
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(parts, "itemparts");
    return Utilities::outputDictionary(body);
}

void ItemDevelopLayer::onClickStrengthen() {
    misc::playSe(kAgreeSe);
    strengthenRequest();
}

void ItemDevelopLayer::strengthenRequest() {
    NetworkManager* network = NetworkManager::sharedInstance();
    // While the cover is up a further press does nothing, so one development can't be sent twice.
    // This test must stay ahead of show().
    if (LightLoadingLayer::isShow()) return;
    // Under the cover the development waits for any request out, then goes.
    LightLoadingLayer::show(true, nullptr);
    network->NetworkRequestMustArrive(ServerConfig::domainUrl() + kPath, 1, requestBody(), kTag, this,
                                      engine::network::httpresponse_selector(&ItemDevelopLayer::strengthenComplete));
}

void ItemDevelopLayer::strengthenComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // The cover goes before the answer is judged, so the failure path takes it down too; left up,
    // it would make strengthenRequest() return at once from then on.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The checks run left to right and stop at the first failure, so accept() sees an answer only
    // after it has been parsed. On failure the inputs and the previous result stay as they were.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // The loops below append to the message, so without clearing it the last development's text
    // would appear again.
    m_message.clear();
    m_picture.clear();
    m_rarity = 0;
    // Gives balance something to refer to when the answer has no such member, so the lookups below
    // need no null test.
    static const picojson::value none;
    const picojson::value* found = JsonRead::member(answer, "balance");
    const picojson::value& balance = found ? *found : none;
    char text[512];
    // One developed thing is shown: the last one named (the server names one).
    if (const picojson::value* weapons = JsonRead::member(balance, "Passiveskill"))
        if (weapons->is<picojson::object>())
            for (const auto& kv : weapons->get<picojson::object>()) {
                int id = 0;
                if (!templateId(kv.first, id)) continue;
                WeaponTemplate* t = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(id);
                std::snprintf(text, sizeof text, JP::TXT_ITEM_DEVELOP_WEAPON, t ? t->getWeaponName().c_str() : "");
                // Texts add up while picture and rarity are overwritten, so of two entries both
                // are named but the later one is pictured. Chips are read after weapons and
                // therefore replace a weapon's picture and rarity.
                m_message += text;
                m_rarity = t ? static_cast<int>(t->getRarity()) : 0;
                // The id is padded to five digits, so 123 gives "00123.png".
                std::snprintf(text, sizeof text, "dlc/weapon/picture/%05d.png", id);
                m_picture = text;
            }
    if (const picojson::value* chips = JsonRead::member(balance, "Rune"))
        if (chips->is<picojson::object>())
            for (const auto& kv : chips->get<picojson::object>()) {
                int id = 0;
                if (!templateId(kv.first, id)) continue;
                ForceChipTemplate* t = ForceChipTemplateManager::sharedInstance()->getChipTemplate(id);
                std::snprintf(text, sizeof text, JP::TXT_ITEM_DEVELOP_CHIP, t ? t->getForceChipName().c_str() : "");
                m_message += text;
                // A weapon's rarity comes from its template, but a chip's comes from the answer's
                // "data" member.
                const picojson::value* data = JsonRead::member(answer, "data");
                m_rarity = JsonRead::toInt(data ? JsonRead::member(*data, "gachararity_id") : nullptr);
                std::snprintf(text, sizeof text, "dlc/forcechip/picture/%05d.png", id);
                m_picture = text;
            }
    // The rarity becomes the number of star sprites in showMessage(), so it is held to 0 to 10
    // whatever the answer says.
    if (m_rarity < 0) m_rarity = 0;
    if (m_rarity > 10) m_rarity = 10;
    if (const picojson::value* pd = JsonRead::member(answer, "playerdata")) {
        if (const picojson::value* items = JsonRead::member(*pd, "playeritems"))
            ItemManager::sharedInstance()->initWithJson(*items);
        // Weapons and chips are reloaded only from an array; with the member absent or of another
        // type the manager keeps what it has.
        const picojson::value* weapons = JsonRead::member(*pd, "playerpassiveskills");
        if (weapons && weapons->is<picojson::array>()) WeaponManager::sharedInstance()->initWithJsonValue(*weapons);
        const picojson::value* chips = JsonRead::member(*pd, "playerrunes");
        if (chips && chips->is<picojson::array>()) ForceChipManager::sharedInstance()->initWithJsonValue(*chips);
    }
    // Must follow the item manager's reload above, or the panels would show the amounts held
    // before the development. The buttons come after the panels, as they depend on the new counts.
    for (int m = 0; m < 4; ++m)
        if (ItemDevelopMaterialLayer* p = panel(m)) p->updateCount();
    updateButton();
    onSfxFinished();
}

// Called straight from strengthenComplete(), once the result fields are filled; it starts the
// reveal. Order 50 puts the effect above the panels, which are at 2.
void ItemDevelopLayer::onSfxFinished() {
    if (ItemDevelopSfxLayer* effect = ItemDevelopSfxLayer::create(m_picture, m_message, m_rarity)) addChild(effect, 50);
}

void ItemDevelopLayer::onClickClose() { closeDialog(); }

// ---------------------------------------------------------------- reveal

ItemDevelopSfxLayer* ItemDevelopSfxLayer::create(const std::string& picture, const std::string& message, int rarity) {
    auto* layer = new ItemDevelopSfxLayer();
    if (!layer->init(picture, message, rarity)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ItemDevelopSfxLayer::init(const std::string& picture, const std::string& message, int rarity) {
    if (!engine::Layer::init()) return false;
    m_picturePath = picture;
    m_message = message;
    m_rarity = rarity;
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    if (engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255),
                                                               misc::getDisplayWD(), misc::getDisplayHT())) {
        // Starts clear so that the fade goes from nothing to white and back within one second;
        // then the flash removes itself. Order 20 keeps it above the picture and the message.
        white->setOpacity(0);
        addChild(white, 20);
        white->runAction(engine::Sequence::create(engine::FadeIn::create(0.5f), engine::FadeOut::create(0.5f),
                                                  engine::RemoveSelf::create()));
    }
    m_seCount = 0;
    // A repeat count of 2 allows for three calls, the number playSe() also stops at. reveal()
    // cancels whatever is still pending after 1.3 seconds.
    schedule(engine::schedule_selector(&ItemDevelopSfxLayer::playSe), 0.75f, 2, 0.0f);
    runAction(
        engine::Sequence::create(engine::DelayTime::create(1.3f), engine::CallFunc::create([this] { reveal(); })));
    return true;
}

void ItemDevelopSfxLayer::onExit() {
    unscheduleAllSelectors();
    setTouchEnabled(false);
    engine::Layer::onExit();
}

void ItemDevelopSfxLayer::playSe(float) {
    if (m_seCount >= 3) return;
    ++m_seCount;
    misc::playSe(2);
}

void ItemDevelopSfxLayer::reveal() {
    unscheduleAllSelectors();
    if (engine::Sprite* dim = engine::Sprite::create("bic/dialog/popupbg.png")) {
        dim->setPosition(misc::getScreenCenter());
        addChild(dim, 0);
    }
    engine::Sprite* picture = m_picturePath.empty() ? nullptr : engine::Sprite::create(m_picturePath);
    // Stands in when there is no picture path or its file can't be loaded.
    if (!picture) picture = misc::createThingThumbnail(0, "Passiveskill");
    if (picture) {
        // Starts at x 1440 and moves left by 960, ending at 480, the x of the message. It is black
        // during the half-second slide; the second action waits that long and then brings up the
        // real colours over one second.
        picture->setPosition(misc::getScreenXY(1440, 400));
        picture->setScale(0.6f);
        picture->setColor(engine::Color3B(0, 0, 0));
        addChild(picture, 1);
        picture->runAction(engine::Sequence::create(
            engine::EaseInOut::create(engine::MoveBy::create(0.5f, engine::Vec2(-misc::getScreenRate(960), 0)), 2.0f),
            engine::CallFunc::create([this] { showMessage(); })));
        picture->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.5f), engine::TintTo::create(1.0f, 255, 255, 255)));
    } else {
        // The message normally follows the end of the slide. Without a picture it must be shown
        // directly, since a touch closes the layer only after the message is shown.
        showMessage();
    }
}

void ItemDevelopSfxLayer::showMessage() {
    // A repeated call returns here, so the label and stars are not added twice. The flag is set
    // before they are built, so a label that can't be created doesn't keep the layer from closing.
    if (m_messageShown) return;
    m_messageShown = true;
    if (ZVLabel* label = ZVLabel::create(m_message, misc::getScreenRate(40))) {
        label->setPosition(misc::getScreenXY(480, 160));
        addChild(label, 2);
    }
    for (int i = 0; i < m_rarity; ++i)
        if (engine::Sprite* star = engine::Sprite::create("bic/misc/icon/rarity_star.png")) {
            star->setPosition(misc::getScreenXY(BaseRules::starX(m_rarity, i), 80));
            addChild(star, 2);
            // Counts the sprites really created, so starCount() can be lower than the rarity.
            ++m_stars;
        }
}

bool ItemDevelopSfxLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    // Touches before the message are claimed but do nothing. Removal may release this layer, so no
    // member may be used after it.
    if (m_messageShown) removeFromParentAndCleanup(true);
    return true;
}
