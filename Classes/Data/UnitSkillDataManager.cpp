/*
 * Keeps the card-to-skill link rows in one retained dictionary and answers which linked skill of a
 * given type a card has. Both public questions go through firstSkillOfType, which compares each
 * link's skill type as found in CommandSkillTemplateManager. Without a live IndexScope it scans
 * the dictionary. Inside one it searches a sorted vector, built at the first question and dropped
 * when the last scope ends. Both paths visit a card's links in the same order, so they agree as
 * long as the links do not change during the scope.
 */
#include "Data/UnitSkillDataManager.h"

#include <algorithm>

#include "Data/CommandSkillTemplateManager.h"
#include "Data/SQLiteManager.h"

UnitSkillDataManager* UnitSkillDataManager::sharedInstance() {
    static UnitSkillDataManager* instance = new UnitSkillDataManager();
    return instance;
}

UnitSkillDataManager::UnitSkillDataManager() = default;

UnitSkillDataManager::~UnitSkillDataManager() {
    if (m_dict) m_dict->release();
}

void UnitSkillDataManager::setUnitSkillDataDict(engine::Dictionary* dict) {
    // Retaining before releasing keeps the dictionary alive when the one already held is passed in
    // again.
    if (dict) dict->retain();
    if (m_dict) m_dict->release();
    m_dict = dict;
    // An index built from the previous container no longer applies; the next question inside a
    // scope rebuilds it.
    m_indexBuilt = false;
}

bool UnitSkillDataManager::initWithDB() {
    if (m_dict) {
        // Emptying the existing dictionary keeps its identity, so holders of the pointer from
        // getUnitSkillDataDict see the reloaded rows.
        m_dict->removeAllObjects();
    } else {
        setUnitSkillDataDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cards_cardskills", [this](const MasterRow::Row& row) {
        UnitSkillData* record = MasterRow::create<UnitSkillData>(row);
        if (record) m_dict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    // Rows read before the failure are dropped, so the cache never holds part of the table.
    if (!ok) m_dict->removeAllObjects();
    m_indexBuilt = false;
    return true;
}

UnitSkillData* UnitSkillDataManager::getRecord(int id) const {
    return m_dict ? engine::as<UnitSkillData>(m_dict->objectForKey(static_cast<intptr_t>(id))) : nullptr;
}

// Scopes may nest; the count lives in the shared instance, and only its return to zero discards
// the index.
UnitSkillDataManager::IndexScope::IndexScope() { ++sharedInstance()->m_indexScopes; }

UnitSkillDataManager::IndexScope::~IndexScope() {
    UnitSkillDataManager* links = sharedInstance();
    if (--links->m_indexScopes == 0) {
        links->m_indexBuilt = false;
        links->m_linksByCard.clear();
        // clear() alone keeps the vector's capacity; this asks for the memory back too.
        links->m_linksByCard.shrink_to_fit();
    }
}

void UnitSkillDataManager::rebuildIndex() {
    m_linksByCard.clear();
    // Set before the null check, so a missing container counts as an empty index and is not
    // retried at each question.
    m_indexBuilt = true;
    if (!m_dict) return;
    m_linksByCard.reserve(m_dict->count());
    for (const auto& entry : m_dict->entries()) {
        auto* link = engine::as<UnitSkillData>(entry.object);
        if (link) m_linksByCard.emplace_back(link->getCardId(), link->getCardSkillId());
    }
    // Stable: the links of one card keep their container order.
    std::stable_sort(m_linksByCard.begin(), m_linksByCard.end(),
                     [](const std::pair<unsigned, unsigned>& a, const std::pair<unsigned, unsigned>& b) {
                         return a.first < b.first;
                     });
}

int UnitSkillDataManager::firstSkillOfType(int cardId, const std::string& skillType) {
    CommandSkillTemplateManager* skills = CommandSkillTemplateManager::sharedInstance();
    auto matches = [&](unsigned skillId) {
        CommandSkillTemplate* skill = skills->getCommandSkillTemplate(static_cast<int>(skillId));
        return skill && skill->getSkillType() == skillType;
    };
    // Links store the card id unsigned, so the argument is converted once for both paths.
    unsigned card = static_cast<unsigned>(cardId);
    if (m_indexScopes > 0) {
        if (!m_indexBuilt) rebuildIndex();
        // Finds the card's first link by binary search. With sorted links (3,12), (7,30), (7,31)
        // and card 7 it lands on (7,30), and the loop tries skill 30, then 31, and stops at the
        // end or at another card.
        auto it = std::lower_bound(m_linksByCard.begin(), m_linksByCard.end(), card,
                                   [](const std::pair<unsigned, unsigned>& link, unsigned c) { return link.first < c; });
        for (; it != m_linksByCard.end() && it->first == card; ++it) {
            if (matches(it->second)) return static_cast<int>(it->second);
        }
        // The index holds every link of the container, so a miss here is final and needs no scan.
        return 0;
    }
    if (!m_dict) return 0;
    for (const auto& entry : m_dict->entries()) {
        auto* link = engine::as<UnitSkillData>(entry.object);
        if (link && link->getCardId() == card && matches(link->getCardSkillId())) {
            return static_cast<int>(link->getCardSkillId());
        }
    }
    return 0;
}

int UnitSkillDataManager::getCommandSkill(int cardId) { return firstSkillOfType(cardId, "normal"); }

int UnitSkillDataManager::getTeamSkill(int cardId) { return firstSkillOfType(cardId, "team"); }
