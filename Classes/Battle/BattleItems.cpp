// The two battle items (the energy cube and the tornado) and the drop
// economy: the quest's drops are rolled once at set-up, spread evenly over
// the quest's enemies, paid out kill by kill with the drop bonuses of the
// weapons on the field, and collected in the got-items map the end of the
// battle reports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "Battle/BattleModel.h"
#include "engine/base/Log.h"

namespace battle {

namespace {
constexpr int kGoldId = 2;
constexpr int kSkillStoneId = 5;
constexpr float kTornadoLife = 2.5f;
constexpr float kSupportLife = 3.0f;

// Rounds by formatting with that many decimals and reading the text back.
float roundedTo(float value, int decimals) {
    // The widest float has 39 digits before the point, so 64 characters hold the sign, the point
    // and the 3 or 5 decimals asked for here.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return std::strtof(text, nullptr);
}

constexpr int kGoldThingId = 2;  // Currency 2, the gold

// The factors are widened before the multiplication: 50000 times 50000 is 2500000000, already more
// than a 32-bit int can hold.
int64_t product(int a, int b) { return static_cast<int64_t>(a) * static_cast<int64_t>(b); }

// The result lies in 0 to n - 1 for a roll that is not negative. A bound of 0 or less gives 0,
// which also keeps the modulo from dividing by zero.
long rollBelow(long roll, int64_t n) { return n > 0 ? static_cast<long>(roll % n) : 0; }

// What the quest's rows can put into each pool, and at most how much (the
// roll of the battle's set-up gives a quantity below qMin + qMax).
struct PoolLimits {
    std::map<int, int64_t> drop, card, weapon, chip;
};

// This mirrors the row rules of judgeDropItems without rolling: the same coefficient test, the
// same division by 100, the same ceiling and the same choice of pool. A change to one must be made
// to the other, or a restored battle loses or caps drops that were rolled properly.
PoolLimits poolLimits(const std::vector<QuestThingRow>& rows) {
    PoolLimits limits;
    for (const QuestThingRow& row : rows) {
        if (!row.hasCoefficient) continue;
        if (row.thingType == "Card") {
            // A card is rolled as a single copy whatever its quantity columns say, so its limit is
            // 1.
            limits.card[row.thingId] = 1;
            continue;
        }
        // The division drops the remainder, so a coefficient of 150 counts as 1 and one below 100
        // as 0. With quantities 10 and 20 and a factor of 1, the limit is 30, while the roll
        // itself reaches 29 at most.
        int qc = row.quantityCoefficient / 100;
        int64_t most = std::min<int64_t>(product(row.quantityMin, qc) + product(row.quantityMax, qc), 1000000);
        if (most <= 0) continue;
        bool currency = row.thingType == "Currency" && row.thingId >= 1 && row.thingId <= 5;
        bool item = row.thingType == "Item" && row.itemCategory >= 1 && row.itemCategory <= 6;
        std::map<int, int64_t>* pool = currency || item ? &limits.drop
                                       : row.thingType == "Passiveskill" ? &limits.weapon
                                       : row.thingType == "Rune"         ? &limits.chip
                                                                         : nullptr;
        // Two rows may name the same thing, and the larger limit then stands. A row whose type
        // fits no pool leaves the pointer null and adds nothing.
        if (pool) (*pool)[row.thingId] = std::max((*pool)[row.thingId], most);
    }
    return limits;
}

// Keeps of a restored pool only what the quest can drop, each at most what
// its row can give; the rest is dropped with a log line (a save is a file on
// the device and may have been edited).
template <class Quantity>
void keepQuestDrops(std::map<int, Quantity>& pool, const std::map<int, int64_t>& limits, const char* kind) {
    // The iterator moves on in one place per path: erase returns the following entry, so that
    // branch continues without the increment at the bottom.
    for (auto it = pool.begin(); it != pool.end();) {
        auto limit = limits.find(it->first);
        if (limit == limits.end()) {
            engine::log("BattleModel: restored %s %d x%g is not a drop of this quest; dropped", kind, it->first,
                        static_cast<double>(it->second));
            it = pool.erase(it);
            continue;
        }
        if (static_cast<double>(it->second) > static_cast<double>(limit->second)) {
            engine::log("BattleModel: restored %s %d x%g capped at %lld", kind, it->first,
                        static_cast<double>(it->second), static_cast<long long>(limit->second));
            it->second = static_cast<Quantity>(limit->second);
        }
        ++it;
    }
}
}  // namespace

// ---- the energy cube ----

void BattleModel::onClickItem1() {
    if (m_isStopped || m_isOver || !isCubeUsable()) return;
    --m_cubeCount;
    m_cubeUsable = false;  // one cube a battle
    // The energy grows with the continues used: a starting value of 100 gives 150 with no continue
    // and about 370 after two.
    int vy = toInt(static_cast<double>(m_startVq) * (1.1 * static_cast<double>(m_continueCount) + 1.5));
    calcVq(vy);
    emit(BattleEventType::CubeUsed, nullptr, vy);
}

// ---- the tornado ----

void BattleModel::onClickItem2() {
    if (m_isStopped || m_isOver || !isTornadoUsable()) return;
    // The tap only leaves a request. checkUseItem takes the tornado from the count and starts it,
    // so several taps before that call still make one request.
    m_tornadoRequest = true;
}

float BattleModel::TornadoEffect::x() const {
    if (easeIn) {
        // The fourth power makes a slow start and a fast finish: halfway through the time, t is
        // 0.5 and only a sixteenth of the travel is covered.
        float t = std::clamp(age / moveTime, 0.0f, 1.0f);
        return x0 + travel * t * t * t * t;
    }
    // A repeating effect runs its travel again from x0 on each pass. With a move time of 0.8, an
    // age of 2.0 is 0.4 into the third pass, which is half the travel.
    float cycle = std::fmod(std::min(age, moveTime * static_cast<float>(repeats)), moveTime);
    if (age >= moveTime * static_cast<float>(repeats)) cycle = 0.0f;  // jumped back after the last move
    return x0 + travel * cycle / moveTime;
}

bool BattleModel::tornadoFront(float& x) const {
    if (m_tornadoEffects.empty()) return false;
    // Effects are added with the main wind first, and removal keeps their order. Once the wind's
    // 2.5 seconds are over, the first support effect gives the front until it ends too.
    x = m_tornadoEffects.front().x();
    return true;
}

void BattleModel::checkUseItem() {
    float dt = kFrameTime * timeScale();
    // Running effects age before the request is looked at, so a tornado started below keeps age 0
    // for this step, and one that ends here has already cleared m_isTornado.
    tornadoStep(dt);
    if (!m_tornadoRequest) return;
    m_tornadoRequest = false;
    if (m_tornadoCount <= 0) return;
    --m_tornadoCount;
    m_tornadoUsable = false;
    if (m_isTornado) return;  // one is blowing already
    m_isTornado = true;
    m_seSet = 9;
    float baseX = m_playerBase->m_x;
    TornadoEffect wind;
    wind.x0 = baseX + m_geometry.scaled(-240.0f + 160.0f);
    wind.travel = m_geometry.screenXIgnoredBorder(1136.0f);
    wind.moveTime = kTornadoLife;
    wind.life = kTornadoLife;
    wind.easeIn = true;
    m_tornadoEffects.push_back(wind);
    // The two start points lie 1135 design units apart and each travels 1134, so the left one
    // finishes its pass about where the right one begins.
    for (float designX : {450.0f, -685.0f}) {
        TornadoEffect support;
        support.x0 = baseX + m_geometry.screenXIgnoredBorder(designX);
        support.travel = m_geometry.screenXIgnoredBorder(1134.0f);
        support.moveTime = 0.8f;
        // Four passes of 0.8 would take 3.2 seconds, but the life of 3.0 ends the effect during
        // the last one.
        support.repeats = 4;
        support.life = kSupportLife;
        m_tornadoEffects.push_back(support);
    }
    BattleEvent e;
    e.type = BattleEventType::TornadoStart;
    e.x = wind.x0;
    e.y = m_geometry.ht(350.0f / 640.0f);
    m_events.push_back(e);
}

void BattleModel::tornadoStep(float dt) {
    if (m_tornadoEffects.empty()) return;
    for (TornadoEffect& effect : m_tornadoEffects) effect.age += dt;
    m_tornadoEffects.erase(std::remove_if(m_tornadoEffects.begin(), m_tornadoEffects.end(),
                                          [](const TornadoEffect& e) { return e.age >= e.life; }),
                           m_tornadoEffects.end());
    // The wind counts as blowing until the last support effect has gone. The early return above
    // keeps the end event from being sent again on later steps.
    if (m_tornadoEffects.empty()) {
        m_isTornado = false;
        emit(BattleEventType::TornadoEnd);
    }
}

void BattleModel::tornadoPush(BattleUnit* enemy) {
    float front = 0.0f;
    if (!tornadoFront(front)) return;
    // The push stops short of the enemy base. With the front at 1200 and the limit at 900, an
    // enemy at 850 is knocked back and one at 950 is not.
    float limit = m_enemyBase->m_x - m_geometry.screenXIgnoredBorder(120.0f);
    if (std::min(front, limit) > enemy->m_x) modeKnockBack(enemy, 0.0f, 40.0f, true);
    // The hold is set for an enemy the front has not reached as well, as long as an effect is
    // alive.
    enemy->m_holdTimer = 1.0f;
}

// ---- drops ----

void BattleModel::judgeDropItems() {
    m_dropPool.clear();
    m_cardPool.clear();
    m_weaponPool.clear();
    m_chipPool.clear();
    const BattleFieldStage& field = m_stage.field;
    // Restored pools replace the roll only past wave 1. This branch returns before any roll, so
    // the drops already decided are not decided again.
    if (m_wave != 1 && field.poolsRestored) {
        m_dropPool = field.dropPool;
        m_cardPool = field.cardPool;
        m_weaponPool = field.weaponPool;
        m_chipPool = field.chipPool;
        const PoolLimits limits = poolLimits(field.questThings);
        keepQuestDrops(m_dropPool, limits.drop, "drop");
        keepQuestDrops(m_cardPool, limits.card, "card");
        keepQuestDrops(m_weaponPool, limits.weapon, "weapon");
        keepQuestDrops(m_chipPool, limits.chip, "chip");
        // Got items come from the drop pool's shares, and gold also from the
        // fever's boxes.
        std::map<int, int64_t> gotLimits = limits.drop;
        // This entry is set even when no row drops gold, since the check would otherwise erase the
        // gold held. The int maximum means the amount is never capped.
        gotLimits[kGoldThingId] = INT32_MAX;
        m_gotItems = field.gotItems;
        keepQuestDrops(m_gotItems, gotLimits, "got item");
        return;
    }
    for (const QuestThingRow& row : field.questThings) {
        if (!row.hasCoefficient) continue;
        int qc = row.quantityCoefficient / 100;
        int rc = row.dropRateCoefficient / 100;
        if (row.thingType == "Card") {
            if (fieldRoll() % 10000 <= product(row.dropRateMin, rc)) m_cardPool.emplace(row.thingId, 1);
            continue;
        }
        int64_t qMax = product(row.quantityMax, qc), qMin = product(row.quantityMin, qc);
        int64_t rMax = product(row.dropRateMax, rc), rMin = product(row.dropRateMin, rc);
        // A zero in any of the four products rules the row out before either roll is drawn.
        if (qMax == 0 || qMin == 0 || rMax == 0 || rMin == 0) continue;
        // The rate is drawn before the quantity, so swapping the two lines would hand each the
        // other's roll. With rMin 20 and rMax 160 the rate is 20 to 179, and half of those values
        // reach the 100 needed below.
        int64_t rate = rMin + rollBelow(fieldRoll(), rMax);
        int64_t quantity = qMin + rollBelow(fieldRoll(), qMax);
        if (quantity <= 0 || rate < 100) continue;
        int q = static_cast<int>(std::min<int64_t>(quantity, 1000000));
        bool currency = row.thingType == "Currency" && row.thingId >= 1 && row.thingId <= 5;
        bool item = row.thingType == "Item" && row.itemCategory >= 1 && row.itemCategory <= 6;
        // emplace keeps the first row that succeeds for an id; a later row for the same thing does
        // not add to it.
        if (currency || item)
            m_dropPool.emplace(row.thingId, static_cast<float>(q));
        else if (row.thingType == "Passiveskill")
            m_weaponPool.emplace(row.thingId, q);
        else if (row.thingType == "Rune")
            m_chipPool.emplace(row.thingId, q);
    }
}

void BattleModel::setEnemyDropItems(BattleUnit* enemy) {
    (void)enemy;
    // The count is the divisor of every share, so without enemies no shares are made.
    int count = m_stage.questEnemyCount;
    if (count <= 0) return;
    for (const auto& entry : m_dropPool) {
        // Due starts one share ahead of paid, and calcDropItem pays the difference. Since emplace
        // leaves existing entries alone, a repeated call neither changes the shares nor resets
        // what has been paid.
        float share = roundedTo(entry.second / static_cast<float>(count), 5);
        m_dropShare.emplace(entry.first, share);
        m_dropDue.emplace(entry.first, share);
        m_dropPaid.emplace(entry.first, 0.0f);
        if (entry.first == kGoldId) m_goldPerEnemy = toInt(m_dropShare[kGoldId]);
    }
}

float BattleModel::getDropBonus(int thingId) const {
    // Bonuses add up rather than multiply: amounts of 0.2 and 0.3 give a factor of 1.5. Bases and
    // enemies in the list do not count.
    float factor = 1.0f;
    for (const UnitRef& unit : m_fieldUnits) {
        if (unit->isBase() || unit->m_isEnemy) continue;
        auto it = unit->m_dropBonus.find(thingId);
        if (it != unit->m_dropBonus.end()) factor += it->second.amount;
    }
    return factor;
}

std::map<int, int> BattleModel::calcDropItem(BattleUnit* enemy) {
    (void)enemy;
    std::map<int, int> out;
    for (auto& due : m_dropDue) {
        auto paid = m_dropPaid.find(due.first);
        if (paid == m_dropPaid.end()) continue;
        float factor = getDropBonus(due.first);
        // Whole parts are subtracted so that fractions carry over to later kills: 10 over 4
        // enemies steps due through 2.5, 5, 7.5 and 10, and the differences add up to 10. Rounding
        // to 3 decimals absorbs the error of the share: 10 over 3 reaches 9.99999, which reads as
        // 10.
        int n = toInt(roundedTo(due.second, 3)) - toInt(roundedTo(paid->second, 3));
        int m = toInt(static_cast<float>(n) * m_dropMultiplier * factor);
        if (m > 0) out[due.first] = m;
        float share = m_dropShare[due.first];
        // Both sums advance by the plain share even when nothing was paid, and the bonus stays out
        // of them, so it cannot shift later payments.
        due.second += share;
        paid->second += share;
        m_dropMultiplier = 1.0f;
    }
    return out;
}

const char* BattleModel::dropKindName(DropKind kind) {
    switch (kind) {
        case DropKind::SkillStone: return "skill_stone";
        case DropKind::ZeltCoin: return "zelt_coin";
        case DropKind::Parts: return "parts";
        case DropKind::Tool: return "tool";
        case DropKind::Disk: return "disk";
        case DropKind::Memory: return "memory";
        case DropKind::Ring: return "ring";
        case DropKind::Jewel: return "jewel";
        case DropKind::Vy: return "vy";
    }
    return "";
}

void BattleModel::dropItem(BattleUnit* enemy) {
    // The call moves the running sums on, so it must happen once per kill; a second one would pay
    // the next enemy's share.
    std::map<int, int> paid = calcDropItem(enemy);
    std::map<DropKind, int> kinds;
    for (const auto& entry : paid) {
        int id = entry.first;
        int q = entry.second;
        // The item is collected before its icon is chosen, so one that matches no kind below is
        // still kept.
        m_gotItems[id] = addClamped(m_gotItems[id], q);
        if (id == kSkillStoneId) {
            kinds[DropKind::SkillStone] += q;
            continue;
        }
        if (id == kGoldId) {
            kinds[DropKind::ZeltCoin] += q;
            continue;
        }
        for (const QuestThingRow& row : m_stage.field.questThings) {
            if (row.thingType != "Item" || row.thingId != id) continue;
            if (row.itemCategory == 4) {
                kinds[DropKind::Parts] += q;
            } else if (row.itemCategory == 6) {
                static const DropKind byQuality[] = {DropKind::Disk, DropKind::Memory, DropKind::Tool, DropKind::Ring,
                                                     DropKind::Jewel};
                // The quality is checked before it indexes the table: 1 gives the disk and 5 the
                // jewel, while any other value shows no icon.
                if (row.evolutionQuality >= 1 && row.evolutionQuality <= 5)
                    kinds[byQuality[row.evolutionQuality - 1]] += q;
            }
            break;
        }
    }
    // The kill's energy joins the kinds for its icon only; it is not written to the got items.
    if (enemy->m_vqBonus > 0) kinds[DropKind::Vy] = enemy->m_vqBonus;
    // The HUD's reward counters: 0 skill stones, 1 gold, 2 parts, 3 the
    // evolution items. The energy of the kill arrives with its icons.
    for (const auto& kind : kinds) {
        int counter = -1;
        switch (kind.first) {
            case DropKind::SkillStone: counter = 0; break;
            case DropKind::ZeltCoin: counter = 1; break;
            case DropKind::Parts: counter = 2; break;
            case DropKind::Vy: counter = -1; break;
            default: counter = 3; break;
        }
        // A counter of -1 skips the reward total, but the icon event below is still sent.
        if (counter >= 0) m_rewards[static_cast<std::size_t>(counter)] =
            addClamped(m_rewards[static_cast<std::size_t>(counter)], kind.second);
        BattleEvent e;
        e.type = BattleEventType::DropIcons;
        e.unitId = enemy->m_enemyUniqueId;
        e.value = static_cast<int>(kind.first);
        e.value2 = kind.second;
        e.x = enemy->m_x;
        e.y = enemy->m_y;
        m_events.push_back(e);
    }
}

}  // namespace battle
