// One gift waiting in the player's present box.
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

// A plain value holder: the text getters return copies, so a text stays valid after the present
// itself is released.
class Present : public engine::Ref {
public:
    // "id", "thing_type", "summary" as texts; "thing_id", "quantity",
    // "created_at" as truncated numbers; autoreleased.
    static Present* createWithJson(const picojson::value& row);
    // Leaves the texts empty and the numbers 0 until createWithJson or the setters fill them.
    Present() = default;

    virtual std::string getId() const { return m_id; }
    // PresentManager files a present under the id it had when added. Changing the id here does not
    // move the stored entry, which is still found and removed under the old id.
    virtual void setId(std::string id) { m_id = std::move(id); }
    virtual std::string getThingType() const { return m_thingType; }
    virtual void setThingType(std::string type) { m_thingType = std::move(type); }
    virtual int getThingId() const { return m_thingId; }
    virtual void setThingId(int id) { m_thingId = id; }
    virtual int getQuantity() const { return m_quantity; }
    virtual void setQuantity(int quantity) { m_quantity = quantity; }
    virtual std::string getSummary() const { return m_summary; }
    virtual void setSummary(std::string summary) { m_summary = std::move(summary); }
    virtual long getCreatedAt() const { return m_createdAt; }
    virtual void setCreatedAt(long time) { m_createdAt = time; }

protected:
    std::string m_id;
    std::string m_thingType;
    int m_thingId = 0;
    int m_quantity = 0;
    std::string m_summary;
    long m_createdAt = 0;
};
