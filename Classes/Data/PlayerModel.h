// The logged-in player's own state on top of the account: experience, action
// points with their recovery clock, holding limits, profile, tutorial
// progress, spending record, the unit list in display order and the party
// rows. Filled from the "playerdata" object of the server's answers.
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/User.h"
#include "engine/base/Values.h"

class Unit;

class PlayerModel : public User {
public:
    // A unit comparison: true when a goes before b.
    using SortFunction = bool (*)(Unit* a, Unit* b);

    // A separate model with the initial values (autoreleased).
    static PlayerModel* create();
    PlayerModel();
    ~PlayerModel() override;
    virtual bool init() { return true; }

    virtual engine::Array* getPlayerUnit() const { return m_playerUnit; }
    virtual void setPlayerUnit(engine::Array* units);
    virtual engine::Array* getPartyInfo() const { return m_partyInfo; }
    virtual void setPartyInfo(engine::Array* rows);
    virtual engine::Array* getLoginInfo() const { return m_loginInfo; }
    virtual void setLoginInfo(engine::Array* rows);
    virtual int getMaxUnitCount() const { return m_maxUnitCount; }
    virtual void setMaxUnitCount(int value) { m_maxUnitCount = value; }
    virtual int getExp() const { return m_exp; }
    virtual void setExp(int value) { m_exp = value; }
    virtual int getSp() const { return m_sp; }
    virtual void setSp(int value) { m_sp = value; }
    virtual int getActionPoint() const { return m_actionPoint; }
    virtual void setActionPoint(int value) { m_actionPoint = value; }
    virtual int getActionPointLimit() const { return m_actionPointLimit; }
    virtual void setActionPointLimit(int value) { m_actionPointLimit = value; }
    virtual int getFriendCountLimit() const { return m_friendCountLimit; }
    virtual void setFriendCountLimit(int value) { m_friendCountLimit = value; }
    virtual int getCardCountLimit() const { return m_cardCountLimit; }
    virtual void setCardCountLimit(int value) { m_cardCountLimit = value; }
    virtual int getItemCountLimit() const { return m_itemCountLimit; }
    virtual void setItemCountLimit(int value) { m_itemCountLimit = value; }
    virtual int getRuneCountLimit() const { return m_runeCountLimit; }
    virtual void setRuneCountLimit(int value) { m_runeCountLimit = value; }
    virtual int getDeckCountLimit() const { return m_deckCountLimit; }
    virtual void setDeckCountLimit(int value) { m_deckCountLimit = value; }
    virtual int getGeneralLifePoint() const { return m_generalLifePoint; }
    virtual void setGeneralLifePoint(int value) { m_generalLifePoint = value; }
    virtual long getActionPointRecoveredAt() const { return m_actionPointRecoveredAt; }
    virtual void setActionPointRecoveredAt(long value) { m_actionPointRecoveredAt = value; }
    virtual std::string getProfile() const { return m_profile; }
    virtual void setProfile(std::string profile) { m_profile = std::move(profile); }
    virtual std::string getFriendCode() const { return m_friendCode; }
    virtual void setFriendCode(std::string code) { m_friendCode = std::move(code); }
    virtual int getUnitSortMode() const { return m_unitSortMode; }
    virtual void setUnitSortMode(int mode) { m_unitSortMode = mode; }
    virtual int getPaymentAmount() const { return m_paymentAmount; }
    virtual void setPaymentAmount(int amount) { m_paymentAmount = amount; }

    // Applies every part of a "playerdata" object that is present with the
    // expected JSON type; other parts leave their fields alone. True.
    virtual bool initWithJson(const picojson::value& playerdata);
    virtual void setAccountWithJson(const picojson::value& account);
    // Status fields, then the "action points full" notification.
    virtual void setStatusWithJson(const picojson::value& status);
    virtual void setPaymentageWithJson(const picojson::value& limit);
    // Merges the rows {"tutorial_no", "progress"} into the progress map.
    virtual void setTutorialsWithJson(const picojson::value& rows);

    void setProfileWithJson(const picojson::value& profile);
    // Replaces the login info with the rows of "loginprize" (a new array).
    void setLoginBonusWithJson(const picojson::value& logindata);
    void setQuestRescueBonusWithJson(const picojson::value& bonus);

    // Progress of a tutorial track; fallback when the track is unknown.
    int getTutorialProgress(int tutorialNo, int fallback = 0) const;
    const std::map<int, int>& getTutorialProgressMap() const { return m_tutorialProgress; }

    // The player's current action points: the stored count plus one point
    // per 300 s since the server's recovery time, at most the limit.
    static int getRecoveredAp();
    // The held unit whose server id is the player card id, or null.
    static Unit* getLeaderUnit();

    // Reorders the player unit list by the mode (0..21), stores the mode and
    // writes it to the settings. Units with equal keys keep a fixed order:
    // larger card id first, then server id.
    void sortUnit(int mode);
    // The comparison of a mode; null outside 0..21.
    static SortFunction getSortFunction(int mode);

    static bool sortDeckDesc(Unit* a, Unit* b);
    static bool sortRarityDesc(Unit* a, Unit* b);
    static bool sortRarityAsc(Unit* a, Unit* b);
    static bool sortLevelDesc(Unit* a, Unit* b);
    static bool sortAtkDesc(Unit* a, Unit* b);
    static bool sortAtkDescVehicle(Unit* a, Unit* b);
    static bool sortDefDesc(Unit* a, Unit* b);
    static bool sortDefDescVehicle(Unit* a, Unit* b);
    static bool sortHpDesc(Unit* a, Unit* b);
    static bool sortElementAsc(Unit* a, Unit* b);
    static bool sortSpeedDesc(Unit* a, Unit* b);
    static bool sortSpeedDescVehicle(Unit* a, Unit* b);
    static bool sortReachDesc(Unit* a, Unit* b);
    static bool sortReachDescVehicle(Unit* a, Unit* b);
    static bool sortToughnessDesc(Unit* a, Unit* b);
    static bool sortToughnessDescVehicle(Unit* a, Unit* b);
    static bool sortBonusVyDesc(Unit* a, Unit* b);
    static bool sortWeaponAsc(Unit* a, Unit* b);
    static bool sortProtectorAsc(Unit* a, Unit* b);
    static bool sortNewDesc(Unit* a, Unit* b);
    static bool sortNewAsc(Unit* a, Unit* b);
    static bool sortCardIdAsc(Unit* a, Unit* b);

protected:
    void scheduleApNotification();

    engine::Array* m_playerUnit = nullptr;
    engine::Array* m_partyInfo = nullptr;
    engine::Array* m_loginInfo = nullptr;
    int m_maxUnitCount = 0;
    int m_exp = 0;
    int m_sp = 0;
    int m_actionPoint = 0;
    int m_actionPointLimit = 0;
    int m_friendCountLimit = 0;
    int m_cardCountLimit = 0;
    int m_itemCountLimit = 0;
    int m_runeCountLimit = 0;
    int m_deckCountLimit = 0;
    int m_generalLifePoint = 0;
    long m_actionPointRecoveredAt = 0;
    std::string m_profile;
    std::string m_friendCode;
    int m_unitSortMode = 19;
    int m_paymentAmount = -1;
    std::map<int, int> m_tutorialProgress;
};
