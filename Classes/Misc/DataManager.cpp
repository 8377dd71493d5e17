/*
 * Keeps row ids and retained texts in two independent lists, each checked against its own length,
 * and gives the texts back when emptied or destroyed.
 */
#include "Misc/DataManager.h"

DataManager::~DataManager() { removeAllData(); }

void DataManager::AddData(int32_t id) { m_ids.push_back(id); }

void DataManager::AddText(engine::String* text) {
    if (!text) return;
    text->retain();
    m_texts.push_back(text);
}

int32_t DataManager::getData(int index) const {
    if (index < 0 || index >= static_cast<int>(m_ids.size())) return 0;
    return m_ids[static_cast<std::size_t>(index)];
}

engine::String* DataManager::getText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_texts.size())) return nullptr;
    return m_texts[static_cast<std::size_t>(index)];
}

void DataManager::removeAllData() {
    // Swapped out first, so m_texts is already empty if a release leads back into this store.
    std::vector<engine::String*> texts;
    texts.swap(m_texts);
    for (engine::String* text : texts) text->release();
    m_ids.clear();
}
