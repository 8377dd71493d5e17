/*
 * Shows the medal shop as a table with one row per thing and carries out the exchange of an
 * article. init loads m_articles, and buildCell draws each row from it and stores the row index in
 * the button's tag. onPushedBuyItem turns the tag back into an index and keeps it in m_index while
 * the yes/no dialog is open. Agreeing posts the request and shows the loading layer, which
 * onRespondBuyItem hides before it reports the result. Several rows can belong to one article, so
 * articleText gathers them by article id.
 */
#include "Shop/MedalItemShopLayer.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/ItemTemplateManager.h"
#include "Data/RecordValues.h"
#include "Misc/RecordTable.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using RecordValues::at;
using RecordValues::countOf;
using RecordValues::intOf;
using RecordValues::textOf;

namespace {
// Used for sizes as well as positions, so that both go through the same conversion to screen
// units.
engine::Vec2 d(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// Adds a label held by its anchor at (0, 1) and returns it for further layout, or null when it
// could not be created. The parameter `at` hides RecordValues::at inside this function.
ZVLabel* text(engine::Node* parent, const std::string& s, float size, const engine::Vec2& at) {
    ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setPosition(at);
    parent->addChild(label, 2);
    return label;
}
}  // namespace

MedalItemShopLayer* MedalItemShopLayer::create() {
    auto* layer = new MedalItemShopLayer();
    // A layer whose init failed has not been autoreleased yet, so it is deleted directly.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

MedalItemShopLayer::~MedalItemShopLayer() {
    // The table is detached in the destructor body, while m_source and m_articles still exist.
    // Members are destroyed only after the body, and the row callback uses both this layer and
    // m_articles.
    RecordTable::detachTable(m_view);
    if (m_articles) m_articles->release();
}

bool MedalItemShopLayer::init() {
    if (!engine::Layer::init()) return false;
    m_articles = DbUtilities::sharedInstance()->getMedalshopThings("Item");
    if (!m_articles) {
        m_articles = engine::Array::create();
        // Balances the release in the destructor, which runs for this empty array just as for a
        // loaded one.
        m_articles->retain();
    }
    engine::Vec2 cell = d(460, 120);
    // The row count is fixed here from the array's size. The callback captures `this` and the
    // table gets a bare pointer to m_source, so the layer has to own the source for as long as the
    // table is attached.
    m_source = std::make_unique<RecordTable>(engine::Size(cell.x, cell.y), static_cast<unsigned>(countOf(m_articles)),
                                             [this](engine::TableViewCell* c, unsigned i) { buildCell(c, i); });
    m_view = RecordTable::attach(this, m_source.get(), engine::Vec2(495, 360), engine::Vec2(0, 0), 0);
    return true;
}

void MedalItemShopLayer::buildCell(engine::Node* cell, unsigned index) {
    engine::Dictionary* article = at(m_articles, index);
    int itemId = intOf(article, "thing_id");
    engine::Sprite* background = engine::Sprite::create("dlc/medal_shop/cell_bg.png");
    if (!background) background = engine::Sprite::create();
    background->setAnchorPoint(engine::Vec2(0, 0));
    cell->addChild(background, 0);
    char path[64];
    // Ids are padded to five digits: 42 gives "dlc/thumbnail/item/00042.png". If that picture
    // cannot be created the placeholder is tried, then an empty sprite, so the calls below have an
    // object to work on.
    std::snprintf(path, sizeof path, "dlc/thumbnail/item/%05d.png", itemId);
    engine::Sprite* picture = engine::Sprite::create(path);
    if (!picture) picture = engine::Sprite::create("dlc/thumbnail/not_found.png");
    if (!picture) picture = engine::Sprite::create();
    const engine::Size& ps = picture->getContentSize();
    // Width and height are scaled separately, so a picture of any shape fills the same square. An
    // empty sprite can have size zero, and the test keeps that out of the divisions.
    if (ps.width > 0 && ps.height > 0) {
        picture->setScaleX(misc::getScreenRate(75) / ps.width);
        picture->setScaleY(misc::getScreenRate(75) / ps.height);
    }
    picture->setAnchorPoint(engine::Vec2(0, 0));
    picture->setPosition(d(30, 35));
    background->addChild(picture, 1);
    // The row names every thing its article gives, since the exchange buys the whole article.
    if (ZVLabel* name = text(background, articleText(index, "、"), 20, d(110, 95))) {
        // A name wider than its room is shrunk evenly in both directions: at twice the room the
        // scale is 0.5. Shorter names keep their size.
        float room = d(250, 0).x;
        if (name->getContentSize().width > room) name->setScale(room / name->getContentSize().width);
    }
    // Unlike the name above, the summary describes only this row's own item.
    if (ZVLabel* summary = text(background, ItemTemplateManager::sharedInstance()->getSummary(itemId), 16, d(110, 70))) {
        summary->setDimensions(engine::Size(d(190, 55).x, d(190, 55).y));
        summary->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }
    char price[48];
    std::snprintf(price, sizeof price, "必要数:%d", intOf(article, "price"));
    text(background, price, 16, d(25, 33));
    if (engine::ControlButton* button = misc::createControlButton("bic/misc/button/sub_btn.png", "交換", 24,
                                                                  engine::Color3B(255, 255, 255))) {
        button->setPosition(d(375, 45));
        // The tag is the only link from a button back to its row; onPushedBuyItem subtracts the
        // same base. Row 4 gets kButtonTagBase + 4.
        button->setTag(kButtonTagBase + static_cast<int>(index));
        button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&MedalItemShopLayer::onPushedBuyItem),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        background->addChild(button, 3);
    }
}

// Joins the names and quantities of all rows that share the article id of row `index`. Two such
// rows give "A ×1、B ×2" with "、" as separator. The whole array is scanned, so the rows need not be
// adjacent, and a row that does not exist gives an empty string.
std::string MedalItemShopLayer::articleText(unsigned index, const std::string& separator) const {
    engine::Dictionary* pressed = at(m_articles, index);
    if (!pressed) return std::string();
    int articleId = intOf(pressed, "rareshoparticle_id");
    std::string out;
    for (std::size_t i = 0; i < countOf(m_articles); ++i) {
        engine::Dictionary* thing = at(m_articles, i);
        if (!thing || intOf(thing, "rareshoparticle_id") != articleId) continue;
        char quantity[32];
        std::snprintf(quantity, sizeof quantity, " ×%d", intOf(thing, "quantity"));
        if (!out.empty()) out += separator;
        out += DbUtilities::sharedInstance()->convertThingToName(textOf(thing, "thing_type"), intOf(thing, "thing_id")) +
               quantity;
    }
    return out;
}

void MedalItemShopLayer::onPushedBuyItem(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    int index = node->getTag() - kButtonTagBase;
    // A negative index is caught before the cast, which would turn it into a huge unsigned number.
    engine::Dictionary* article = index >= 0 ? at(m_articles, static_cast<std::size_t>(index)) : nullptr;
    if (!article) return;
    // The dialog callbacks take no arguments, so the choice is kept here for onPushedAgreeBuyItem.
    // Refusing leaves it in place until the next press overwrites it.
    m_index = index;
    DialogLayer::showDialog(articleText(static_cast<unsigned>(index), "\n") + "と\n交換してもよろしいですか?", misc::getScreenXY(480, 320), kDialogLayerTypeYesNo,
                            this, engine::callfunc_selector(&MedalItemShopLayer::onPushedAgreeBuyItem), this,
                            engine::callfunc_selector(&MedalItemShopLayer::onPushedDisAgreeBuyItem),
                            engine::String::create("bic/dialog/window/confirmation.png"));
}

void MedalItemShopLayer::onPushedAgreeBuyItem() {
    engine::Dictionary* article = m_index >= 0 ? at(m_articles, static_cast<std::size_t>(m_index)) : nullptr;
    // Nothing is sent while NetworkManager reports a request, and returning here also skips the
    // loading layer, which in this class only onRespondBuyItem takes down.
    if (!article || NetworkManager::sharedInstance()->isRequest()) return;
    ApiManager::sharedInstance()->postRareshop(intOf(article, "rareshoparticle_id"), intOf(article, "quantity"), this,
                                               engine::callfunc_selector(&MedalItemShopLayer::onRespondBuyItem));
    LightLoadingLayer::show(true, nullptr);
}

void MedalItemShopLayer::onPushedDisAgreeBuyItem() { engine::log("MedalItemShopLayer::onPushedDisAgreeBuyItem()"); }

// Runs for success and failure alike: the loading layer goes away and the header is refreshed in
// both cases. An empty error message means the exchange went through. The table itself is not
// rebuilt.
void MedalItemShopLayer::onRespondBuyItem() {
    LightLoadingLayer::hide();
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
    std::string error = ApiManager::sharedInstance()->getPostRareshopErrorMessage();
    if (!error.empty()) {
        DialogLayer::showDialog(error, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                nullptr, engine::String::create("bic/dialog/window/error.png"));
        // Without this return the success dialog would open on top of the error.
        return;
    }
    DialogLayer::showDialog("交換しました", misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                            nullptr);
}
