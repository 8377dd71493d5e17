// One row of the master table "enemybossberserks": a boss's berserk mode.
#pragma once

#include <string>

#include "engine/base/Values.h"

class EnemyBossBerserk : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static EnemyBossBerserk* createWithDictionary(const engine::Dictionary* row);
    EnemyBossBerserk();
    ~EnemyBossBerserk() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual const std::string& getSummary() const { return m_summary; }

protected:
    unsigned m_id = 0;
    std::string m_summary;
};
