/*
 * Turns the state of a running mission into a property list of JSON texts and rebuilds it from
 * there. Setters and direct writes fill the shared instance, dataJson flattens it into numbered
 * keys with a count per list, and saveMissionReturnData stores that text beside the two friend
 * texts. Loading runs the other way: parseSave reads through Reader, which remembers the first
 * failure, into a separate object that replaces the instance once everything has passed. Writer
 * and reader are tied by key names, offsets and ranges, so a change to one needs the same change
 * in the other.
 */
#include "Battle/MissionReturnManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace {

// Held in 64 bits so that adding it to the largest 32-bit value cannot overflow.
constexpr int64_t K = MissionReturnManager::kStoreOffset;

// The format must take exactly one int. The longest key used here stays well under 64 characters
// even with a full-length number; a longer one would be cut off.
std::string key(const char* format, int index) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, index);
    return buffer;
}

// A whole number as an engine object the JSON writer prints in decimal.
engine::Ref* number(int64_t value) {
    // An offset can push a value past the int range: 2147483647 + 5913713 = 2153397360 goes out as
    // a double, which holds whole numbers of that size exactly.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return engine::Integer::create(static_cast<int>(value));
    return engine::Double::create(static_cast<double>(value));
}

// Stores the value as it is, for flags, counts and slot numbers. Reading such an entry takes an
// offset of 0; subtracting the offset from it would fail the range check.
void put(engine::Dictionary* dict, const std::string& name, int64_t value) { dict->setObject(number(value), name); }
void putOffset(engine::Dictionary* dict, const std::string& name, int64_t value) { put(dict, name, value + K); }

// Reading of the flat "data" object with a check of every value.
class Reader {
public:
    // Keeps a reference, so the parsed JSON value must outlive the reader.
    explicit Reader(const picojson::object& object) : m_object(object) {}

    bool ok() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }

    bool has(const std::string& name) const { return m_object.find(name) != m_object.end(); }

    // A whole number stored under the key; `offset` is subtracted first.
    int64_t whole(const std::string& name, int64_t offset, int64_t low, int64_t high) {
        // After the first failure each read returns its lower bound without looking anything up.
        // That lets parseSave read a long run of fields and test ok() once at the end.
        if (!ok()) return low;
        auto it = m_object.find(name);
        if (it == m_object.end()) return fail("missing \"" + name + "\""), low;
        if (!it->second.is<double>()) return fail("\"" + name + "\" is not a number"), low;
        double raw = it->second.get<double>();
        // The limit of 9.0e15 lies below 2^53, where a double still holds every whole number, and
        // it keeps the cast to int64_t defined. The finite test turns away NaN and infinity.
        if (!std::isfinite(raw) || std::trunc(raw) != raw || std::fabs(raw) > 9.0e15)
            return fail("\"" + name + "\" is not a whole number"), low;
        // The range applies to the value without its offset: a stored 5913716 is checked and
        // returned as 3.
        int64_t value = static_cast<int64_t>(raw) - offset;
        if (value < low || value > high) return fail("\"" + name + "\" is out of range"), low;
        return value;
    }
    int32_t field(const std::string& name, int64_t low, int64_t high) {
        // The cast loses nothing as long as callers pass bounds that fit 32 bits.
        return static_cast<int32_t>(whole(name, K, low, high));
    }
    bool flag(const std::string& name) { return whole(name, 0, 0, 1) != 0; }
    // Reads a fraction stored without an offset; both bounds are allowed values.
    float real(const std::string& name, double low, double high) {
        if (!ok()) return 0.0f;
        auto it = m_object.find(name);
        if (it == m_object.end()) return fail("missing \"" + name + "\""), 0.0f;
        if (!it->second.is<double>()) return fail("\"" + name + "\" is not a number"), 0.0f;
        double value = it->second.get<double>();
        if (!std::isfinite(value) || value < low || value > high) return fail("\"" + name + "\" is out of range"), 0.0f;
        return static_cast<float>(value);
    }
    // A list count: missing counts as 0.
    int count(const std::string& name) {
        // Just the missing key is forgiven. A count that is present but negative, fractional or
        // above kMaxListCount fails the whole save.
        if (!has(name)) return 0;
        return static_cast<int>(whole(name, 0, 0, MissionReturnManager::kMaxListCount));
    }

    void fail(const std::string& reason) {
        // The first reason is kept because later ones may follow from it. An empty reason would
        // leave ok() true, so callers must pass some text.
        if (m_reason.empty()) m_reason = reason;
    }

private:
    const picojson::object& m_object;
    std::string m_reason;
};

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool parseJsonText(const std::string& text, picojson::value& out) {
    if (text.empty()) return false;
    return Utilities::readIntoJSON(text, out);
}

}  // namespace

MissionReturnManager* MissionReturnManager::sharedManager() {
    // Created on the first call and kept for the life of the process. Loading and resetting assign
    // into this object instead of replacing it, so pointers held by callers stay valid.
    static MissionReturnManager* instance = new MissionReturnManager();
    return instance;
}

std::string MissionReturnManager::filePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + kFileName;
}

void MissionReturnManager::resetForTest() { *this = MissionReturnManager(); }

void MissionReturnManager::setUnitData(int slot, bool onField, int level, int form) {
    if (slot < 0 || slot >= kSlotCount) {
        engine::log("MissionReturnManager::setUnitData: slot %d ignored", slot);
        return;
    }
    // The three maps are filled together so that dataJson finds the same slots in each. parseSave
    // demands all five slots, with a level of at least 1 for one on the field, so set each slot
    // before saving.
    m_sortie[slot] = onField;
    m_level[slot] = level;
    m_form[slot] = form;
}

void MissionReturnManager::setFriendsJsonValue(const picojson::value& friends, const picojson::value& others) {
    m_friends = friends;
    m_others = others;
}

// With {5: 2} held, inserting {5: 9, 6: 1} gives {5: 2, 6: 1}, because map insert skips a key that
// exists.
void MissionReturnManager::setGetingItems(const std::map<int, int>& items) { m_gotItems.insert(items.begin(), items.end()); }
void MissionReturnManager::setanotherGetItems(const std::map<int, int>& items) {
    m_unitDrops.insert(items.begin(), items.end());
}
void MissionReturnManager::setanotherGetItems_Passiveskill(const std::map<int, int>& items) {
    m_weaponDrops.insert(items.begin(), items.end());
}
void MissionReturnManager::setanotherGetItems_Rune(const std::map<int, int>& items) {
    m_chipDrops.insert(items.begin(), items.end());
}
void MissionReturnManager::setdropItems(const std::map<int, float>& items) { m_dropItems.insert(items.begin(), items.end()); }

std::string MissionReturnManager::dataJson() const {
    engine::Dictionary* dict = engine::Dictionary::create();
    put(dict, "missionReturnFlg", missionReturnFlg ? 1 : 0);
    const std::pair<const char*, int32_t> offsetFields[] = {
        {"questCategoryId", questCategoryId}, {"categoryId", categoryId},     {"areaNo", areaNo},
        {"stageNo", stageNo},                 {"questNo", questNo},           {"selectDifficulity", selectDifficulity},
        {"currentDeckNo", currentDeckNo},     {"currentWave", currentWave},   {"skillStone", skillStone},
        {"zeltGold", zeltGold},               {"parts", parts},               {"tool", tool},
        {"vq", vq},                           {"vqgetuplv", vqgetuplv},       {"rescue", rescue},
        {"pbaseHp", pbaseHp},                 {"ebaseHp", ebaseHp},           {"vyriumCubeNum", vyriumCubeNum},
    };
    // These entries carry the offset and are read back with Reader::field; the flags around them
    // are written plain and read with Reader::flag.
    for (const auto& f : offsetFields) putOffset(dict, f.first, f.second);
    put(dict, "vyriumCubeFlg", vyriumCubeFlg ? 1 : 0);
    putOffset(dict, "tornadoNum", tornadoNum);
    put(dict, "tornadoFlg", tornadoFlg ? 1 : 0);
    // A time that is not a finite number would make the text unreadable.
    dict->setObject(engine::Float::create(std::isfinite(time) ? time : 0.0f), "time");

    // The slot number is part of each key, and parseSave takes the slot from there.
    for (const auto& e : m_sortie) {
        put(dict, key("sortieId_%d", e.first), e.first);
        putOffset(dict, key("sortie_%d", e.first), e.second ? 1 : 0);
    }
    for (const auto& e : m_level) {
        put(dict, key("levelId_%d", e.first), e.first);
        putOffset(dict, key("level_%d", e.first), e.second);
    }
    for (const auto& e : m_form) {
        put(dict, key("typeId_%d", e.first), e.first);
        putOffset(dict, key("type_%d", e.first), e.second);
    }
    // Entries are numbered from 0 without gaps and the count is written after them, since loading
    // asks for each index below the count. Got items are written even with a quantity of 0, unlike
    // the drops below.
    int i = 0;
    for (const auto& e : m_gotItems) {
        putOffset(dict, key("dropItemId_%d", i), e.first);
        putOffset(dict, key("dropItemQuantity_%d", i), e.second);
        ++i;
    }
    put(dict, "dropItemCnt", i);

    auto writeDrops = [&](const std::map<int, int>& drops, const char* idKey, const char* quantityKey,
                          const char* countKey) {
        int j = 0;
        for (const auto& e : drops) {
            // A skipped entry does not advance j. Drops {3: 2, 4: 0, 9: 1} are written as index 0
            // for id 3 and index 1 for id 9, with a count of 2.
            if (e.second <= 0) continue;
            putOffset(dict, key(idKey, j), e.first);
            putOffset(dict, key(quantityKey, j), e.second);
            ++j;
        }
        put(dict, countKey, j);
    };
    writeDrops(m_unitDrops, "dropCardId_%d", "dropCardquantity_%d", "dropCardquantityCnt");
    writeDrops(m_weaponDrops, "dropPassiveskillId_%d", "dropPassiveskillquantity_%d", "dropPassiveskillquantityCnt");
    writeDrops(m_chipDrops, "dropRuneId_%d", "dropRunequantity_%d", "dropRunequantityCnt");

    int m = 0;
    for (const auto& e : m_dropItems) {
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // skipped too.
        if (!(e.second > 0.0f) || !std::isfinite(e.second)) continue;
        putOffset(dict, key("dropId_%d", m), e.first);
        // The quantity plus the offset, summed in single precision and cut to a
        // whole number: near the offset a float keeps halves, so 2.8 is kept as
        // 3 and 2.4 as 2.
        float sum = e.second + static_cast<float>(K);
        double whole = std::trunc(static_cast<double>(sum));
        // The cap is on the sum with the offset, so the largest quantity read back is 2147483647 -
        // 5913713 = 2141569934. It also keeps a huge float from overflowing the cast below.
        if (whole > static_cast<double>(kInt32Max)) whole = static_cast<double>(kInt32Max);
        // The offset is already in the sum, so this uses put; putOffset would add it twice.
        put(dict, key("dropquantity_%d", m), static_cast<int64_t>(whole));
        ++m;
    }
    put(dict, "dropquantityCnt", m);
    return Utilities::outputDictionary(dict);
}

bool MissionReturnManager::saveMissionReturnData() {
    engine::Dictionary* root = engine::Dictionary::create();
    root->setObject(engine::String::create(dataJson()), "data");
    root->setObject(engine::String::create(m_friends.serialize()), "friendsData");
    root->setObject(engine::String::create(m_others.serialize()), "othersData");
    // One write through a temporary file and a rename: a crash while writing
    // leaves the previous save in place.
    if (!engine::plist::writeDictionary(root, filePath())) {
        engine::log("MissionReturnManager::saveMissionReturnData: cannot write %s", filePath().c_str());
        return false;
    }
    return true;
}

void MissionReturnManager::removeMissionReturnData() {
    engine::Dictionary* root = engine::Dictionary::create();
    // The friend entries can be left out because loading stops at an empty "data" before it looks
    // for them.
    root->setObject(engine::String::create(""), "data");
    if (!engine::plist::writeDictionary(root, filePath()))
        engine::log("MissionReturnManager::removeMissionReturnData: cannot write %s", filePath().c_str());
    // Memory is reset whether or not the write succeeded. The party maps and the other scalar
    // fields keep their values.
    missionReturnFlg = false;
    currentWave = 1;
    // The drop pool and the got items belong to the mission that ended; a
    // later mission in the same process starts with empty lists.
    m_gotItems.clear();
    m_unitDrops.clear();
    m_weaponDrops.clear();
    m_chipDrops.clear();
    m_dropItems.clear();
}

// Removing the file makes the next load take the missing-file path instead of failing again. Apart
// from the flag and the wave, memory stays as it was, because loading calls this before copying
// anything.
void MissionReturnManager::refuseSave(const std::string& reason) {
    engine::log("MissionReturnManager::loadMissionReturnData: save refused (%s); removed", reason.c_str());
    engine::FileUtils::getInstance()->removeFile(filePath());
    missionReturnFlg = false;
    currentWave = 1;
}

// On false, `out` may be partly filled and has to be thrown away, as loadMissionReturnData does
// with its local object.
bool MissionReturnManager::parseSave(const std::string& data, const std::string& friendsText,
                                     const std::string& othersText, MissionReturnManager& out, std::string& reason) {
    picojson::value parsed;
    if (!Utilities::readIntoJSON(data, parsed) || !parsed.is<picojson::object>()) {
        reason = "\"data\" is not a JSON object";
        return false;
    }
    if (!parseJsonText(friendsText, out.m_friends)) {
        reason = "\"friendsData\" is not JSON";
        return false;
    }
    if (!parseJsonText(othersText, out.m_others)) {
        reason = "\"othersData\" is not JSON";
        return false;
    }

    Reader r(parsed.get<picojson::object>());
    out.missionReturnFlg = r.flag("missionReturnFlg");
    out.questCategoryId = r.field("questCategoryId", 0, kInt32Max);
    out.categoryId = r.field("categoryId", 0, kInt32Max);
    out.areaNo = r.field("areaNo", 0, kInt32Max);
    out.stageNo = r.field("stageNo", 0, kInt32Max);
    out.questNo = r.field("questNo", 0, kInt32Max);
    out.selectDifficulity = r.field("selectDifficulity", 0, kInt32Max);
    out.currentDeckNo = r.field("currentDeckNo", 0, kDeckCount - 1);
    // The low bound is open on purpose of the next line: a wave of 0 or less is accepted and
    // raised to 1, while 101 fails the save.
    out.currentWave = r.field("currentWave", std::numeric_limits<int32_t>::min(), kMaxWave);
    if (out.currentWave < 1) out.currentWave = 1;
    out.skillStone = r.field("skillStone", 0, kInt32Max);
    out.zeltGold = r.field("zeltGold", 0, kInt32Max);
    out.parts = r.field("parts", 0, kInt32Max);
    out.tool = r.field("tool", 0, kInt32Max);
    out.vq = r.field("vq", 0, kMaxVq);
    out.vqgetuplv = r.field("vqgetuplv", 0, kMaxVqLevel);
    out.rescue = r.field("rescue", 0, kInt32Max);
    out.pbaseHp = r.field("pbaseHp", 0, kInt32Max);
    out.ebaseHp = r.field("ebaseHp", 0, kInt32Max);
    out.vyriumCubeNum = r.field("vyriumCubeNum", 0, kInt32Max);
    out.vyriumCubeFlg = r.flag("vyriumCubeFlg");
    out.tornadoNum = r.field("tornadoNum", 0, kInt32Max);
    out.tornadoFlg = r.flag("tornadoFlg");
    out.time = r.real("time", 0.0, 1.0e7);

    // Stops at the first bad slot. One on the field needs a level of 1..30, one off the field may
    // also have 0.
    for (int slot = 0; slot < kSlotCount && r.ok(); ++slot) {
        bool onField = r.whole(key("sortie_%d", slot), K, 0, 1) != 0;
        int level = static_cast<int>(r.whole(key("level_%d", slot), K, onField ? 1 : 0, kMaxUnitLevel));
        int form = static_cast<int>(r.whole(key("type_%d", slot), K, 0, 1));
        out.setUnitData(slot, onField, level, form);
    }

    // The counts are checked before any list is read, which limits each loop below to
    // kMaxListCount entries.
    int itemCount = r.count("dropItemCnt");
    int cardCount = r.count("dropCardquantityCnt");
    int weaponCount = r.count("dropPassiveskillquantityCnt");
    int chipCount = r.count("dropRunequantityCnt");
    int dropCount = r.count("dropquantityCnt");

    auto readList = [&](int n, const char* idKey, const char* quantityKey, std::map<int, int>& into) {
        for (int i = 0; i < n && r.ok(); ++i) {
            int id = static_cast<int>(r.whole(key(idKey, i), K, 0, kInt32Max));
            int quantity = static_cast<int>(r.whole(key(quantityKey, i), K, 0, kInt32Max));
            // The check keeps out a pair whose id or quantity just failed. If an id appears twice,
            // the first entry wins.
            if (r.ok()) into.insert({id, quantity});
        }
    };
    readList(cardCount, "dropCardId_%d", "dropCardquantity_%d", out.m_unitDrops);
    readList(weaponCount, "dropPassiveskillId_%d", "dropPassiveskillquantity_%d", out.m_weaponDrops);
    readList(chipCount, "dropRuneId_%d", "dropRunequantity_%d", out.m_chipDrops);
    readList(itemCount, "dropItemId_%d", "dropItemQuantity_%d", out.m_gotItems);
    std::map<int, int> drops;
    readList(dropCount, "dropId_%d", "dropquantity_%d", drops);
    // Quantities return as whole floats, so a drop of 2.8 that was saved as 3 comes back as 3.0.
    for (const auto& e : drops) out.m_dropItems.insert({e.first, static_cast<float>(e.second)});

    // This one test covers all the reads above, from the flag to the last drop.
    if (!r.ok()) {
        reason = r.reason();
        return false;
    }
    return true;
}

void MissionReturnManager::loadMissionReturnData() {
    auto* files = engine::FileUtils::getInstance();
    std::string path = filePath();
    // No file is the normal state without a saved mission, so it is not treated as a refusal.
    if (!files->isFileExist(path)) {
        missionReturnFlg = false;
        currentWave = 1;
        return;
    }
    engine::Dictionary* root = engine::plist::readDictionary(path);
    if (!root) return refuseSave("not a property list");
    auto* data = engine::as<engine::String>(root->objectForKey("data"));
    if (!data) return refuseSave("no \"data\" entry");
    // Empty text is what removeMissionReturnData writes. It means no mission to resume, and the
    // file is left in place.
    if (data->getString().empty()) {
        missionReturnFlg = false;
        currentWave = 1;
        return;
    }
    auto* friends = engine::as<engine::String>(root->objectForKey("friendsData"));
    auto* others = engine::as<engine::String>(root->objectForKey("othersData"));
    if (!friends || !others) return refuseSave("no \"friendsData\" or \"othersData\" entry");

    // Parsing into a separate object means that a save failing at its last entry has changed
    // nothing in the shared one.
    MissionReturnManager parsed;
    std::string reason;
    if (!parseSave(data->getString(), friends->getString(), others->getString(), parsed, reason))
        return refuseSave(reason);
    // The file is the whole truth: nothing of an earlier mission in memory
    // is merged into what was saved.
    *this = parsed;
}
