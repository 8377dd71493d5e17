// Rescue: rescuers offered by the quest entry's answer are called one at a
// time for a rising energy cost, and at the start of every wave one of the
// player's own units may join by chance for free. Rescuers fight like party
// units for a limited stay.
#include <algorithm>

#include "Battle/BattleModel.h"

namespace battle {

namespace {
constexpr int kMaxRescues = 20;
// The first tutorial quest: no own unit joins there.
bool isFirstTutorialQuest(const BattleStage& s) {
    return s.questCategoryId == 1 && s.categoryId == 2 && s.areaNo == 1 && s.stageNo == 1 && s.questNo == 1 &&
           s.questGradeId == 1;
}
}  // namespace

int BattleModel::rescueCost(int count) { return 150 * std::clamp(count, 0, kMaxRescues - 1); }

void BattleModel::loadRescueData() {
    m_rescueCandidates.clear();
    const auto& candidates = m_stage.field.rescueCandidates;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const RescueCandidateRecord& record = candidates[k];
        auto card = m_stage.cards.find(record.cardId);
        if (card == m_stage.cards.end()) continue;
        UnitRef ref = UnitRef::adopt(new BattleUnit());
        BattleUnit* unit = ref.get();
        unit->setRescueParameter(card->second, 5 + static_cast<int>(k), record.level, record.playerId, false,
                                 record.isFriend);
        unit->m_name = record.name;
        unit->loadAnimation(motionSource());
        m_rescueCandidates.push_back(ref);
    }
}

bool BattleModel::isRescueEnabled() const {
    // The tutorial loads no candidates and keeps the button enabled.
    return m_config.tutorial || m_rescueCandidates.size() >= static_cast<std::size_t>(kMaxRescues);
}

BattleUnit* BattleModel::getRescue(int index) {
    if (index < 0 || index >= static_cast<int>(m_rescueCandidates.size())) return nullptr;
    BattleUnit* unit = m_rescueCandidates[static_cast<std::size_t>(index)].get();
    m_calledRescuers.push_back(UnitRef(unit));
    return unit;
}

bool BattleModel::onRescue() {
    if (m_isStopped || m_isOver || m_rescueCount > kMaxRescues - 1) return false;
    int cost = rescueCost(m_rescueCount);
    if (m_vq < cost) return false;
    if (m_rescueCount >= static_cast<int>(m_rescueCandidates.size())) return false;  // no such candidate
    BattleUnit* unit = m_rescueCandidates[static_cast<std::size_t>(m_rescueCount)].get();
    // The call is paid and the candidate taken only when the sortie goes
    // through: the rescuer's own cost is tested against what is left.
    int before = m_vq;
    m_vq -= cost;
    unit->m_isRescue = true;
    if (!sorTieChara(unit)) {
        m_vq = before;
        return false;
    }
    getRescue(m_rescueCount);
    if (cost != 0) emit(BattleEventType::EnergyChanged, nullptr, m_vq, -cost);
    ++m_rescueCount;
    BattleEvent e;
    e.type = BattleEventType::RescueCalled;
    e.unitId = unit->m_enemyUniqueId;
    e.value = m_rescueCount;
    e.value2 = cost;
    m_events.push_back(e);
    return true;
}

int BattleModel::ownRescueRarity(int ownedCount, long roll) {
    float a = static_cast<float>(ownedCount) / 90.0f;
    float r = static_cast<float>(roll);
    return r < a ? 5 : r < 3 * a ? 4 : r < 8 * a ? 3 : r < 100 * a ? 2 : r < 600 * a ? 1 : 0;
}

bool BattleModel::forcedSortie(BattleUnit* unit) {
    bool was = m_forceSortie;
    m_forceSortie = true;
    bool ok = sorTieChara(unit);
    m_forceSortie = was;
    return ok;
}

void BattleModel::rescueMyUnit() {
    if (m_isOver || isFirstTutorialQuest(m_stage)) return;
    int rarity = ownRescueRarity(m_stage.field.ownUnitCount, fieldRoll() % 10000);
    if (rarity == 0) return;
    std::vector<const OwnUnitRecord*> owned;
    for (const OwnUnitRecord& record : m_stage.field.ownUnits)
        if (record.rarity == rarity) owned.push_back(&record);
    if (owned.empty()) return;
    const OwnUnitRecord* pick = owned[static_cast<std::size_t>(fieldRoll() % static_cast<long>(owned.size()))];
    auto card = m_stage.cards.find(pick->cardId);
    if (card == m_stage.cards.end()) return;
    UnitRef ref = UnitRef::adopt(new BattleUnit());
    BattleUnit* unit = ref.get();
    unit->setRescueParameter(card->second, 1, pick->level, "0", true, false);
    unit->loadAnimation(motionSource());
    unit->m_isRescue = true;
    // Free, and not held back by the raid's intro.
    if (!forcedSortie(unit)) return;
    m_ownRescuers.push_back(ref);
    emit(BattleEventType::OwnRescue, unit);
}

std::vector<std::string> BattleModel::setFriendIds() const {
    std::vector<std::string> ids;
    for (const UnitRef& unit : m_calledRescuers) ids.push_back(unit->m_friendId);
    return ids;
}

}  // namespace battle
