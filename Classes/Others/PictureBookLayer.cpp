/*
 * Builds a scrolling book of collections, with owned units as buttons and the rest as blanks.
 * Creating the layer only puts up a background and sends the ownership request; the book itself is
 * built when the answer comes, good or bad. Building measures all collections first to size the
 * scroll container, then lays them out from the top down. m_height is the shared cursor of that
 * layout: it starts at the full height and sinks with each collection, so the order of calls
 * matters.
 */
#include "Others/PictureBookLayer.h"

#include <cstdio>
#include <cstdlib>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Unit/UnitRoad.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// A row that is null or not a dictionary gives an empty string, which atoi in the callers turns
// into 0.
std::string textOf(engine::Ref* row, const char* key) {
    auto* d = dynamic_cast<engine::Dictionary*>(row);
    return d ? d->valueForKey(key)->getString() : std::string();
}

bool fileExists(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files->isFileExist(files->fullPathForFilename(path));
}

// The caller owns the array that selectRows returns, so it is released once counted. A failed
// query counts as 0 rows.
int rowsOf(int collectionId) {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from cardcollections where collection_id == ?", {SqlArg(collectionId)});
    int n = rows ? static_cast<int>(rows->count()) : 0;
    if (rows) rows->release();
    return n;
}

}  // namespace

PictureBookLayer* PictureBookLayer::create() {
    auto* layer = new PictureBookLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

PictureBookLayer::~PictureBookLayer() {
    if (m_collections) m_collections->release();
}

float PictureBookLayer::contentHeight(const std::vector<int>& collectionSizes) {
    float h = 0;
    // The division is whole: 20 units give 20 / 8 + 1 = 3 rows and 320 + 300 = 620. Exactly 8
    // units give 2 rows, one of them empty. setIcons uses up 250 plus the same rows, which leaves
    // 70 per collection as slack at the bottom.
    for (int n : collectionSizes) h += 320 + 100.0f * (n / kPerRow + 1);
    return h;
}

bool PictureBookLayer::init() {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    collectionRequest();
    return true;
}

// The scroll view holds this layer as its delegate, so the link is cut before the layer goes.
// There is no scroll view yet if the layer leaves before the answer arrives.
void PictureBookLayer::onExit() {
    setTouchEnabled(false);
    if (m_scrollView) m_scrollView->setDelegate(nullptr);
    engine::Layer::onExit();
}

void PictureBookLayer::collectionRequest() {
    // The ownership list is always asked fresh: under the cover the question
    // waits for any request out.
    LightLoadingLayer::show(true, nullptr);
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + "account/login?load=playercardcollections", 0, std::string(),
        "playercardcollections", this,
        engine::network::httpresponse_selector(&PictureBookLayer::collectionRequestComplete));
}

void PictureBookLayer::collectionRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value json;
    // A good answer: success, readable and holding to the reading rule; else the book shows the list held.
    if (NetworkManager::sharedInstance()->onNetworkRequestComplete(response) &&
        Utilities::httpResponseToJSON(response, json) && AnswerRule::accept(json)) {
        if (json.contains("playerdata")) {
            const picojson::value& pd = json.get("playerdata");
            // picojson's contains expects an object, so the type is tested first.
            if (pd.is<picojson::object>() && pd.contains("playercardcollections"))
                UnitTemplateManager::sharedInstance()->setHaveListjson(pd.get("playercardcollections"));
        }
    }
    // Reached on success and failure alike, so the cover raised by collectionRequest comes down
    // either way.
    LightLoadingLayer::hide();
    show();
}

void PictureBookLayer::show() {
    // An existing scroll view means the book is already built; a second pass would stack another
    // window and replace m_collections without releasing it.
    if (m_scrollView) return;
    UnitTemplateManager* templates = UnitTemplateManager::sharedInstance();
    // Comes before updateBook because setIcons chooses between picture and blank by each
    // template's ownership flag.
    templates->setHaveList(templates->getHaveListjson());
    engine::Size screen(misc::getDisplayWD(), misc::getDisplayHT());
    setContentSize(screen);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);

    m_collections = SQLiteManager::sharedInstance()->selectRows("select * from collections");
    // The container needs its height when it is created, so the units of each collection are
    // counted here, ahead of the layout that queries them again.
    std::vector<int> sizes;
    for (unsigned i = 0; m_collections && i < m_collections->count(); ++i)
        sizes.push_back(rowsOf(std::atoi(textOf(m_collections->objectAtIndex(i), "id").c_str())));
    float height = misc::getScreenYIgnoredBorder(contentHeight(sizes));

    engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png");
    // Without the window picture the book still opens, sized from the screen instead.
    engine::Size w = window ? window->getContentSize() : engine::Size(screen.width * 0.9f, screen.height * 0.8f);
    if (window) {
        window->setPosition(misc::getScreenWD(0.5f), misc::getScreenHT(0.53f));
        addChild(window, 0);
    }
    m_container = engine::LayerColor::create(engine::Color4B(0, 0, 255, 0), w.width * 0.97f, height);
    engine::Size view(w.width * 0.97f, w.height * 0.9f);
    m_scrollView = engine::ScrollView::create(view, m_container);
    if (m_scrollView) {
        m_scrollView->setContentSize(engine::Size(view.width, height));
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        m_scrollView->setPosition(misc::getScreenWD(0.47f) - view.width / 2, misc::getScreenHT(0.53f) - view.height / 2);
        m_scrollView->setTouchPriority(kTouchPriority);
        m_scrollView->setDelegate(this);
        // The layout starts at the container's upper edge, so the lowest offset is the one that
        // opens the book on its first collection.
        m_scrollView->setContentOffset(m_scrollView->minContainerOffset(), false);
        addChild(m_scrollView, 1);
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) m_scrollBar->setZOrder(5);
    }
    // The layout cursor must stand at the full height before updateBook, which doesn't reset it.
    m_height = height;
    updateBook();
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, "図鑑", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&PictureBookLayer::onBack));
        addChild(header, 10);
    }
}

void PictureBookLayer::updateBook() {
    for (unsigned i = 0; m_collections && i < m_collections->count(); ++i)
        setIcons(std::atoi(textOf(m_collections->objectAtIndex(i), "id").c_str()));
}

// Lays out one collection at the current m_height and moves the cursor below it, so each call
// depends on the ones before.
void PictureBookLayer::setIcons(int collectionId) {
    if (!m_container) return;
    char logoPath[64];
    std::snprintf(logoPath, sizeof logoPath, "dlc/picturebook/logo%d.png", collectionId);
    engine::Node* logo = fileExists(logoPath) ? engine::Sprite::create(logoPath) : nullptr;
    // A collection without a logo picture gets a coloured plate with its name.
    if (!logo) {
        engine::Size plate(misc::getScreenXIgnoredBorder(400), misc::getScreenYIgnoredBorder(57));
        logo = engine::LayerColor::create(engine::Color4B(40, 40, 60, 255), plate.width, plate.height);
        engine::Dictionary* row =
            SQLiteManager::sharedInstance()->selectSingleRow("select * from collections where id == ?", {SqlArg(collectionId)});
        if (ZVLabel* name = ZVLabel::create(textOf(row, "name"), misc::getScreenRate(20))) {
            name->setPosition(plate.width * 0.5f, plate.height * 0.5f);
            logo->addChild(name);
        }
        logo->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    engine::Size l = logo->getContentSize();
    // The anchor terms cancel out the node's own anchor. With an anchor of 0.5 the logo is centred
    // on 480, and a logo 50 high spans from 10 to 60 below m_height.
    logo->setPosition(misc::getScreenXIgnoredBorder(480) - l.width * 0.5f + l.width * logo->getAnchorPoint().x,
                      m_height - 1.2f * l.height + l.height * logo->getAnchorPoint().y);
    m_container->addChild(logo, 1);
    m_height -= misc::getScreenYIgnoredBorder(250);

    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from cardcollections where collection_id == ?", {SqlArg(collectionId)});
    int n = rows ? static_cast<int>(rows->count()) : 0;
    UnitTemplateManager* templates = UnitTemplateManager::sharedInstance();
    for (int k = 0; k < n; ++k) {
        engine::Ref* row = rows->objectAtIndex(static_cast<unsigned>(k));
        // Numbers start at 1, and a missing or unreadable one becomes -1 and is skipped. The slot
        // follows the number, not the row order, so gaps stay open: number 11 gives i = 10, column
        // 2 of row 1, at design x 300.
        int i = std::atoi(textOf(row, "collection_no").c_str()) - 1;
        if (i < 0) continue;
        int card = std::atoi(textOf(row, "card_id").c_str());
        engine::Vec2 spot(misc::getScreenXIgnoredBorder(100.0f + 100.0f * (i % kPerRow)),
                          m_height - l.height * 0.5f - misc::getScreenYIgnoredBorder(100.0f * (i / kPerRow)));
        UnitTemplate* unit = templates->getUnitTemplate(card);
        if (unit && unit->gethaveFlg()) {
            char path[64];
            // The id is padded to five digits: card 42 looks for 00042.png. An owned unit without
            // a picture gets the substitute and stays clickable.
            std::snprintf(path, sizeof path, "dlc/picturebook/%05d.png", card);
            engine::ControlButton* button =
                misc::createControlButton(fileExists(path) ? std::string(path) : std::string("dlc/picturebook/not_found.png"));
            if (!button) continue;
            button->setScale(0.75f);
            button->setZoomOnTouchDown(false);
            // One step ahead of kTouchPriority, because the layer itself accepts and swallows
            // touches at that level.
            button->setTouchPriority(kTouchPriority - 1);
            // The tag carries the card id to onClickCharacter.
            button->setTag(card);
            button->setPosition(spot);
            button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PictureBookLayer::onClickCharacter),
                                                        engine::ControlEvent::TOUCH_UP_INSIDE);
            m_container->addChild(button, 2);
        } else if (engine::Sprite* blank = engine::Sprite::create("dlc/picturebook/noimage.png")) {
            const engine::Size& s = blank->getContentSize();
            // Guards the divisions. Each axis is scaled separately, so the blank fills the same
            // square whatever its proportions.
            if (s.width > 0 && s.height > 0) {
                blank->setScaleX(misc::getScreenRate(86) / s.width);
                blank->setScaleY(misc::getScreenRate(86) / s.height);
            }
            blank->setPosition(spot);
            m_container->addChild(blank, 2);
        }
    }
    // Released only after the loop, which reads rows inside the array.
    if (rows) rows->release();
    // The space follows the number of rows, not the highest collection_no, so the numbers are
    // expected to run from 1 to n.
    m_height -= misc::getScreenYIgnoredBorder(100.0f * (n / kPerRow + 1));
}

void PictureBookLayer::onClickCharacter(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(9006);
    if (engine::Layer* profile = UnitRoad::createUnitIntroductionLayer(button->getTag())) addChild(profile, 20);
}

void PictureBookLayer::onBack() {
    misc::playSe(9001);
    // Removal can drop the last reference to the layer, so nothing may follow it here.
    removeFromParentAndCleanup(true);
}

void PictureBookLayer::scrollViewDidScroll(engine::ScrollView*) {
    // The bar is still null while show sets the first offset, as the delegate is attached before
    // the bar is created.
    if (m_scrollBar) m_scrollBar->Refresh();
}
