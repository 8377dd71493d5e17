/*
 * Derives a unit's battle and price figures from its saved row, its card's master data and its
 * fitted chips. The initialisers store the row's fields and call startStatus, which resets the
 * element rates and goes on to setStatus; that copies the forms, clamps rank and levels, computes
 * the stats and applies the chips last. A later change of card, level, rank or chips reaches the
 * derived stats only when setStatus runs again. Element rates live in m_rates until element
 * dictionaries are built or set, and the rate helpers pick the place in use.
 */
#include "Data/Unit.h"

#include <cmath>
#include <string>

#include "Data/CommandSkillTemplate.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"

namespace {

constexpr int kElementCount = 5;

// Parameters a force chip can raise (master column "parameter_id").
enum ChipParameter {
    // These values are matched against getRuneEffectId in applyForceChips, so they have to stay
    // equal to the master data's numbers.
    kChipVqBonus = 1,
    kChipHp = 2,
    kChipAttack = 3,
    kChipDefence = 4,
    kChipMoveSpeed = 6,
    kChipAttackSpeed = 7,
    kChipToughness = 8,
    kChipCritical = 11,
};

// Shared by the level formula, the maximum level, the price and the chip factors, so a change of
// rounding here shifts all of those figures.
int truncate(double value) { return JsonRead::clampToInt(value, 0); }

// Lookup is by position: id 3 is read from slot 2 without comparing "element_id", so an array set
// from outside has to be in id order. The range check also keeps id 0 from becoming a huge index
// in the cast.
engine::Dictionary* elementAt(engine::Array* elements, int elementId) {
    if (!elements || elementId < 1 || elementId > kElementCount) return nullptr;
    return engine::as<engine::Dictionary>(elements->objectAtIndex(static_cast<std::size_t>(elementId - 1)));
}

void setRate(engine::Dictionary* element, int rate) {
    element->setObject(engine::String::create(std::to_string(rate)), "damage_rate");
}


// Calls visit(chip, template) for every chip fitted to the unit that is held
// and has a template, in fitting order.
template <class Visit>
void forEachFittedChip(const std::string& unitId, Visit visit) {
    ForceChipManager* chips = ForceChipManager::sharedInstance();
    ForceChipTemplateManager* chipTemplates = ForceChipTemplateManager::sharedInstance();
    for (const std::string& chipId : ForceChipEquipmentManager::sharedInstance()->getChipIdsOfUnit(unitId)) {
        ForceChip* chip = chips->getForceChip(chipId);
        if (!chip) continue;
        ForceChipTemplate* t = chipTemplates->getChipTemplate(chip->getForceChipId());
        if (t) visit(chip, t);
    }
}

}  // namespace

Unit* Unit::createWithDictionary(const engine::Dictionary* unitDictionary) {
    Unit* unit = new Unit();
    if (unit->initWithDictionary(unitDictionary)) {
        unit->autorelease();
        return unit;
    }
    delete unit;
    return nullptr;
}

Unit::Unit() = default;

Unit::~Unit() {
    if (m_attackElements) m_attackElements->release();
    // The pointer may aim at the unit's own member copy, which was never retained and dies with
    // the unit. Only a record set from outside has a reference to give back.
    if (m_vehicleStatus && m_vehicleStatus != &m_ownVehicle) m_vehicleStatus->release();
    if (m_robotStatus && m_robotStatus != &m_ownRobot) m_robotStatus->release();
}

UnitRow UnitRow::of(const engine::Dictionary& d) {
    static const std::string kId = "id", kCardId = "card_id", kLevel = "level", kSkillLevel = "skill_level",
                             kVigilityCount = "vigility_count", kCreatedAt = "created_at", kLock = "lock";
    // Rows of UnitManager::jsonToCcarray hold the fields in this order.
    UnitRow row;
    row.id = d.valueForKeyAt(0, kId)->getString();
    row.cardId = JsonRead::textToInt(d.valueForKeyAt(1, kCardId)->getString());
    row.level = JsonRead::textToInt(d.valueForKeyAt(2, kLevel)->getString());
    row.skillLevel = JsonRead::textToInt(d.valueForKeyAt(3, kSkillLevel)->getString());
    // Position 4 is passed over: in the field order given in the header it is "exp", which the
    // unit does not keep.
    row.vigilityCount = JsonRead::textToInt(d.valueForKeyAt(5, kVigilityCount)->getString());
    row.addDate = JsonRead::textToInt(d.valueForKeyAt(6, kCreatedAt)->getString());
    row.lock = d.valueForKeyAt(7, kLock)->boolValue();
    return row;
}

bool Unit::initWithDictionary(const engine::Dictionary* d) {
    if (d) return initWithRow(UnitRow::of(*d));
    // Without a dictionary the fields keep the values they have, on a new unit the zeros and the
    // empty id, and the status is computed from those.
    startStatus();
    return true;
}

bool Unit::initWithRow(const UnitRow& row, UnitCardBases* bases) {
    m_uniqueId = row.id;
    m_cardId = row.cardId;
    m_level = row.level;
    m_skillLevel = row.skillLevel;
    m_vigilityCount = row.vigilityCount;
    m_addDate = row.addDate;
    m_lock = row.lock;
    // The fields have to be stored before this call, because it looks the card up by m_cardId and
    // may lower the rank, level and skill level just set.
    startStatus(bases);
    return true;
}

void Unit::startStatus(UnitCardBases* bases) {
    // The five default element rates; their dictionaries are made when first asked for.
    if (m_attackElements) m_attackElements->release();
    m_attackElements = nullptr;
    // The flag is cleared together with the array. Were it still set with the array gone,
    // setRateOf would find no element and drop the rates that setStatus writes.
    m_attackElementsMade = false;
    for (int& rate : m_rates) rate = 100;
    if (bases)
        setStatus(bases->of(m_cardId));
    else
        setStatus();
}

// Builds the dictionaries from the rates as they stand, chips included. From then on m_rates is no
// longer read, until startStatus clears the flag again.
engine::Array* Unit::getAttackElements() const {
    if (!m_attackElementsMade) {
        m_attackElementsMade = true;
        engine::Array* elements = engine::Array::createWithCapacity(kElementCount);
        // Slot i - 1 receives id i, the order elementAt relies on.
        for (int i = 1; i <= kElementCount; ++i) {
            engine::Dictionary* element = engine::Dictionary::create();
            element->setObject(engine::String::create(std::to_string(m_rates[i - 1])), "damage_rate");
            element->setObject(engine::String::create(std::to_string(i)), "element_id");
            elements->addObject(element);
        }
        // This reference belongs to the unit and is given back by startStatus, setAttackElements
        // or the destructor.
        elements->retain();
        m_attackElements = elements;
    }
    return m_attackElements;
}

// After setAttackElements(nullptr) the flag is set but there is no array, so no element has a
// rate: this gives false, rateOf gives 0 and setRateOf does nothing.
bool Unit::hasRate(int elementId) const {
    if (m_attackElementsMade) return elementAt(m_attackElements, elementId) != nullptr;
    return elementId >= 1 && elementId <= kElementCount;
}

int Unit::rateOf(int elementId) const {
    if (m_attackElementsMade) {
        engine::Dictionary* element = elementAt(m_attackElements, elementId);
        return element ? JsonRead::textToInt(element->valueForKey("damage_rate")->getString()) : 0;
    }
    return hasRate(elementId) ? m_rates[elementId - 1] : 0;
}

void Unit::setRateOf(int elementId, int rate) {
    if (m_attackElementsMade) {
        if (engine::Dictionary* element = elementAt(m_attackElements, elementId)) setRate(element, rate);
    } else if (hasRate(elementId)) {
        m_rates[elementId - 1] = rate;
    }
}

void Unit::setAttackElements(engine::Array* elements) {
    // The flag is tested too because m_attackElements is also null before the dictionaries are
    // made. A null passed at that point must still go through and leave the unit without elements.
    if (m_attackElementsMade && elements == m_attackElements) return;
    m_attackElementsMade = true;
    if (elements) elements->retain();
    if (m_attackElements) m_attackElements->release();
    m_attackElements = elements;
}

// References are counted only for records from outside. Going from such a record back to the
// unit's own copy releases once and retains nothing.
void Unit::setForm(UnitTransformations*& form, const UnitTransformations& own, UnitTransformations* status) {
    if (status == form) return;
    // The unit's own copy is not held by reference.
    if (status && status != &own) status->retain();
    if (form && form != &own) form->release();
    form = status;
}

void Unit::setVehicleStatus(UnitTransformations* status) { setForm(m_vehicleStatus, m_ownVehicle, status); }

void Unit::setRobotStatus(UnitTransformations* status) { setForm(m_robotStatus, m_ownRobot, status); }

void Unit::placeForm(UnitTransformations*& form, UnitTransformations& own, const UnitTransformations* master) {
    if (form && form != &own) form->release();
    // Cleared first, so that a card lacking this form leaves the unit without one, whatever `own`
    // held before.
    form = nullptr;
    if (!master) return;
    // Copying the master values again wipes the chip factors of the previous computation, so
    // speed, toughness and critical do not compound from one setStatus to the next.
    own.copyValues(*master);
    form = &own;
}

// Level 1 gives the base itself. Base 1000 at rarity 5 has divisor 65, about 15.38 per level, so
// level 11 gives 1153.8, cut to 1153. Rarity 0, used for an unknown card, still leaves a divisor
// of 20.
int Unit::levelFormula(int base, int rarity, int level) {
    float b = static_cast<float>(base);
    float divisor = static_cast<float>(rarity) * 9.0f + 20.0f;
    // Subtracting in 64 bits keeps the lowest possible int level from overflowing.
    float steps = static_cast<float>(static_cast<int64_t>(level) - 1);
    float value = b + steps * (b / divisor);
    return truncate(value);
}

int Unit::getRarity() const {
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    return t ? t->getRarity() : 0;
}

int Unit::getHpCertainLevel(int level) const {
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    return t ? levelFormula(t->getBaseHp(), t->getRarity(), level) : 0;
}

// A missing form counts as base 0, which levelFormula turns into 0 at any level.
int Unit::baseAttackOf(const UnitTransformations* form, bool defence) const {
    if (!form) return 0;
    return defence ? form->getBaseDefense() : form->getBaseAttack();
}

// Reads the base value of the form now in place. Chips change a form's speeds, toughness and
// critical but not its base attack or defence, so the result stays free of chips.
int Unit::getVehicleAttackCertainLevel(int level) const {
    return levelFormula(baseAttackOf(m_vehicleStatus, false), getRarity(), level);
}

int Unit::getRobotAttackCertainLevel(int level) const {
    return levelFormula(baseAttackOf(m_robotStatus, false), getRarity(), level);
}

int Unit::getVehicleDefenceCertainLevel(int level) const {
    return levelFormula(baseAttackOf(m_vehicleStatus, true), getRarity(), level);
}

int Unit::getRobotDefenceCertainLevel(int level) const {
    return levelFormula(baseAttackOf(m_robotStatus, true), getRarity(), level);
}

UnitCardBasis UnitCardBasis::of(int cardId) {
    UnitTemplateManager* templates = UnitTemplateManager::sharedInstance();
    UnitTransformationManager* forms = UnitTransformationManager::sharedInstance();
    // Runs before getUnitTemplate below, so that a card not held yet can be found there.
    templates->initWithCardID(cardId);
    // Forms missing from the cache are read from the master database first.
    UnitCardBasis basis;
    basis.vehicle = forms->getTransformationInfo(cardId, kUnitTransformVehicle);
    basis.robot = forms->getTransformationInfo(cardId, kUnitTransformRobot);
    // A card read before without them has none.
    if ((!basis.vehicle || !basis.robot) && !forms->wasRead(cardId)) {
        forms->initWithCardID(cardId);
        // Both forms are fetched again, since either may have been the missing one.
        basis.vehicle = forms->getTransformationInfo(cardId, kUnitTransformVehicle);
        basis.robot = forms->getTransformationInfo(cardId, kUnitTransformRobot);
    }
    UnitTemplate* t = templates->getUnitTemplate(cardId);
    basis.card = t;
    // Rarity and command skill are reached through the template. An unknown card therefore leaves
    // both null and the rates empty, and setStatus has to cope with each null.
    basis.rarity = t ? UnitRarityManager::sharedInstance()->getUnitRarity(t->getRarity()) : nullptr;
    basis.skill = t ? CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(t->getCommandSkillId())
                    : nullptr;
    if (engine::Array* rows = t ? t->getCardAttackElements() : nullptr) {
        for (engine::Ref* object : *rows) {
            auto* row = engine::as<engine::Dictionary>(object);
            if (!row || row->count() == 0) continue;
            static const std::string kElementId = "element_id", kDamageRate = "damage_rate";
            // The id is not checked here: setRateOf ignores ids outside 1 to 5, and of two rows
            // for one element the later one wins.
            basis.rates.emplace_back(JsonRead::textToInt(row->valueForKey(kElementId)->getString()),
                                     JsonRead::textToInt(row->valueForKey(kDamageRate)->getString()));
        }
    }
    return basis;
}

// The map keeps references to its elements valid while others are added, so a basis handed out
// earlier survives the lookup of another card. The result for an unknown card is kept as well and
// not looked up again.
const UnitCardBasis& UnitCardBases::of(int cardId) {
    auto it = m_bases.find(cardId);
    if (it == m_bases.end()) it = m_bases.emplace(cardId, UnitCardBasis::of(cardId)).first;
    return it->second;
}

void Unit::setStatus() { setStatus(UnitCardBasis::of(m_cardId)); }

// The order of steps matters: forms before attack and defence, rank before maximum level, maximum
// level before everything reckoned from the level, and chips last because they multiply the
// finished values.
void Unit::setStatus(const UnitCardBasis& basis) {
    // The unit alters its form records (chips), so it holds copies of its
    // own; the cached records of the card stay as the master data has them.
    UnitTemplate* t = basis.card;
    UnitRarity* rarity = basis.rarity;
    // Private copies of the form records: the unit adjusts them for its chips.
    placeForm(m_vehicleStatus, m_ownVehicle, basis.vehicle);
    placeForm(m_robotStatus, m_ownRobot, basis.robot);

    m_baseCardId = t ? t->getBaseCardID() : 0;
    // A rank past the rarity's rank limit (the screens show "rank/limit") is
    // held at the limit, before the maximum level, the slots, the price and
    // the bonus are reckoned from it.
    if (rarity && rarity->getVigilityLimit() > 0 && m_vigilityCount > rarity->getVigilityLimit())
        m_vigilityCount = rarity->getVigilityLimit();
    // Each rank adds five levels: a limit of 40 at rank 3 gives 55. The sum is made in 64 bits so
    // that a large rank cannot overflow it.
    int64_t maxLevel = static_cast<int64_t>(rarity ? rarity->getlevelLimit() : 0) + 5LL * m_vigilityCount;
    m_maxLevel = truncate(static_cast<double>(maxLevel));
    // A level past the unit's maximum (the screens show "level/maximum") is
    // held at the maximum; so is everything reckoned from the level. The
    // skill level likewise at its command skill's level limit.
    if (m_maxLevel > 0 && m_level > m_maxLevel) m_level = m_maxLevel;
    if (CommandSkillTemplate* skill = basis.skill)
        if (skill->getLevelLimit() > 0 && m_skillLevel > skill->getLevelLimit()) m_skillLevel = skill->getLevelLimit();

    // What get...CertainLevel(m_level) give, with the template looked up once.
    const int rarityLevel = t ? t->getRarity() : 0;
    m_hp = t ? levelFormula(t->getBaseHp(), rarityLevel, m_level) : 0;
    m_vehicleAttack = levelFormula(baseAttackOf(m_vehicleStatus, false), rarityLevel, m_level);
    m_robotAttack = levelFormula(baseAttackOf(m_robotStatus, false), rarityLevel, m_level);
    m_vehicleDefense = levelFormula(baseAttackOf(m_vehicleStatus, true), rarityLevel, m_level);
    m_robotDefense = levelFormula(baseAttackOf(m_robotStatus, true), rarityLevel, m_level);

    // Every rate starts again from 100, so that a repeated recomputation does
    // not compound the chips of the previous one.
    for (int i = 1; i <= kElementCount; ++i) setRateOf(i, 100);
    // The card's rates replace the 100s rather than scale them, so an element the card does not
    // list keeps 100.
    for (const auto& [elementId, rate] : basis.rates) setRateOf(elementId, rate);

    // Rank 0 opens one slot and each rank one more, up to the rarity's limits. Rank 3 with limits
    // of 2 weapons and 5 chips gives 2 and 4; without a rarity both are 0.
    int64_t slots = static_cast<int64_t>(m_vigilityCount) + 1;
    int weaponLimit = rarity ? rarity->getPassiveSkillSlotLimit() : 0;
    int chipLimit = rarity ? rarity->getRuseSlotLimit() : 0;
    m_maxWeaponCount = static_cast<int>(slots < weaponLimit ? slots : weaponLimit);
    m_maxChipCount = static_cast<int>(slots < chipLimit ? slots : chipLimit);

    int64_t price = rarity ? rarity->getPrice() : 0;
    int64_t pricePerRankUp = rarity ? rarity->getVigilityPrice() : 0;
    float gold = static_cast<float>(UnitLevelupDataManager::sharedInstance()->getNeedGoldTotal(m_level));
    // A tenth of the gold total for the level, rounded up, is added to the price. Price 1000, 200
    // per rank, rank 2 and gold 1234 give 1400 + 124 = 1524.
    float sale = static_cast<float>(price + pricePerRankUp * m_vigilityCount) + std::ceil(gold / 10.0f);
    m_salePrice = truncate(sale);

    double bonus = t ? t->getVqBonus() : 0;
    // Each rank adds a tenth of the template's bonus: 25 at rank 3 gives 32.5, cut to 32.
    m_vqBonus = truncate(bonus * 0.1 * m_vigilityCount + bonus);

    applyForceChips();
}

// Multiplies the current values in place, so it must run once on freshly computed fields; a second
// run would count each chip twice. Within setStatus the form pointers are null or aim at the
// unit's own copies, which keeps the cached master records unchanged.
void Unit::applyForceChips() {
    forEachFittedChip(m_uniqueId, [this](ForceChip* chip, ForceChipTemplate* t) {
        float p = static_cast<float>(chip->getPower());
        // Power counts in thousandths, and chips compound one after another: two chips of power
        // 100 take 1000 hit points to 1100, then 1210.
        float f = 1.0f + p / 1000.0f;
        switch (t->getRuneEffectId()) {
            case kChipVqBonus:
                m_vqBonus = truncate(static_cast<float>(m_vqBonus) * f);
                break;
            case kChipHp:
                m_hp = truncate(static_cast<float>(m_hp) * f);
                break;
            case kChipAttack:
                // An attack chip with an element raises only that element's rate, for example 120
                // to 150 at power 250. With element 0 it raises the attack of both forms instead.
                if (t->getElementId() != 0) {
                    int elementId = static_cast<int>(t->getElementId());
                    if (hasRate(elementId)) setRateOf(elementId, truncate(static_cast<float>(rateOf(elementId)) * f));
                } else {
                    m_vehicleAttack = truncate(static_cast<float>(m_vehicleAttack) * f);
                    m_robotAttack = truncate(static_cast<float>(m_robotAttack) * f);
                }
                break;
            case kChipDefence:
                m_vehicleDefense = truncate(static_cast<float>(m_vehicleDefense) * f);
                m_robotDefense = truncate(static_cast<float>(m_robotDefense) * f);
                break;
            case kChipMoveSpeed:
                if (m_robotStatus) m_robotStatus->setMoveSpeed(m_robotStatus->getMoveSpeed() * f);
                if (m_vehicleStatus) m_vehicleStatus->setMoveSpeed(m_vehicleStatus->getMoveSpeed() * f);
                break;
            case kChipAttackSpeed: {
                // Here a stronger chip makes the number smaller: power 200 multiplies by 0.8, so
                // 1.5 becomes 1.2.
                float lower = 1.0f - p / 1000.0f;
                if (m_robotStatus) m_robotStatus->setAttackSpeed(m_robotStatus->getAttackSpeed() * lower);
                if (m_vehicleStatus) m_vehicleStatus->setAttackSpeed(m_vehicleStatus->getAttackSpeed() * lower);
                break;
            }
            case kChipToughness:
                // Toughness is truncated after each chip, while the speeds and critical are passed
                // on with their fractions.
                if (m_robotStatus) m_robotStatus->setToughness(truncate(static_cast<float>(m_robotStatus->getToughness()) * f));
                if (m_vehicleStatus)
                    m_vehicleStatus->setToughness(truncate(static_cast<float>(m_vehicleStatus->getToughness()) * f));
                break;
            case kChipCritical:
                if (m_robotStatus) m_robotStatus->setCritical(m_robotStatus->getCritical() * f);
                if (m_vehicleStatus) m_vehicleStatus->setCritical(m_vehicleStatus->getCritical() * f);
                break;
            // Parameters not listed in ChipParameter, such as 5 or 9, leave the unit unchanged.
            default:
                break;
        }
    });
}

// Adds the chips up instead of compounding them: powers 100 and 50 give 1.15. The chip's parameter
// is not looked at, so every fitted chip of the element counts, not just attack chips.
float Unit::getForceChipCorrectionValue(int elementId) const {
    float value = 1.0f;
    forEachFittedChip(m_uniqueId, [&value, elementId](ForceChip* chip, ForceChipTemplate* t) {
        if (static_cast<int>(t->getElementId()) == elementId) value += static_cast<float>(chip->getPower()) / 1000.0f;
    });
    return value;
}

// Compares the unit's server id, not its card id, so two units of the same card are told apart.
bool Unit::isLeader() const { return m_uniqueId == Player::sharedInstance()->getplayerCardId(); }

// The bare rarity limit, without the five levels per rank that m_maxLevel includes; 0 when the
// card or its rarity is unknown.
int Unit::getRequireLevelForEvolution() const {
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    UnitRarity* rarity = t ? UnitRarityManager::sharedInstance()->getUnitRarity(t->getRarity()) : nullptr;
    return rarity ? rarity->getlevelLimit() : 0;
}
