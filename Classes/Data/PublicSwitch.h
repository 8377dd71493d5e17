// One feature switch of the server ("publicswitches" row).
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

class PublicSwitch : public engine::Ref {
public:
    enum Type { kTypeUnknown = 0, kTypeLimited = 1, kTypePublic = 2 };

    // "id", "publiccategory_id", "publictype" ("limited" and "private" 1,
    // "public" 2, else 0), "ios", "android"; autoreleased.
    static PublicSwitch* createWithJson(const picojson::value& row);
    PublicSwitch() = default;

    virtual std::string getId() const { return m_id; }
    virtual int getCategoryId() const { return m_categoryId; }
    virtual int getType() const { return m_type; }
    virtual std::string getVersion_iOS() const { return m_versionIos; }
    virtual std::string getVersion_Android() const { return m_versionAndroid; }

protected:
    std::string m_id;
    int m_categoryId = 0;
    int m_type = kTypeUnknown;
    std::string m_versionIos;
    std::string m_versionAndroid;
};
