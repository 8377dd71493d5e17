// One facility of the player's personal base ("playerfactory" row).
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

class Factory : public engine::Ref {
public:
    // A facility with the defaults (level 1, factory id 0); autoreleased.
    static Factory* create();
    // "id", "factory_id" and "level" read from the row; autoreleased.
    static Factory* createWithJson(const picojson::value& row);
    Factory() = default;

    virtual std::string getId() const { return m_id; }
    virtual void setId(std::string id) { m_id = std::move(id); }
    virtual long getCreatedAt() const { return m_createdAt; }
    virtual void setCreatedAt(long time) { m_createdAt = time; }
    virtual std::string getPlayerId() const { return m_playerId; }
    virtual void setPlayerId(std::string id) { m_playerId = std::move(id); }
    virtual int getFactoryId() const { return m_factoryId; }
    virtual void setFactoryId(int id) { m_factoryId = id; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }
    virtual int getExp() const { return m_exp; }
    virtual void setExp(int exp) { m_exp = exp; }

protected:
    std::string m_id;
    long m_createdAt = 0;
    std::string m_playerId;
    int m_factoryId = 0;
    int m_level = 1;
    int m_exp = 0;
};
