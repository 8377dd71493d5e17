// The facilities of the player's personal base by factory id.
#pragma once

#include <picojson.h>

#include "Data/Factory.h"
#include "engine/base/Values.h"

class PlayerFactory : public engine::Ref {
public:
    static PlayerFactory* sharedInstance();
    ~PlayerFactory() override;

    // Empties the facilities, then stores one per row of the "playerfactory"
    // array under its "factory_id".
    void initWithJson(const picojson::value& rows);
    // The stored facility; when there is none, a new one with the defaults
    // (level 1) is stored under that id and returned.
    Factory* getFactoryWithId(int factoryId);
    // Integer factory id -> Factory.
    engine::Dictionary* getFactories() const { return m_factories; }

private:
    PlayerFactory();
    engine::Dictionary* m_factories = nullptr;
};
