/*
 * Builds a static screen with a header, a sample title and description, three icons and a mission
 * list at the right. The scene holds one layer under a fixed tag, and the layer's init does all
 * the building. A picture or label that cannot be created is skipped and the rest still appears.
 * The list has two parts, a controller the layer owns and a table view among its children, and the
 * controller has to outlive the table's use of it. The header's back button leaves for the area
 * selection.
 */
#include "Mission/ChainMissionSelectionScene.h"

#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Mission/MissionTVC.h"
#include "Platform/Constants.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/TableView.h"

namespace {
constexpr const char* kSampleTitle = "チェインミッション";
// The two line breaks make three paragraphs. The first, 42 characters at size 24, is about 1000
// design points wide and relies on wrapping in the 400-point label box.
constexpr const char* kSampleDescription =
    "アイテムの説明アイテムの説明アイテムの説明アイテムの説明アイテムの説明アイテムの説明\nアイテムの説明2\nアイテムの説明3";
}  // namespace

ChainMissionSelectionScene* ChainMissionSelectionScene::create() {
    return misc::holdLayer(new ChainMissionSelectionScene(), kLayerTag, &ChainMissionSelectionLayer::create);
}

ChainMissionSelectionLayer* ChainMissionSelectionScene::getLayer() const {
    // Answers null when no child has the tag or when that child is of another type.
    return dynamic_cast<ChainMissionSelectionLayer*>(getChildByTag(kLayerTag));
}

ChainMissionSelectionLayer* ChainMissionSelectionLayer::create() {
    auto* layer = new ChainMissionSelectionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Members are destroyed before the base class lets go of its children, so without this body the
// controller would be gone while the table view still existed. It also covers a layer that was
// created but never entered, for which onExit does not run.
ChainMissionSelectionLayer::~ChainMissionSelectionLayer() {
    removeAllChildren();
    m_controller.reset();
}

bool ChainMissionSelectionLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Vec2 panel = misc::getScreenXyIgnoredBorder(940, 460);
    if (engine::LayerColor* grey = engine::LayerColor::create(engine::Color4B(64, 64, 64, 255), panel.x, panel.y)) {
        grey->setPosition(misc::getScreenXY(10, 100));
        addChild(grey, 0);
    }
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeCoinGold, "チェインミッション選択",
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&ChainMissionSelectionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    if (engine::Sprite* titleBack = engine::Sprite::create("dlc/mission/chain/title_bg.png")) {
        titleBack->setAnchorPoint(engine::Vec2(0, 0));
        titleBack->setPosition(misc::getScreenXY(40, 470));
        addChild(titleBack, 1);
    }
    if (engine::LabelTTF* title =
            engine::LabelTTF::create(kSampleTitle, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(32))) {
        title->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        title->setPosition(misc::getScreenXY(250, 505));
        addChild(title, 2);
    }
    if (engine::Sprite* descriptionBack = engine::Sprite::create("dlc/mission/chain/description_bg.png")) {
        descriptionBack->setAnchorPoint(engine::Vec2(0, 0));
        descriptionBack->setPosition(misc::getScreenXY(40, 130));
        addChild(descriptionBack, 1);
    }
    if (engine::LabelTTF* description = engine::LabelTTF::create(
            kSampleDescription, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24),
            engine::Size(misc::getScreenXIgnoredBorder(400), misc::getScreenYIgnoredBorder(120)),
            engine::TextHAlignment::LEFT)) {
        description->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        // Anchored at its top left, the text grows downward from y 260. The 120-point box ends at
        // 140, inside the plate that starts at 130.
        description->setAnchorPoint(engine::Vec2(0, 1));
        description->setPosition(misc::getScreenXY(55, 260));
        addChild(description, 2);
    }
    for (float x : {90.0f, 200.0f, 310.0f}) {
        if (engine::Sprite* icon = engine::Sprite::create("dlc/mission/chain/item_icon.png")) {
            icon->setPosition(misc::getScreenXY(x, 320));
            addChild(icon, 2);
        }
    }

    // A view of 400 over cells of 85 shows four full rows and part of a fifth, so the cut row
    // hints at scrolling.
    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(440, 85);
    engine::Vec2 view = misc::getScreenXyIgnoredBorder(440, 400);
    m_controller = std::make_unique<MissionTVC>(engine::Size(cell.x, cell.y), 1, 1, 1);
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.position = misc::getScreenXY(480, 130);
    place.z = 3;
    m_tableView = m_controller->attachTable(this, place);
    return true;
}

// The table is detached while its controller still exists, and only then is the controller freed.
// The list is built in init, so entering the same layer again does not bring it back.
void ChainMissionSelectionLayer::onExit() {
    engine::Layer::onExit();
    TableViewController::detachTable(m_tableView);
    m_controller.reset();
}

void ChainMissionSelectionLayer::onPushedHeaderBack() {
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}
