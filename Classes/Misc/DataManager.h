// The row store of one list: an id per row in display order and optional
// texts. Every table-view controller owns its own store, so lists alive at
// the same time never share or free each other's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Values.h"

class DataManager {
public:
    DataManager() = default;
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    void AddData(int32_t id);
    // Retained by the store; null is ignored.
    void AddText(engine::String* text);
    // Number of ids.
    int getSize() const { return static_cast<int>(m_ids.size()); }
    int getTextCount() const { return static_cast<int>(m_texts.size()); }
    // The id at `index`, or 0 out of range.
    int32_t getData(int index) const;
    // The text at `index`, or null out of range.
    engine::String* getText(int index) const;
    // Empties both lists, releasing each text once.
    void removeAllData();

    const std::vector<int32_t>& ids() const { return m_ids; }

private:
    std::vector<int32_t> m_ids;
    std::vector<engine::String*> m_texts;  // retained
};
