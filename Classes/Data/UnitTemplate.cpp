/*
 * Fills a unit record from a card row, resolves its two skills through UnitSkillDataManager and
 * holds its attack-element rows. Those rows arrive either as a ready array or as a range in a
 * shared text table, which getCardAttackElements turns into dictionaries on first use. The flag
 * m_cardAttackElementsMade tells which state applies. Skill ids are looked up once during
 * initialisation, so the links and skills must be loaded before.
 */
#include "Data/UnitTemplate.h"

#include "Data/MasterRow.h"
#include "Data/UnitSkillDataManager.h"

UnitTemplate* UnitTemplate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitTemplate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitTemplate::UnitTemplate() = default;

UnitTemplate::~UnitTemplate() {
    if (m_cardAttackElements) m_cardAttackElements->release();
}

bool UnitTemplate::initWithDictionary(const engine::Dictionary* row) {
    // An empty row still counts as success, so createWithDictionary returns a record of defaults
    // here, not null.
    if (MasterRow::isEmpty(row)) return true;
    auto* elements = engine::as<engine::Array>(row->objectForKey("cardattackelements"));
    return initWithRow(row, elements ? elements : engine::Array::create());
}

bool UnitTemplate::initWithRow(const MasterRow::Row& row, engine::Array* attackElements) {
    if (MasterRow::isEmpty(row)) return true;
    m_baseCardID = MasterRow::readInt(row, "base_card_id");
    m_name = MasterRow::readText(row, "name");
    m_rarity = MasterRow::readInt(row, "cardrarity_id");
    m_raceType = MasterRow::readInt(row, "cardrace_id");
    m_elements = MasterRow::readInt(row, "element_id");
    m_baseHp = MasterRow::readInt(row, "life_point");
    // The card's own id serves only the skill lookups and is not stored; m_baseCardID comes from a
    // different column.
    int cardId = MasterRow::readInt(row, "id");
    UnitSkillDataManager* links = UnitSkillDataManager::sharedInstance();
    m_commandSkillId = links->getCommandSkill(cardId);
    m_teamSkillId = links->getTeamSkill(cardId);
    m_vqBonus = MasterRow::readInt(row, "sp_bonus");
    // Null keeps the current state, which lets the bulk load hand over a row range afterwards.
    if (attackElements) setCardAttackElements(attackElements);
    return true;
}

engine::Array* UnitTemplate::getCardAttackElements() const {
    if (!m_cardAttackElementsMade) {
        // The method is const, but its first call fills the mutable members; later calls return
        // the same array.
        m_cardAttackElementsMade = true;
        m_cardAttackElements = m_elementTable ? m_elementTable->dictionaries(m_elementBegin, m_elementEnd)
                                              : engine::Array::create();
        m_cardAttackElements->retain();
        // Drops this card's share of the table; the table is freed once no other card or holder
        // refers to it.
        m_elementTable.reset();
    }
    return m_cardAttackElements;
}

void UnitTemplate::setCardAttackElementRows(std::shared_ptr<const MasterRow::TextTable> table, std::size_t begin,
                                            std::size_t end) {
    // An array made earlier belongs to the old rows, so it is released and the flag cleared to
    // make the getter build from the new range. The end is exclusive: begin 2 and end 5 cover rows
    // 2, 3 and 4.
    if (m_cardAttackElements) m_cardAttackElements->release();
    m_cardAttackElements = nullptr;
    m_cardAttackElementsMade = false;
    m_elementTable = std::move(table);
    m_elementBegin = begin;
    m_elementEnd = end;
}

void UnitTemplate::setCardAttackElements(engine::Array* rows) {
    // Marks the array as final, so the getter will not overwrite it from a table range.
    m_cardAttackElementsMade = true;
    m_elementTable.reset();
    if (rows) rows->retain();
    if (m_cardAttackElements) m_cardAttackElements->release();
    m_cardAttackElements = rows;
}
