/*
 * Shows medal-shop units as banner pages and carries an exchange from the tap to the final
 * message. createImages() loads the articles and fills m_bannerArticles, which maps a page to an
 * index in m_articles; currentArticle() reads through it, so it must be filled before
 * createOverlay() makes its first refresh. onScrollFinished() then keeps price, rank and
 * m_exchangeable in step with the page. An exchange runs through onPushedExchange(), showDialog(),
 * onPushedAgreeExhange() and onRespondExchange(), and after the effect ends in
 * onFinishedIncVigSfx(). From the dialog on, these steps use members saved by showDialog(), not
 * the current page.
 */
#include "Shop/MedalUnitShopLayer.h"

#include <algorithm>
#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarity.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/UnitTransformations.h"
#include "Data/RecordValues.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Shop/MedalSfxLayer.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using RecordValues::at;
using RecordValues::countOf;
using RecordValues::intOf;

namespace {

// Takes the size in unscaled units but the position already scaled. Returns null if no label could
// be made, so callers that keep the result check it before use.
ZVLabel* addText(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                 const engine::Vec2& anchor) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label, 3);
    return label;
}

}  // namespace

MedalUnitShopLayer* MedalUnitShopLayer::create() {
    auto* layer = new MedalUnitShopLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

MedalUnitShopLayer::~MedalUnitShopLayer() {
    if (m_articles) m_articles->release();
}

engine::Sprite* MedalUnitShopLayer::createBackground() {
    engine::Sprite* frame = engine::Sprite::create(kFramePicture);
    // An empty sprite stands in for a missing picture, so the caller always gets a node; its width
    // is then 0.
    if (!frame) frame = engine::Sprite::create();
    frame->setAnchorPoint(engine::Vec2(0, 0));
    return frame;
}

bool MedalUnitShopLayer::getIsAutoScroll() { return m_bannerArticles.size() > 1; }

engine::Array* MedalUnitShopLayer::createImages() {
    // The layer holds one reference to the list, dropped here on a reload and in the destructor.
    if (m_articles) m_articles->release();
    m_articles = DbUtilities::sharedInstance()->getMedalshopThings("Card");
    if (!m_articles) {
        m_articles = engine::Array::create();
        // create() hands out an autoreleased array, so it is retained to match the release in the
        // destructor.
        m_articles->retain();
    }
    // Banner n belongs to the n-th article in article order; banners without an article are left out.
    std::vector<int> order;
    for (std::size_t i = 0; i < countOf(m_articles); ++i) order.push_back(static_cast<int>(i));
    // Only the indices are sorted; m_articles keeps its order. With ids 30, 10, 20 the order
    // becomes 1, 2, 0, so banner 1 belongs to the article at index 1. Equal ids keep their list
    // order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return intOf(at(m_articles, static_cast<std::size_t>(a)), "rareshoparticle_id") <
               intOf(at(m_articles, static_cast<std::size_t>(b)), "rareshoparticle_id");
    });
    m_bannerArticles.clear();
    engine::Array* pages = engine::Array::create();
    for (int n = 1; n <= kMaxBanners && static_cast<std::size_t>(n) <= order.size(); ++n) {
        char path[96];
        std::snprintf(path, sizeof path, "dlc/campaign/medal_unit_shop/unit_banner_%d.png", n);
        engine::Sprite* banner = engine::Sprite::create(path);
        // The first missing picture ends the list: if banner 3 is absent, the third article and
        // those after it get no page, even if banner 4 exists.
        if (!banner) break;
        int articleIndex = order[static_cast<std::size_t>(n - 1)];
        // Filled once for each page added below, so page k always matches entry k of
        // m_bannerArticles.
        m_bannerArticles.push_back(articleIndex);
        int cardId = intOf(at(m_articles, static_cast<std::size_t>(articleIndex)), "thing_id");
        banner->setAnchorPoint(engine::Vec2(0, 0.15f));
        const engine::Size& size = banner->getContentSize();
        UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
        // HP comes from the template, but attack and defence come from form 2, the one
        // showDialog() captions as robot mode. Missing data shows as 0.
        UnitTransformations* robot = UnitTransformationManager::sharedInstance()->getTransformationInfo(cardId, 2);
        char text[48];
        std::snprintf(text, sizeof text, "HP:%d", tpl ? tpl->getBaseHp() : 0);
        addText(banner, text, 26, engine::Vec2(size.width * 0.55f, size.height * 0.4f), engine::Vec2(0, 0.5f));
        std::snprintf(text, sizeof text, "ATK:%d", robot ? robot->getBaseAttack() : 0);
        addText(banner, text, 26, engine::Vec2(size.width * 0.55f, size.height * 0.3f), engine::Vec2(0, 0.5f));
        std::snprintf(text, sizeof text, "DEF:%d", robot ? robot->getBaseDefense() : 0);
        addText(banner, text, 26, engine::Vec2(size.width * 0.55f, size.height * 0.2f), engine::Vec2(0, 0.5f));
        pages->addObject(banner);
    }
    return pages;
}

void MedalUnitShopLayer::createOverlay() {
    // The frame's width is divided back into unscaled units because the position helper scales
    // again. At a rate of 2, a frame 1600 wide gives 800 and puts the button at x 470.
    float width = m_background ? m_background->getContentSize().width / misc::getScreenRate(1) : 0;
    m_button = misc::createControlButton("dlc/medal_shop/chenge_btn.png");
    if (m_button) {
        m_button->setPosition(misc::getScreenXyIgnoredBorder(width - 330, 55));
        m_button->setTouchPriority(-129);
        m_button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&MedalUnitShopLayer::onPushedExchange),
                                                      engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_button, 5);
    }
    m_priceLabel = addText(this, "必要数:?", 24, misc::getScreenXyIgnoredBorder(width - 395, 90), engine::Vec2(0, 0));
    if (m_background) {
        m_rankLabel = addText(m_background, "覚醒ランク", 16, misc::getScreenXyIgnoredBorder(0, 5), engine::Vec2(0, 0));
        if (m_rankLabel) m_rankLabel->setVisible(false);
    }
    // Fills in price and button state for the first page, which no scroll has announced yet.
    onScrollFinished();
    MedalSfxLayer::cacheSsba();
}

engine::Dictionary* MedalUnitShopLayer::currentArticle() const {
    int page = getImageIndex();
    // No banners, or a page index outside the table, gives null; callers treat that as nothing to
    // exchange.
    if (page < 0 || static_cast<std::size_t>(page) >= m_bannerArticles.size()) return nullptr;
    return at(m_articles, static_cast<std::size_t>(m_bannerArticles[static_cast<std::size_t>(page)]));
}

void MedalUnitShopLayer::onScrollFinished() {
    SpriteScrollViewLayer::onScrollFinished();
    engine::Dictionary* article = currentArticle();
    m_exchangeable = article != nullptr;
    if (m_button) {
        // The opacity only shows the state. A dimmed button still takes taps, and
        // onPushedExchange() decides by m_exchangeable.
        m_button->setOpacity(article ? 255 : 64);
    }
    if (!article) return;
    char text[64];
    std::snprintf(text, sizeof text, "必要数:%d", intOf(article, "price"));
    if (m_priceLabel) m_priceLabel->setString(text);
    int cardId = intOf(article, "thing_id");
    Unit* held = UnitManager::sharedInstance()->getUnitDataWithCardId(cardId);
    // The rank limit applies to held units only, so a unit not held leaves here with
    // m_exchangeable still true.
    if (!held) {
        if (m_rankLabel) m_rankLabel->setString("所持していない");
        engine::log("MedalUnitShopLayer::onScrollFinished() mottenai");
        return;
    }
    UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
    UnitRarity* rarity = tpl ? UnitRarityManager::sharedInstance()->getUnitRarity(tpl->getRarity()) : nullptr;
    // Without rarity data the limit is 0, so every held unit counts as being at its limit and
    // cannot be exchanged.
    int limit = rarity ? rarity->getVigilityLimit() : 0;
    int rank = held->getVigilityCount();
    std::snprintf(text, sizeof text, "ランク:%d/%d", rank, limit);
    if (m_rankLabel) m_rankLabel->setString(text);
    // Rank 4 of 5 can still be exchanged; 5 of 5 cannot.
    if (rank >= limit) {
        if (m_button) m_button->setOpacity(64);
        m_exchangeable = false;
    }
}

void MedalUnitShopLayer::onPushedExchange(engine::Ref*, engine::ControlEvent) {
    // m_exchangeable is refreshed only when a scroll ends, so during a scroll it may belong to
    // another banner than the one coming into view.
    if (isScrolling() || !currentArticle()) return;
    misc::playSe(9005);
    if (m_exchangeable) {
        showDialog();
        return;
    }
    // An article is known to be shown at this point, so a false m_exchangeable can only mean the
    // rank limit, and the message fits.
    DialogLayer::showDialog("ランク上限に達しているので、交換できません", misc::getScreenCenter(), kDialogLayerTypeOk,
                            nullptr, nullptr, nullptr, nullptr);
}

void MedalUnitShopLayer::showDialog() {
    engine::Dictionary* article = currentArticle();
    if (!article) return;
    // The choice is saved because the banners can scroll on by themselves while the dialog is
    // open. The index is in range, since currentArticle() has just found an article for this page.
    m_articleIndex = m_bannerArticles[static_cast<std::size_t>(getImageIndex())];
    m_cardId = intOf(article, "thing_id");
    UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    m_name = tpl ? tpl->getName() : std::string();
    m_rarity = tpl ? tpl->getRarity() : 0;
    DialogLayer* dialog = DialogLayer::showDialog(
        "", misc::getScreenXY(480, 320), kDialogLayerTypeYesNoLow, this,
        engine::callfunc_selector(&MedalUnitShopLayer::onPushedAgreeExhange), this,
        engine::callfunc_selector(&MedalUnitShopLayer::onPushedDisAgreeExhange),
        engine::String::create("dlc/unitList/window/evolution_window.png"));
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    // The dialog and its two answers are already set up; without a window only the details below
    // are left out.
    if (!window) return;
    engine::Size size = window->getContentSize();
    float w = size.width, h = size.height;
    char path[48];
    std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", m_cardId);
    if (engine::Sprite* picture = engine::Sprite::create(path)) {
        picture->setPosition(engine::Vec2(0.15f * w, 0.5f * h));
        picture->setScale(0.5f);
        window->addChild(picture, 2);
    }
    char text[128];
    std::snprintf(text, sizeof text, "メダル%d枚と交換しますか？", intOf(article, "price"));
    addText(window, text, 32, engine::Vec2(0.5f * w, 0.9f * h), engine::Vec2(0.5f, 0.5f));
    addText(window, m_name, 24, engine::Vec2(0.5f * w, 0.7f * h), engine::Vec2(0, 0.5f));
    struct Column { int form; float x; const char* start; };
    // Form 2 stands at 60 % of the window's width and form 1 at 85 %. The caption given here is
    // used when the form is missing or has no name of its own.
    const Column columns[] = {{2, 0.6f, "ロボットモード"}, {1, 0.85f, "非ロボットモード"}};
    for (const Column& c : columns) {
        UnitTransformations* form = UnitTransformationManager::sharedInstance()->getTransformationInfo(m_cardId, c.form);
        float x = c.x * w;
        addText(window, form && !form->getTransFormName().empty() ? form->getTransFormName() : c.start, 20,
                engine::Vec2(x, 0.55f * h), engine::Vec2(0.5f, 1));
        // The values must stay in the same order as the captions below, since both are read with
        // the same row number.
        char values[7][32];
        std::snprintf(values[0], 32, "%d", form ? form->getBaseAttack() : 0);
        std::snprintf(values[1], 32, "%d", form ? form->getBaseDefense() : 0);
        std::snprintf(values[2], 32, "%.2f", form ? form->getMoveSpeed() : 0.0f);
        std::snprintf(values[3], 32, "%.2f", form ? form->getAttackSpeed() : 0.0f);
        std::snprintf(values[4], 32, "%d", form ? form->getAttackLimit() : 0);
        std::snprintf(values[5], 32, "%.0f", form ? form->getReach() : 0.0f);
        std::snprintf(values[6], 32, "%d", form ? form->getToughness() : 0);
        const char* captions[] = {"攻撃力", "防御力", "移動速度", "攻撃間隔", "同時攻撃数", "射程距離", "耐久力"};
        for (int k = 1; k <= 7; ++k) {
            // Rows go down in steps of 16 units from the middle of the window: row 1 lies 16 below
            // it, row 7 112 below. Captions end at x and values begin 20 units to its right.
            float y = 0.5f * h - misc::getScreenRate(16) * static_cast<float>(k);
            addText(window, captions[k - 1], 16, engine::Vec2(x, y), engine::Vec2(1, 1));
            addText(window, values[k - 1], 16, engine::Vec2(x + misc::getScreenRate(20), y), engine::Vec2(0, 1));
        }
    }
}

void MedalUnitShopLayer::onPushedAgreeExhange() {
    // The article the dialog was opened for, whatever page shows now.
    engine::Dictionary* article = m_articleIndex >= 0 ? at(m_articles, static_cast<std::size_t>(m_articleIndex)) : nullptr;
    // An answer given while another request is running is dropped without a message.
    if (!article || NetworkManager::sharedInstance()->isRequest()) return;
    // The effect follows whether the unit was held before the exchange: the server ranks a held unit up.
    m_heldBeforeExchange = UnitManager::sharedInstance()->getUnitDataWithCardId(m_cardId) != nullptr;
    ApiManager::sharedInstance()->postRareshop(intOf(article, "rareshoparticle_id"), intOf(article, "quantity"), this,
                                               engine::callfunc_selector(&MedalUnitShopLayer::onRespondExchange));
    // Stays up until onRespondExchange() hides it, which it does before looking at the result.
    LightLoadingLayer::show(true, nullptr);
}

// Nothing has to be undone: no request was sent, and the next showDialog() overwrites the saved
// choice.
void MedalUnitShopLayer::onPushedDisAgreeExhange() { engine::log("MedalUnitShopLayer::onPushedDisAgreeExhange()"); }

void MedalUnitShopLayer::onRespondExchange() {
    LightLoadingLayer::hide();
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
    // Run for success and failure alike. An exchange can lift the unit from rank 4 to 5 of 5, and
    // the button must then dim without a scroll.
    onScrollFinished();
    std::string error = ApiManager::sharedInstance()->getPostRareshopErrorMessage();
    if (!error.empty()) {
        DialogLayer::showDialog(error, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The unit comes from the answer (the stores hold its units now): the unit-get effect for one that was
    // not held, the rank-up effect for one that was.
    bool isNew = !m_heldBeforeExchange;
    MedalSfxLayer::show(m_cardId, this, engine::callfunc_selector(&MedalUnitShopLayer::onFinishedIncVigSfx), isNew);
}

// Called when the effect has closed. Name and rarity are the ones saved by showDialog(), so the
// message names the unit exchanged even if another banner shows now.
void MedalUnitShopLayer::onFinishedIncVigSfx() {
    char text[256];
    std::snprintf(text, sizeof text, "%s(☆%d)を獲得しました", m_name.c_str(), m_rarity);
    DialogLayer::showDialog(text, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
}

void MedalUnitShopLayer::onExit() { SpriteScrollViewLayer::onExit(); }
