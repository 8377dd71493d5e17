// The mission-resume store: the quest being played, the party, the state of
// the battle at the start of the current wave and the battle's drop pool,
// kept in the file "systemFont" under the writable path so that a mission
// interrupted by the system can be resumed at the wave where it stood.
//
// The file is a property list whose "data" entry is JSON text. It lives on
// the device and can be damaged or edited, so loading checks every value and
// refuses (and removes) a save that fails a check.
#pragma once

#include <picojson.h>

#include <cstdint>
#include <map>
#include <string>

class MissionReturnManager {
public:
    // Offset added to most integers of the file (read back by subtracting it).
    static constexpr int32_t kStoreOffset = 0x5A3C71;  // small enough that float(K + q) is exact
    // Name of the save under the writable path.
    static constexpr const char* kFileName = "systemFont";

    // Ranges a loaded save must respect.
    static constexpr int kSlotCount = 5;
    static constexpr int kDeckCount = 7;
    static constexpr int kMaxUnitLevel = 30;
    static constexpr int kMaxWave = 100;
    static constexpr int kMaxVq = 99999;
    static constexpr int kMaxVqLevel = 10;
    static constexpr int kMaxListCount = 10000;

    static MissionReturnManager* sharedManager();

    // Writes the file (through a temporary file and a rename, so a failed
    // write keeps the previous save). False when it could not be written.
    bool saveMissionReturnData();
    // Reads the file into the store. missionReturnFlg tells whether a mission
    // can be resumed. A save that fails any check is refused: it is removed,
    // nothing of it is used and missionReturnFlg becomes false.
    void loadMissionReturnData();
    // Rewrites the file with an empty "data", clears the flag and sets the
    // wave to 1; the drop pool and the got items are emptied too.
    void removeMissionReturnData();

    void setUnitData(int slot, bool onField, int level, int form);
    void setFriendsJsonValue(const picojson::value& friends, const picojson::value& others);
    // Each adds the entries of the map; an id already held keeps its quantity.
    void setGetingItems(const std::map<int, int>& items);
    // The got items become exactly these (the battle's count at a wave start).
    void replaceGotItems(const std::map<int, int>& items) { m_gotItems = items; }
    void setanotherGetItems(const std::map<int, int>& items);
    void setanotherGetItems_Passiveskill(const std::map<int, int>& items);
    void setanotherGetItems_Rune(const std::map<int, int>& items);
    void setdropItems(const std::map<int, float>& items);

    const std::map<int, bool>& getSortieMap() const { return m_sortie; }
    const std::map<int, int>& getLevelMap() const { return m_level; }
    const std::map<int, int>& getFormMap() const { return m_form; }
    const std::map<int, int>& getGotItems() const { return m_gotItems; }
    const std::map<int, int>& getUnitDrops() const { return m_unitDrops; }
    const std::map<int, int>& getWeaponDrops() const { return m_weaponDrops; }
    const std::map<int, int>& getChipDrops() const { return m_chipDrops; }
    const std::map<int, float>& getDropItems() const { return m_dropItems; }
    const picojson::value& getFriendsJsonValue() const { return m_friends; }
    const picojson::value& getOthersJsonValue() const { return m_others; }

    // The full path of the save.
    static std::string filePath();
    // The JSON text of "data" for the store as it is now.
    std::string dataJson() const;
    // Back to the creation defaults (tests).
    void resetForTest();

    // ---- scalar fields, read and written directly by the battle and the
    // preparation screens ----
    bool missionReturnFlg = false;
    int32_t questCategoryId = 1;
    int32_t categoryId = 1;
    int32_t areaNo = 1;
    int32_t stageNo = 1;
    int32_t questNo = 1;
    int32_t selectDifficulity = 0;
    int32_t currentDeckNo = 0;
    int32_t currentWave = 1;
    int32_t skillStone = 0;
    int32_t zeltGold = 0;
    int32_t parts = 0;
    int32_t tool = 0;
    int32_t vq = 0;
    int32_t vqgetuplv = 0;
    int32_t rescue = 0;
    int32_t pbaseHp = 0;
    int32_t ebaseHp = 0;
    int32_t vyriumCubeNum = 0;
    bool vyriumCubeFlg = true;
    int32_t tornadoNum = 0;
    bool tornadoFlg = true;
    float time = 0.0f;

private:
    MissionReturnManager() = default;
    // Parses "data" (and the two JSON texts) into `out`; false with a reason.
    static bool parseSave(const std::string& data, const std::string& friendsText,
                          const std::string& othersText, MissionReturnManager& out, std::string& reason);
    void refuseSave(const std::string& reason);

    std::map<int, bool> m_sortie;
    std::map<int, int> m_level;
    std::map<int, int> m_form;
    std::map<int, int> m_gotItems;
    std::map<int, int> m_unitDrops;
    std::map<int, int> m_weaponDrops;
    std::map<int, int> m_chipDrops;
    std::map<int, float> m_dropItems;
    picojson::value m_friends;
    picojson::value m_others;
};
