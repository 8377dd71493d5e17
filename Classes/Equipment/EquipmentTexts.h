// Fixed texts of the weapon and force-chip screens.
#pragma once

namespace JP {

constexpr const char* TXT_WEAPON_LIST_TITLE = "ウェポン一覧";
constexpr const char* TXT_FORCECHIP_LIST_TITLE = "フォースチップ一覧";
// Takes the two counts in order, and the line break puts them under the caption: 1 and 3 print "1
// / 3" on the second line.
constexpr const char* TXT_EQUIP_FREE_SLOTS = "空きスロット\n%d / %d";
constexpr const char* TXT_EQUIP_HOLDING = "%d / %d";
// The %s needs a C string, so a std::string has to be passed through c_str(); the same holds for
// the move question below.
constexpr const char* TXT_EQUIP_UNEQUIP_CHECK = "ユニットから%sを外しますか？";
constexpr const char* TXT_EQUIP_MOVE_CHECK = "他のユニットから\n%sを外して装備しますか？";
constexpr const char* TXT_WEAPON_CANNOT_EQUIP = "このウェポンは装備できません。";
constexpr const char* TXT_FORCECHIP_CANNOT_EQUIP = "このフォースチップは装備できません。";
constexpr const char* TXT_FORCECHIP_REINFORCE_ALLREADY_REINFORCED = "このフォースチップは\nこれ以上チューニングできません。";
// The limit of 10 is written into the text, so it has to change together with
// EquipmentRules::kSaleLimit.
constexpr const char* TXT_SELL_EQUIPMENT_WARNING_COUNT = "一度に売却でき\nるのは10個まで\nです";
constexpr const char* TXT_SELL_EQUIPMENT_WARNING_EQUIP = "装備中のため\n売却できません";
constexpr const char* TXT_EQUIPMENT_SELECTED = "選択中";
constexpr const char* TXT_SELL_WEAPON = "%d個のウェポンを売却して";
constexpr const char* TXT_SELL_FORCECHIP = "%d個のフォースチップを売却して";
constexpr const char* TXT_SELL_FORCECHIP_NOTE = "売却すると、ゴールドを得ることが出来ます。";

// The equip-target picker.
constexpr const char* TXT_PICKER_SLOTS_FULL_MARK = "スロットが\nいっぱいです";
// The marks with line breaks are drawn over a unit's card; the single-line texts further down
// answer a tap on the same card in a dialog.
constexpr const char* TXT_PICKER_SAME_WEAPON_MARK = "同名の武器を\n装備しています";
constexpr const char* TXT_PICKER_SAME_CHIP_MARK = "同名のフォース\nチップを装備し\nています";
constexpr const char* TXT_PICKER_SLOTS_FULL = "スロットがいっぱいです。";
constexpr const char* TXT_PICKER_SAME_KIND = "同じものを既に装備しています。";

// Weapon tuning.
constexpr const char* TXT_WEAPON_REINFORCE_CAPTION = "ウェポンチューニングは装備品を合成して行なうことができます";
// Expects a percentage, not a fraction: 62.5 prints 62.5 and the doubled sign leaves one percent
// mark.
constexpr const char* TXT_WEAPON_REINFORCE_PROBABILITY = "成功率:%.1f%%";
constexpr const char* TXT_WEAPON_REINFORCE_CORRECT = "蓄積補正:+%.1f%%";
// The 10 stands for EquipmentRules::kMaterialLimit and does not follow it by itself.
constexpr const char* TXT_WEAPON_REINFORCE_SELECTED = "%d/10\n選択中";
constexpr const char* TXT_WEAPON_REINFORCE_FAILED = "ウェポンチューニングに失敗しました";
constexpr const char* TXT_WEAPON_REINFORCE_MAX = "ウェポンをこれ以上強化できません";

// Force-chip tuning.
constexpr const char* TXT_FORCECHIP_REINFORCE_CAPTION =
    "フォースチップチューニングはカスタムパーツを消費して行なうことができます";
constexpr const char* TXT_FORCECHIP_RARITY = "レア度:★%d";
constexpr const char* TXT_FORCECHIP_POWER = "強化値:%d";
// Pads to three digits, so 45 shows as 045, while the starting power beside it uses the unpadded
// text above.
constexpr const char* TXT_FORCECHIP_POWER_PREVIEW = "強化値:%03d";
constexpr const char* TXT_FORCECHIP_HELD = "所持数:%d";
// Stands only until the first update(), which writes the unpadded text below in its place.
constexpr const char* TXT_FORCECHIP_COUNT_FIRST = "%2d個";
constexpr const char* TXT_FORCECHIP_COUNT = "%d個";

// Cards and details.
constexpr const char* TXT_EQUIP_LEVEL = "%d/%d";
constexpr const char* TXT_FORCECHIP_CARD_POWER = "強化値 : %d";
constexpr const char* TXT_WEAPON_DETAIL_LEVEL = "Lv　%d/%d";
// Takes a string because EquipmentRules::effectText has already chosen the format and, below 100,
// added the percent sign.
constexpr const char* TXT_WEAPON_DETAIL_EFFECT = "効果値　%s";
constexpr const char* TXT_WEAPON_DETAIL_TRIGGER = "発動率　%d%%";
constexpr const char* TXT_EQUIP_DETAIL_PRICE = "売却　　%d";
constexpr const char* TXT_FORCECHIP_DETAIL_POWER = "強化値　%d/%d";
constexpr const char* TXT_WEAPON_REINFORCE_LEVEL = "Lv.%d";
constexpr const char* TXT_WEAPON_MATERIAL_LEVEL = "LV: %d";

// Sort popups.
constexpr const char* TXT_SORT_TYPE = "種類順";
constexpr const char* TXT_SORT_TYPE_SHORT = "種類";
constexpr const char* TXT_SORT_RARE_HIGH = "レアリティ高い順";
constexpr const char* TXT_SORT_RARE_LOW = "レアリティ低い順";
constexpr const char* TXT_SORT_ELEMENT = "属性順";
constexpr const char* TXT_SORT_POWER = "強化値高い順";
constexpr const char* TXT_SORT_DATE = "入手した順";

}  // namespace JP
