/*
 * Builds one present from an answer row by reading each member under its JSON key; the result is
 * autoreleased, so a caller that keeps it must retain it.
 */
#include "Data/Present.h"

#include "Data/JsonRead.h"

Present* Present::createWithJson(const picojson::value& row) {
    Present* present = new Present();
    present->m_id = JsonRead::textOf(row, "id");
    present->m_thingType = JsonRead::textOf(row, "thing_type");
    present->m_thingId = JsonRead::intOf(row, "thing_id");
    present->m_quantity = JsonRead::intOf(row, "quantity");
    present->m_summary = JsonRead::textOf(row, "summary");
    present->m_createdAt = static_cast<long>(JsonRead::int64Of(row, "created_at"));
    present->autorelease();
    return present;
}
