/*
 * Shows the help in two screens read from the database: a catalogue of categories with their
 * articles, and a single article. HelpCatalogLayer::init() flattens both tables into m_names and
 * m_ids, from which the table view builds its cells. A touched article row replaces the scene with
 * HelpDetailScene, whose layer loads that row and puts its summary into a scroll view. The
 * header's back button leads from the article to the catalogue and from there to the others menu.
 */
#include "Others/HelpCatalogScene.h"

#include <cstdlib>

#include "Data/SQLiteManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/ScrollBar.h"
#include "Misc/misc.h"
#include "Others/InquiryLayer.h"
#include "Others/OthersScene.h"
#include "Platform/Constants.h"
#include "Misc/SceneRoad.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kBackSe = 9001;

// Gives an empty string when the row is not a Dictionary, which atoi then turns into id 0.
std::string textOf(engine::Ref* row, const char* key) {
    auto* d = dynamic_cast<engine::Dictionary*>(row);
    return d ? d->valueForKey(key)->getString() : std::string();
}

// Shared by both screens. The background sits at -10 to stay behind the window at 0 and whatever
// the layers add above it.
void addWindow(engine::Node* layer) {
    if (BackGroundLayer* background = BackGroundLayer::create()) layer->addChild(background, -10);
    if (engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png")) {
        window->setPosition(misc::getScreenXY(480, 340));
        layer->addChild(window, 0);
    }
}

// Both callers pass the same layer as parent and target, so the button goes away together with the
// object its handler runs on.
void addInquiryButton(engine::Node* layer, engine::Ref* target, engine::SEL_CCControlHandler action) {
    if (engine::ControlButton* inquiry = misc::createControlButton("dlc/menu/inquiry.png")) {
        inquiry->setPosition(misc::getScreenXY(550, 600));
        inquiry->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        layer->addChild(inquiry, 5);
    }
}

void addHeader(engine::Node* layer, engine::Ref* target, engine::SEL_CallFunc back) {
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, "ヘルプ", kButtonTypeBack,
                                                              kCurrentSceneNone)) {
        header->setBackButtonCallback(target, back);
        layer->addChild(header, 10);
    }
}

void openInquiry(engine::Node* layer) {
    misc::playSe(kTapSe);
    // Z-order 100 puts the inquiry above the header at 10 and the inquiry button at 5.
    if (InquiryLayer* inquiry = InquiryLayer::create()) layer->addChild(inquiry, 100);
}

}  // namespace

// ---------------------------------------------------------------- catalogue

HelpCatalogScene* HelpCatalogScene::create() {
    return misc::holdLayer(new HelpCatalogScene(), kLayerTag, &HelpCatalogLayer::create);
}

// Category and article rows share this one size, although their pictures differ.
HelpCatalogLayer::HelpCatalogLayer()
    : TableViewController(engine::Size(misc::getScreenRate(670), misc::getScreenRate(80))) {}

HelpCatalogLayer* HelpCatalogLayer::create() {
    auto* layer = new HelpCatalogLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool HelpCatalogLayer::init() {
    if (!engine::Layer::init()) return false;
    addWindow(this);
    SQLiteManager* db = SQLiteManager::sharedInstance();
    // A failed query yields no rows, and the screen still opens with an empty list.
    if (engine::Array* categories = db->selectRows("select * from helpcategories")) {
        for (unsigned i = 0; i < categories->count(); ++i) {
            engine::Ref* category = categories->objectAtIndex(i);
            int id = std::atoi(textOf(category, "id").c_str());
            // Names and ids are pushed in pairs, so one index serves both lists. Category 1 with
            // articles A and B, followed by category 2 with article C, gives the rows 1, A, B, 2,
            // C.
            m_names.push_back(textOf(category, "name"));
            m_ids.push_back(id);
            if (engine::Array* helps = db->selectRows("select * from helps where helpcategory_id = ?", {SqlArg(id)})) {
                for (unsigned k = 0; k < helps->count(); ++k) {
                    m_names.push_back(textOf(helps->objectAtIndex(k), "name"));
                    m_ids.push_back(std::atoi(textOf(helps->objectAtIndex(k), "id").c_str()));
                }
                // The array is released only after its names and ids have been copied into the
                // members.
                helps->release();
            }
        }
        categories->release();
    }
    TablePlace place;
    place.viewSize = engine::Size(misc::getScreenXIgnoredBorder(820), misc::getScreenYIgnoredBorder(390));
    place.position = misc::getScreenXY(100, 145);
    place.z = 1;
    place.scrollBarZ = 5;
    // The lists have to be filled before this, since the table takes its row count and cells from
    // them.
    m_table = attachTable(this, place);
    if (!m_table) return false;
    addInquiryButton(this, this, engine::cccontrol_selector(&HelpCatalogLayer::onPushedInquiry));
    addHeader(this, this, engine::callfunc_selector(&HelpCatalogLayer::onPushedHeaderBack));
    setTouchPriority(1);
    // The layer covers the whole screen, so it must let touches through to the table and buttons.
    setSwallowsTouches(false);
    return true;
}

void HelpCatalogLayer::onExit() {
    detachTable(m_table);
    engine::Layer::onExit();
}

unsigned HelpCatalogLayer::numberOfCellsInTableView(engine::TableView*) { return static_cast<unsigned>(m_ids.size()); }

// Builds a new cell at each request. An index past the end returns a blank cell of the right size,
// so the lists are not read out of range.
engine::TableViewCell* HelpCatalogLayer::tableCellAtIndex(engine::TableView*, unsigned idx) {
    engine::TableViewCell* cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    if (idx >= m_ids.size()) return cell;
    bool article = m_ids[idx] > kArticleIds;
    // The tag carries the row's id to tableCellTouched(), which gets only the cell.
    cell->setTag(m_ids[idx]);
    engine::Sprite* plate = engine::Sprite::create(article ? "dlc/help/cell_small.png" : "dlc/help/cell_big.png");
    // The name label hangs on the plate, so an empty sprite takes over when the picture is
    // missing.
    if (!plate) plate = engine::Sprite::create();
    // Anchored at its bottom centre, the plate stands on the lower edge of the cell.
    plate->setAnchorPoint(engine::Vec2(0.5f, 0));
    plate->setPosition(misc::getScreenXIgnoredBorder(380), 0);
    cell->addChild(plate, 0, kRowTag);
    if (engine::LabelTTF* name =
            engine::LabelTTF::create(m_names[idx], Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24))) {
        name->setColor(article ? engine::Color3B(255, 255, 255) : engine::Color3B(0, 0, 0));
        name->setPosition(plate->getContentSize().width * 0.5f, plate->getContentSize().height * 0.5f);
        plate->addChild(name, 1);
    }
    return cell;
}

void HelpCatalogLayer::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    misc::playSe(kTapSe);
    // A category row plays the sound but opens nothing; it serves as a heading.
    if (cell->getTag() >= kArticleIds) SceneRoad::replaceScene(HelpDetailScene::create(cell->getTag()));
}

void HelpCatalogLayer::scrollViewDidScroll(engine::ScrollView* view) { TableViewController::scrollViewDidScroll(view); }

void HelpCatalogLayer::onPushedInquiry(engine::Ref*, engine::ControlEvent) { openInquiry(this); }

void HelpCatalogLayer::onPushedHeaderBack() {
    misc::playSe(kBackSe);
    SceneRoad::replaceScene(OthersScene::create());
}

// ---------------------------------------------------------------- article

HelpDetailScene* HelpDetailScene::create(int helpId) {
    // holdLayer() takes a creator without arguments, so the lambda carries the article id.
    return misc::holdLayer(new HelpDetailScene(), kLayerTag, [helpId] { return HelpDetailLayer::create(helpId); });
}

HelpDetailLayer* HelpDetailLayer::create(int helpId) {
    auto* layer = new HelpDetailLayer();
    if (!layer->init(helpId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool HelpDetailLayer::init(int helpId) {
    if (!engine::Layer::init()) return false;
    addWindow(this);
    // An unknown id leaves name and text empty, and the screen opens without an article.
    if (engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow("select * from helps where id = ?",
                                                                                    {SqlArg(helpId)})) {
        m_name = row->valueForKey("name")->getString();
        m_text = row->valueForKey("summary")->getString();
    }
    if (engine::Sprite* plate = engine::Sprite::create("dlc/help/cell_big.png")) {
        plate->setPosition(misc::getScreenXY(480, 500));
        addChild(plate, 1);
    }
    if (engine::LabelTTF* title = engine::LabelTTF::create(m_name, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(32))) {
        title->setColor(engine::Color3B(0, 0, 0));
        title->setPosition(misc::getScreenXY(480, 500));
        addChild(title, 2);
    }
    engine::LabelTTF* text = engine::LabelTTF::create(m_text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24));
    engine::Size box(misc::getScreenWD(0.8f), misc::getScreenHT(0.48f));
    if (text) {
        text->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        text->setColor(engine::Color3B(255, 255, 255));
        text->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        // The fixed width of 30 * 24 = 720 units, scaled to the screen, wraps the text, while
        // height 0 lets it grow as long as the article needs.
        text->setDimensions(engine::Size(misc::getScreenRate(30 * 24), 0));
        // Only the width changes, to 32 * 24 = 768 units. The height is read after setDimensions()
        // because it must be that of the wrapped text; it later sets how far the view scrolls.
        text->setContentSize(engine::Size(misc::getScreenRate(32 * 24), text->getContentSize().height));
        text->setAnchorPoint(engine::Vec2(0.5f, 1));
    }
    engine::Node* content = engine::Node::create();
    float h = text ? text->getContentSize().height : 0;
    content->setContentSize(engine::Size(box.width, h));
    if (text) {
        // The label's anchor is its top centre, so y = h lines its first row up with the top of
        // the content and lets the text run down to 0.
        text->setPosition(box.width * 0.5f, h);
        content->addChild(text);
    }
    m_scrollView = engine::ScrollView::create(box, content);
    if (m_scrollView) {
        m_scrollView->setContentSize(content->getContentSize());
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        // Coordinates grow upwards, so the lowest offset is the one that shows the start of the
        // article instead of its end.
        m_scrollView->setContentOffset(m_scrollView->minContainerOffset(), false);
        // Subtracting half the box turns a centre into a lower left corner. The view is 80 % wide
        // and 48 % high, so it spans 13 % to 93 % of the width and 23 % to 71 % of the height.
        m_scrollView->setPosition(engine::Vec2(misc::getScreenWD(0.53f) - box.width / 2, misc::getScreenHT(0.47f) - box.height / 2));
        m_scrollView->setDelegate(this);
        addChild(m_scrollView, 2);
        // The bar is created after the delegate is set, so scrollViewDidScroll() checks for null
        // in case a scroll is reported earlier or the bar could not be made.
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) m_scrollBar->setZOrder(5);
    }
    addInquiryButton(this, this, engine::cccontrol_selector(&HelpDetailLayer::onPushedInquiry));
    addHeader(this, this, engine::callfunc_selector(&HelpDetailLayer::onPushedHeaderBack));
    setTouchPriority(-129);
    setSwallowsTouches(false);
    return true;
}

void HelpDetailLayer::onExit() {
    // The scroll view refers back to this layer as its delegate; clearing that stops scroll
    // reports to a layer that is leaving.
    if (m_scrollView) m_scrollView->setDelegate(nullptr);
    engine::Layer::onExit();
}

void HelpDetailLayer::scrollViewDidScroll(engine::ScrollView*) {
    if (m_scrollBar) m_scrollBar->Refresh();
}

void HelpDetailLayer::onPushedInquiry(engine::Ref*, engine::ControlEvent) { openInquiry(this); }

void HelpDetailLayer::onPushedHeaderBack() {
    misc::playSe(kBackSe);
    // Touches are switched off first so that the leaving layer takes no more of them during the
    // scene change.
    setTouchEnabled(false);
    // The catalogue is built anew and reads the database again, so its former scroll position is
    // not kept.
    SceneRoad::replaceScene(HelpCatalogScene::create());
}
