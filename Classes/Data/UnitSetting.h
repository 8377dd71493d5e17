// One row of the master table "cardsettings": per-card settings of the battle presentation.
#pragma once

#include <string>

#include "engine/base/Values.h"

class UnitSetting : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitSetting* createWithDictionary(const engine::Dictionary* row);
    UnitSetting();
    ~UnitSetting() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual bool getReverseFlag() const { return m_reverseFlag; }
    virtual int getattackType() const { return m_attackType; }
    virtual int getCardId() const { return m_cardId; }
    virtual bool getSandFlag() const { return m_sandFlag; }

protected:
    bool m_reverseFlag = false;
    int m_attackType = 0;
    int m_cardId = 0;
    bool m_sandFlag = false;
};
