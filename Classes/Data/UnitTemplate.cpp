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

UnitTemplate::UnitTemplate() { m_cardAttackElements = new engine::Array(); }

UnitTemplate::~UnitTemplate() {
    if (m_cardAttackElements) m_cardAttackElements->release();
}

bool UnitTemplate::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_baseCardID = MasterRow::readInt(row, "base_card_id");
    m_name = MasterRow::readText(row, "name");
    m_rarity = MasterRow::readInt(row, "cardrarity_id");
    m_raceType = MasterRow::readInt(row, "cardrace_id");
    m_elements = MasterRow::readInt(row, "element_id");
    m_baseHp = MasterRow::readInt(row, "life_point");
    int cardId = MasterRow::readInt(row, "id");
    UnitSkillDataManager* links = UnitSkillDataManager::sharedInstance();
    m_commandSkillId = links->getCommandSkill(cardId);
    m_teamSkillId = links->getTeamSkill(cardId);
    m_vqBonus = MasterRow::readInt(row, "sp_bonus");
    auto* elements = engine::as<engine::Array>(row->objectForKey("cardattackelements"));
    if (elements) {
        setCardAttackElements(elements);
    } else {
        setCardAttackElements(engine::Array::create());
    }
    return true;
}

void UnitTemplate::setCardAttackElements(engine::Array* rows) {
    if (rows) rows->retain();
    if (m_cardAttackElements) m_cardAttackElements->release();
    m_cardAttackElements = rows;
}
