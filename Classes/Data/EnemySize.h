// One row of the master table "enemysizes": an enemy size class.
#pragma once

#include <string>

#include "engine/base/Values.h"

class EnemySize : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static EnemySize* createWithDictionary(const engine::Dictionary* row);
    EnemySize();
    ~EnemySize() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual const std::string& getName() const { return m_name; }
    virtual float getScale() const { return m_scale; }
    virtual float getStrongRate() const { return m_strongRate; }

protected:
    std::string m_name;
    float m_scale = 0.0f;
    float m_strongRate = 0.0f;
};
