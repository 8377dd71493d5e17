/*
 * Builds the sort popup's buttons from one title table and turns a click into a sort. The button's
 * tag, less the tag base, is both the title's index and the order number handed to the player's
 * sort. The parent named by the opener is refreshed after that sort, and the popup leaves last.
 */
#include "Unit/UnitSortLayer.h"

#include "Item/ItemRoad.h"

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Misc/misc.h"
#include "Unit/UnitListScene.h"

namespace {
// The position is the order number, so entries must not be moved: 3 is the level, 19 newest first.
const char* const kTitles[UnitSortLayer::kOrderCount] = {
    "パーティー",     "レアリティ高い順", "レアリティ低い順", "レベル",           "ロボット攻撃力",
    "ビークル攻撃力", "ロボット防御力",   "ビークル防御力",   "体力",             "属性",
    "ロボット移動速度", "ビークル移動速度", "ロボット射程距離", "ビークル射程距離", "ロボット耐久力",
    "ビークル耐久力", "所持VY",           "戦闘タイプ",       "ユニットタイプ",   "入手新しい順",
    "入手古い順",
};
}  // namespace

const char* UnitSortLayer::titleOf(int order) {
    return order >= 0 && order < kOrderCount ? kTitles[order] : nullptr;
}

UnitSortLayer* UnitSortLayer::create(int opener) {
    auto* layer = new UnitSortLayer();
    layer->setOpener(opener);
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void UnitSortLayer::CreateButtonTitle() {
    m_titles.assign(kTitles, kTitles + kOrderCount);
    m_buttonCount = kOrderCount;
}

void UnitSortLayer::onClick(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(kSe);
    Player::sharedInstance()->sortUnit(button->getTag() - kButtonTagBase);
    // The refresh runs code of the parent, so the popup is kept alive until its own removal has
    // finished.
    engine::RetainScope keep(this);
    if (m_opener == kOpenerUnitList) {
        if (auto* list = dynamic_cast<UnitListLayer*>(getParent())) list->refreshCell();
    } else if (m_opener == kOpenerItemUnitList) {
        ItemRoad::refreshItemUnitList(getParent());
    } else if (auto* other = dynamic_cast<SortedInterface*>(getParent())) {
        // The equip-target picker rebuilds its rows from the sorted list.
        other->sortingItems(button->getTag() - kButtonTagBase);
    }
    removeFromParentAndCleanup(true);
}
