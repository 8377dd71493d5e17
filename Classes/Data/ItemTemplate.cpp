/*
 * Builds an item record from a row of the item table. A dictionary and a live statement row both
 * end in initWithRow, so the mapping from columns to fields exists once.
 */
#include "Data/ItemTemplate.h"

#include "Data/MasterRow.h"

namespace {

// The match is exact and case-sensitive. An empty or unknown word gives 0, the same value a record
// keeps when its row was empty.
int wordOfItemCategoryType(const std::string& word) {
    if (word == "Itemvigility") return 1;
    if (word == "Itemskillsupport") return 2;
    if (word == "Itemskillspecial") return 3;
    if (word == "Itempart") return 4;
    if (word == "Itemextend") return 5;
    if (word == "Itemevolution") return 6;
    return 0;
}

}  // namespace

ItemTemplate* ItemTemplate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new ItemTemplate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

ItemTemplate::ItemTemplate() = default;
ItemTemplate::~ItemTemplate() = default;

// The pointer converts implicitly to a MasterRow::Row, which has no statement, so the readers take
// their dictionary branch.
bool ItemTemplate::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool ItemTemplate::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_name = MasterRow::readText(row, "name");
    m_summary = MasterRow::readText(row, "summary");
    m_itemCategoryType = wordOfItemCategoryType(MasterRow::readText(row, "itemcategory_type"));
    m_itemCategoryId = MasterRow::readUnsigned(row, "itemcategory_id");
    m_price = MasterRow::readUnsigned(row, "price");
    return true;
}
