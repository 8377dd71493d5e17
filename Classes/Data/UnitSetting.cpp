/*
 * Builds a reference-counted settings record from one dictionary row, keeping the member defaults
 * when the row is empty.
 */
#include "Data/UnitSetting.h"

#include "Data/MasterRow.h"

UnitSetting* UnitSetting::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitSetting();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitSetting::UnitSetting() = default;
UnitSetting::~UnitSetting() = default;

bool UnitSetting::initWithDictionary(const engine::Dictionary* row) {
    // Succeeding here lets UnitSettingsManager cache a default record for a card without a row,
    // instead of querying again at each request.
    if (MasterRow::isEmpty(row)) return true;
    m_reverseFlag = MasterRow::readFlag(row, "reverse_flag");
    m_attackType = MasterRow::readInt(row, "motiontype");
    m_cardId = MasterRow::readInt(row, "card_id");
    m_sandFlag = MasterRow::readFlag(row, "sand_flag");
    return true;
}
