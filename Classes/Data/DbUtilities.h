// Master-data queries shared by the screens: lotteries open now, shop
// articles, client texts, names of things, code-entry windows, factory levels,
// profile lines and a few quest lookups. Nothing is cached.
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Values.h"

class DbUtilities {
public:
    static DbUtilities* sharedInstance();

    // Row sets marked "+1" hand the caller one reference to release; null on
    // failure. Dictionaries are autoreleased.

    // Lotteries open now in Japan time, at most four, by id (+1).
    engine::Array* getActiveGacha();
    // The open lottery of the category (the last when several; empty when none).
    engine::Dictionary* getGacha(int gachaCategoryId);
    engine::Array* getGachacosts(int gachaId);                                // +1
    engine::Array* getGachaShowcase(int gachaId);                             // +1, rarest first
    engine::Array* getGachaShowcaseWithRarity(int gachaId, int minRarity);    // +1, rarest first

    // Medal-shop articles of one thing type outside shop 2 (+1).
    engine::Array* getMedalshopThings(const std::string& thingType);
    // The coin packs, each "name" replaced by its display name (+1).
    engine::Array* getPurchases();

    // "txt_jp" of the first row of the table whose "txt_key" is the key
    // (autoreleased); null when there is none. The table must be one of the
    // program's own table names.
    engine::String* getMessage(const std::string& table, const std::string& key);
    engine::String* getMessage(const std::string& key);

    // Table of a thing type ("Card" -> "cards", ...); "" for other types.
    std::string convertThingTypeToTableName(const std::string& thingType);
    // The thing's "name"; "" for an unknown type or id.
    std::string convertThingToName(const std::string& thingType, int id);
    // A server "balance" object as display rows "name_and_amount",
    // "thing_type", "thing_id" (autoreleased).
    engine::Array* convertBalanceJsonToCcarray(const picojson::value& json);

    // Serial-code campaigns open now in local time (+1).
    engine::Array* getCampaignList();
    // True while an invite-code entry period is open in local time.
    bool isInvitecodeEntry();

    int getFriendGaugeMax();
    engine::Array* getFactoryLevels();                 // +1
    engine::Dictionary* getFactoryLevels(int level);   // null when none
    // Experience of the factory levels fromLevel to toLevel, both included.
    int sumFactoryLevelsExp(int fromLevel, int toLevel);
    std::string getSkillserif(int cardId);
    engine::Array* getUniteSkillCastRequirements();    // +1

    int getAreaNo(int questLevel);
    // "area_no", "stage_no", "quest_no" of the day-of-week special of the
    // category (empty when none).
    engine::Dictionary* getQuestFromDayOfWeek(int categoryId);

    // Now from the engine clock: Japan time "%Y-%m-%d %H:%M:%S", and local time
    // in the given format.
    static std::string japanTimeText();
    static std::string localTimeText(const char* format);

private:
    DbUtilities() = default;
};
