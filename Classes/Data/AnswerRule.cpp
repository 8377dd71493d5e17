/*
 * Checks a parsed server answer against constant tables of lists, records and members, and reports
 * a plain yes or no without changing the answer or a store. accept() and acceptRefusal() both run
 * holds(), which tests the top object and its "errcode", then the three parts, then the required
 * paths, and then walks the tables through recordsFit() and listsFit(). Both end in membersFit()
 * and fits(), which compare one value with one Type. Row limits come from limitOf(), which joins
 * the fixed bound of a list with a holding limit from the answer or the held player. rowLimit()
 * gives the same number to callers that count rows themselves.
 */
#include "Data/AnswerRule.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerdataRows.h"

namespace AnswerRule {

namespace {

// How a member must look when it is present.
enum class Type {
    // An empty text passes, since the JSON type alone is tested.
    kText,        // a text
    kCount,       // a count (see the header)
    // A double holds every whole number up to 2^53 exactly. Raid points use this type as well, so
    // that they may go above the 2^31-1 that ends a count.
    kTime,        // seconds since 1970: a finite number from 0 to 2^53
    kTextOrNull,  // a text or null (a party slot without a unit)
    // Only the outer shape is tested here; the members inside such an object are not looked at.
    kObject,      // an object (read further by its screen)
};

// A member and the type it must have when it is there. An absent member is accepted, so naming one
// in a table does not make it required.
struct Member {
    const char* key;
    Type type;
};

// Which "playerstatus" limit bounds a list, besides its documented bound.
enum class Holding { kNone, kCards, kItems, kChips, kDecks };

// One array of rows under a parent object. The tables below fill it by position, with MEMBERS
// supplying both members and memberCount, so the order of the fields matters.
struct List {
    const char* name;
    // This is the one row member whose absence refuses the answer.
    const char* key;  // the member every row must carry as a text; null: rows have no key
    const Member* members;
    std::size_t memberCount;
    // Stays above 0 in every table, which lets limitOf() fall back on it and listsFit() cast it to
    // an unsigned size.
    int bound;  // the documented bound: at most this many rows
    Holding holding;
};

// One object under a parent. Unlike a List it has no key that must be present and no row limit.
struct Record {
    const char* name;
    const Member* members;
    std::size_t memberCount;
};

// Expands to two initialisers, the array and its length. It needs the array itself: with a
// pointer, sizeof would give the size of the pointer and a wrong count.
#define MEMBERS(name) name, sizeof name / sizeof name[0]

// ---- "playerdata" ----
constexpr Member kUnit[] = {{"card_id", Type::kCount},     {"level", Type::kCount},
                            {"skill_level", Type::kCount}, {"exp", Type::kCount},
                            {"vigility_count", Type::kCount}, {"created_at", Type::kCount},
                            {"lock", Type::kCount}};
// These are the fields besides the row's own "id", which the key of the list demands separately.
constexpr Member kChip[] = {{"rune_id", Type::kCount},
                            {"level", Type::kCount},
                            {"power", Type::kCount},
                            {"power_max", Type::kCount},
                            {"updated_at", Type::kCount}};
constexpr Member kWeapon[] = {{"passiveskill_id", Type::kCount}, {"level", Type::kCount}, {"created_at", Type::kCount}};
constexpr Member kCurrency[] = {{"currency_id", Type::kCount}, {"quantity", Type::kCount}};
constexpr Member kItem[] = {{"item_id", Type::kCount}, {"quantity", Type::kCount}};
// Both members are texts, like the "id" keys of the "playercards" and "playerrunes" rows. The
// "card_id" and "rune_id" inside those rows are counts, so the two kinds of id are not
// interchangeable.
constexpr Member kChipFitting[] = {{"playercard_id", Type::kText}, {"playerrune_id", Type::kText}};
constexpr Member kWeaponFitting[] = {{"playercard_id", Type::kText}, {"playerpassiveskill_id", Type::kText}};
constexpr Member kFactory[] = {{"factory_id", Type::kCount}, {"level", Type::kCount}};
constexpr Member kQuestStatus[] = {{"questcategory_id", Type::kCount},
                                   {"category_type", Type::kText},
                                   {"category_id", Type::kCount},
                                   {"quest_level", Type::kCount}};
// A null "playercard_id" passes here but would refuse the answer in the two fitting lists, which
// declare it as kText.
constexpr Member kDeckSlot[] = {{"deck_no", Type::kCount}, {"no", Type::kCount}, {"playercard_id", Type::kTextOrNull}};
constexpr Member kTutorial[] = {{"tutorial_no", Type::kCount}, {"progress", Type::kCount}};
constexpr Member kCollection[] = {{"card_id", Type::kCount}};
constexpr Member kFriendRow[] = {{"to_player_id", Type::kText}, {"player_id", Type::kText}, {"request", Type::kText}};
constexpr Member kVisit[] = {{"to_player_id", Type::kText}, {"created_at", Type::kCount}};

// The rows a store holds at most, whatever a limit says.
constexpr int kHoldingBound = 5000;

// Lists looked for under "playerdata". With a "card_count_limit" of 120, a "playercards" array of
// 121 rows is refused; with a limit of 6000 the bound of 5000 decides instead. Names that are not
// in this table are ignored, so a new list goes unchecked until it gets a row here.
constexpr List kPlayerdataLists[] = {
    {"playercards", "id", MEMBERS(kUnit), kHoldingBound, Holding::kCards},
    {"playerrunes", "id", MEMBERS(kChip), kHoldingBound, Holding::kChips},
    {"playerpassiveskills", "id", MEMBERS(kWeapon), kHoldingBound, Holding::kNone},
    {"playercurrencies", "id", MEMBERS(kCurrency), 16, Holding::kNone},
    {"playeritems", "id", MEMBERS(kItem), kHoldingBound, Holding::kItems},
    {"playercards_playerrunes", "id", MEMBERS(kChipFitting), kHoldingBound, Holding::kNone},
    {"playercards_playerpassiveskills", "id", MEMBERS(kWeaponFitting), kHoldingBound, Holding::kNone},
    {"playerfactory", "id", MEMBERS(kFactory), 16, Holding::kNone},
    {"playerqueststatuses", nullptr, MEMBERS(kQuestStatus), 10000, Holding::kNone},
    {"playerdecks", nullptr, MEMBERS(kDeckSlot), 200, Holding::kNone},
    {"playertutorials", nullptr, MEMBERS(kTutorial), 200, Holding::kNone},
    {"playercardcollections", nullptr, MEMBERS(kCollection), 10000, Holding::kNone},
    {"friends", "to_player_id", MEMBERS(kFriendRow), 500, Holding::kNone},
    {"friend_confirmations", "to_player_id", MEMBERS(kFriendRow), 500, Holding::kNone},
    {"othervisitedlogs", "id", MEMBERS(kVisit), 20, Holding::kNone},  // the page asked for
};

// The "id" is checked for its type only: a "player" object without one still passes, because
// records have no required key.
constexpr Member kPlayer[] = {{"id", Type::kText}};
constexpr Member kAccount[] = {{"name", Type::kText},
                               {"invitecode", Type::kText},
                               {"last_logined_at", Type::kTime},
                               {"logged_count", Type::kCount}};
// The card, item and rune limits below also bound the lists of the same answer through
// holdingLimit(), so they have to be counts before the rows are compared with them.
constexpr Member kStatus[] = {{"level", Type::kCount},
                              {"exp", Type::kCount},
                              {"sp", Type::kCount},
                              {"friend_count", Type::kCount},
                              {"playercard_id", Type::kText},
                              {"action_point", Type::kCount},
                              {"action_point_limit", Type::kCount},
                              {"friend_count_limit", Type::kCount},
                              {"card_count_limit", Type::kCount},
                              {"item_count_limit", Type::kCount},
                              {"rune_count_limit", Type::kCount},
                              {"deck_count_limit", Type::kCount},
                              {"action_point_recovered_at", Type::kTime},
                              {"general_life_point", Type::kCount}};
constexpr Member kProfile[] = {{"profile", Type::kText}};
constexpr Member kPayment[] = {{"amount", Type::kCount}};
// Describes the single record "playercard", not the rows of "playercards", which follow kUnit or
// kOtherCard.
constexpr Member kLeader[] = {{"id", Type::kText}, {"card_id", Type::kCount}, {"level", Type::kCount},
                              {"skill_level", Type::kCount}};

// Used twice by holds(): for "playerdata" and again for "data". A change here therefore affects
// both parts.
constexpr Record kPlayerdataRecords[] = {
    {"player", MEMBERS(kPlayer)},          {"playeraccount", MEMBERS(kAccount)},
    {"playerstatus", MEMBERS(kStatus)},    {"playerprofile", MEMBERS(kProfile)},
    {"playerpaymentage_limit", MEMBERS(kPayment)}, {"playercard", MEMBERS(kLeader)},
};

// ---- "othersdata": other players, at most a screen's worth ----
constexpr Member kNone[] = {{"id", Type::kText}};
constexpr Member kOtherAccount[] = {{"name", Type::kText},
                                    {"invitecode", Type::kText},
                                    {"last_logined_at", Type::kTime},
                                    {"logged_count", Type::kCount}};
constexpr Member kOtherStatus[] = {{"playercard_id", Type::kText}, {"friend_count", Type::kCount}, {"level", Type::kCount}};
constexpr Member kOtherCard[] = {{"card_id", Type::kCount}, {"level", Type::kCount}, {"skill_level", Type::kCount}};
constexpr int kOthersBound = 200;

// The key differs by list: accounts and statuses are told apart by "player_id", while players and
// cards carry their own "id". None has a holding limit, so the held player's limits do not shrink
// these lists.
constexpr List kOthersLists[] = {
    {"players", "id", MEMBERS(kNone), kOthersBound, Holding::kNone},
    {"playeraccounts", "player_id", MEMBERS(kOtherAccount), kOthersBound, Holding::kNone},
    {"playerstatuses", "player_id", MEMBERS(kOtherStatus), kOthersBound, Holding::kNone},
    {"playercards", "id", MEMBERS(kOtherCard), kOthersBound, Holding::kNone},
};

// ---- "data" of the present list, and the top-level lists ----
constexpr Member kPresent[] = {{"thing_type", Type::kText}, {"thing_id", Type::kCount}, {"quantity", Type::kCount},
                               {"summary", Type::kText},    {"created_at", Type::kTime}};
// rowLimit() takes this table as exactly one entry through the last branch of its size choice, so
// a second entry needs a sizeof there too.
constexpr List kDataLists[] = {{"playerpresents", "id", MEMBERS(kPresent), 50, Holding::kNone}};  // the page asked for
constexpr Member kMessage[] = {{"from_player_id", Type::kText}, {"to_player_id", Type::kText},
                               {"summary", Type::kText},        {"created_at", Type::kTime}};
constexpr Member kClearedQuest[] = {{"questcategory_id", Type::kCount}, {"category_id", Type::kCount},
                                    {"area_no", Type::kCount},          {"stage_no", Type::kCount},
                                    {"quest_level", Type::kCount},      {"questgrade_id", Type::kCount},
                                    {"cleared_count", Type::kCount}};
// Whatever is inside the two objects passes, so a reader of them has to check the types itself.
constexpr Member kRaidEntry[] = {{"raidbosspass", Type::kObject}, {"raidboss", Type::kObject}};
// The parent of these lists is the answer itself, so their names share one level with "errcode",
// "playerdata" and "balance".
constexpr List kTopLists[] = {
    {"messages", "id", MEMBERS(kMessage), 100, Holding::kNone},  // the page asked for
    // One row per quest and grade of an area (or a stage) the player cleared.
    {"cleared_stages", nullptr, MEMBERS(kClearedQuest), 2000, Holding::kNone},
    {"cleared_areas", nullptr, MEMBERS(kClearedQuest), 2000, Holding::kNone},
    // The raid boss passes held: one per live raid event.
    {"raid", nullptr, MEMBERS(kRaidEntry), 100, Holding::kNone},
};

// ---- records and members at the top ----
constexpr Member kRaidInfo[] = {{"event_id", Type::kCount}, {"point", Type::kTime}, {"total_point", Type::kTime}};
constexpr Member kFriendGauge[] = {{"friendgauge_point", Type::kCount}};
constexpr Record kTopRecords[] = {{"info", MEMBERS(kRaidInfo)}, {"playerfriendgauge", MEMBERS(kFriendGauge)}};
// Plain values at the top, checked as if the whole answer were one row.
constexpr Member kTopMembers[] = {{"server_ts", Type::kTime}};

#undef MEMBERS

// Tests one value against one Type. The type is asked with is<>() before each get<>(), because
// picojson's get<>() fails on a value of another type.
bool fits(Type type, const picojson::value& value) {
    switch (type) {
        case Type::kText: return value.is<std::string>();
        case Type::kCount: return isCount(value);
        case Type::kTime:
            return value.is<double>() && std::isfinite(value.get<double>()) && value.get<double>() >= 0 &&
                   value.get<double>() <= 9007199254740992.0;
        case Type::kTextOrNull: return value.is<std::string>() || value.is<picojson::null>();
        case Type::kObject: return value.is<picojson::object>();
    }
    // Each Type returns inside the switch; a value outside the enum is refused.
    return false;
}

// Looks up the declared members in the row and stops at the first misfit. Members of the row that
// the table does not name are ignored, so the server can add fields without an answer being
// refused.
bool membersFit(const picojson::object& row, const Member* members, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto it = row.find(members[i].key);
        if (it != row.end() && !fits(members[i].type, it->second)) return false;
    }
    return true;
}

// Checks one row in three steps: it is an object, it carries the key as a text when the list names
// one, and its declared members fit. For "friends" a row without "to_player_id" fails at the key,
// although membersFit() alone would let it pass.
bool rowFits(const List& list, const picojson::value& row) {
    if (!row.is<picojson::object>()) return false;
    const picojson::object& members = row.get<picojson::object>();
    if (list.key) {
        auto key = members.find(list.key);
        if (key == members.end() || !key->second.is<std::string>()) return false;
    }
    return membersFit(members, list.members, list.memberCount);
}

// Gives null for a "playerstatus" that is absent or not an object, so the caller can go on to the
// held player.
const picojson::value* statusOf(const picojson::value& answer) {
    const picojson::value* status = JsonRead::member(JsonRead::member(answer, "playerdata"), "playerstatus");
    return JsonRead::isObject(status) ? status : nullptr;
}

// The holding limit: the answer's "playerstatus" when it sends one, else the
// held player's; 0 when none is known.
int holdingLimit(Holding holding, const picojson::value& answer) {
    // Must come first: kNone is index 0 of kKeys, where there is no name to look up.
    if (holding == Holding::kNone) return 0;
    // Indexed by the number of the Holding, so the order must match the enum: kCards is 1 and
    // finds "card_count_limit".
    static const char* const kKeys[] = {nullptr, "card_count_limit", "item_count_limit", "rune_count_limit",
                                        "deck_count_limit"};
    const char* key = kKeys[static_cast<int>(holding)];
    // The answer's own limit comes first, so an answer that raises the limit and sends the extra
    // rows together is measured by the new limit. With 100 held and 110 sent, 105 cards fit.
    if (const picojson::value* status = statusOf(answer)) {
        const picojson::value* limit = JsonRead::member(*status, key);
        // Inside holds() the records were checked before, so a limit found here is already a
        // count. rowLimit() can be called without that check, and a limit of another type then
        // falls through to the held player.
        if (limit && isCount(*limit)) return JsonRead::toInt(limit);
    }
    PlayerModel* player = Player::sharedInstance();
    switch (holding) {
        case Holding::kCards: return player->getCardCountLimit();
        case Holding::kItems: return player->getItemCountLimit();
        case Holding::kChips: return player->getRuneCountLimit();
        case Holding::kDecks: return player->getDeckCountLimit();
        case Holding::kNone: break;
    }
    return 0;
}

// Takes the smaller of holding limit and bound. A holding limit of 0 counts as unknown rather than
// as room for no rows, so the bound applies: 0 with a bound of 5000 gives 5000.
int limitOf(const List& list, const picojson::value& answer) {
    int holding = holdingLimit(list.holding, answer);
    return holding > 0 && holding < list.bound ? holding : list.bound;
}

// The reader that read the list while the text was read, when one did.
const RecordRows::ListReader* readerOf(const PlayerdataRows* lists, const char* name) {
    if (!lists) return nullptr;
    // The two arrays run in parallel: readers[i] belongs to names[i]. Adding a reader means adding
    // to both at the same place.
    const RecordRows::ListReader* readers[] = {&lists->units, &lists->chipFittings, &lists->weaponFittings,
                                               &lists->chips, &lists->weapons};
    const char* names[] = {"playercards", "playercards_playerrunes", "playercards_playerpassiveskills", "playerrunes",
                           "playerpassiveskills"};
    // A reader that did not find its list gives null, and listsFit() then checks the rows in the
    // tree instead.
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (std::strcmp(names[i], name) == 0) return readers[i]->found() ? readers[i] : nullptr;
    return nullptr;
}

// Checks those lists of one parent that are present; an absent list is skipped. The parent must
// already be known to be an object. The whole answer is passed along as well, because the limits
// sit under "playerdata" whichever parent is being checked.
bool listsFit(const picojson::value& parent, const List* lists, std::size_t count, const picojson::value& answer,
              const PlayerdataRows* read) {
    const picojson::object& members = parent.get<picojson::object>();
    for (std::size_t i = 0; i < count; ++i) {
        const List& list = lists[i];
        auto it = members.find(list.name);
        if (it == members.end()) continue;
        if (!it->second.is<picojson::array>()) return false;
        const std::size_t limit = static_cast<std::size_t>(limitOf(list, answer));
        // When a reader took the rows, the array in the tree is empty and would pass at any size.
        // The reader's own count and its note of a broken row are used instead, and the tree is
        // not looked at.
        if (const RecordRows::ListReader* reader = read ? readerOf(read, list.name) : nullptr) {
            if (reader->broken() || reader->itemCount() > limit) return false;
            continue;
        }
        const picojson::array& rows = it->second.get<picojson::array>();
        // The size is compared before the rows are walked, so an oversized list is refused without
        // reading a row.
        if (rows.size() > limit) return false;
        for (const picojson::value& row : rows)
            if (!rowFits(list, row)) return false;
    }
    return true;
}

// Like listsFit() for single objects. A record sent as null is present but not an object, so it
// refuses the answer.
bool recordsFit(const picojson::value& parent, const Record* records, std::size_t count) {
    const picojson::object& members = parent.get<picojson::object>();
    for (std::size_t i = 0; i < count; ++i) {
        auto it = members.find(records[i].name);
        if (it == members.end()) continue;
        if (!it->second.is<picojson::object>()) return false;
        if (!membersFit(it->second.get<picojson::object>(), records[i].members, records[i].memberCount)) return false;
    }
    return true;
}

// "balance": what the answer granted, kind to (id to count).
bool balanceFits(const picojson::value& balance) {
    if (!balance.is<picojson::object>()) return false;
    for (const auto& kind : balance.get<picojson::object>()) {
        if (!kind.second.is<picojson::object>()) continue;  // a kind the game does not read
        // An id granted twice cannot show up here, since an object holds each name once; the
        // counts are tested one by one and not summed.
        for (const auto& grant : kind.second.get<picojson::object>())
            if (!isCount(grant.second)) return false;
    }
    return true;
}

// The part under `name`: absent (true, *part null), an object (true), or
// anything else (false).
bool partOf(const picojson::object& answer, const char* name, const picojson::value** part) {
    auto it = answer.find(name);
    *part = nullptr;
    // Absent and null differ: a part sent as JSON null is found by the search and fails the object
    // test that follows.
    if (it == answer.end()) return true;
    if (!it->second.is<picojson::object>()) return false;
    *part = &it->second;
    return true;
}

// True when the member at the path ("playerdata.playercurrencies": names from
// the top, parted by dots) is there.
bool present(const picojson::value& answer, const char* path) {
    // Goes down one name per turn. For "playerdata.playercurrencies" the first turn cuts out
    // "playerdata" and moves past the dot; the second finds no dot, so its lookup decides the
    // result. A missing part on the way ends the loop with false.
    const picojson::value* at = &answer;
    for (const char* name = path; at;) {
        const char* end = std::strchr(name, '.');
        std::string part = end ? std::string(name, end) : std::string(name);
        at = JsonRead::member(*at, part.c_str());
        if (!end) return at != nullptr;
        name = end + 1;
    }
    return false;
}

}  // namespace

// NaN and infinities fail first. 2147483647 passes and 2147483648 does not; INT_MAX converts to
// double without rounding, so the upper edge is exact. The test concerns the range alone, not
// whether the number is whole.
bool isCount(double number) { return std::isfinite(number) && number >= 0 && number <= static_cast<double>(INT_MAX); }

bool isCount(const picojson::value& value) { return value.is<double>() && isCount(value.get<double>()); }

namespace {

// The rule; `refusal`: the answer may carry any number as its "errcode".
bool holds(const picojson::value& answer, std::initializer_list<const char*> required, const PlayerdataRows* lists,
           bool refusal) {
    if (!answer.is<picojson::object>()) return false;
    const picojson::object& top = answer.get<picojson::object>();
    auto code = top.find("errcode");
    // A present "errcode" must be a number in both modes, so a text "0" is refused. Without
    // `refusal` it must also equal 0.
    if (code != top.end() && !(code->second.is<double>() && (refusal || code->second.get<double>() == 0)))
        return false;

    const picojson::value* playerdata = nullptr;
    const picojson::value* others = nullptr;
    const picojson::value* data = nullptr;
    // Finds the three parts and proves that each is an object or absent. The table checks below
    // rely on this, as they call get<picojson::object>() on the parent without asking again.
    if (!partOf(top, "playerdata", &playerdata) || !partOf(top, "othersdata", &others) || !partOf(top, "data", &data))
        return false;
    // Tests presence only; the shape of a required member is left to the tables below.
    for (const char* path : required)
        if (!present(answer, path)) return false;
    if (playerdata) {
        // Records go before lists so that a "playerstatus" limit of the wrong type refuses the
        // answer before a row is measured against it.
        if (!recordsFit(*playerdata, kPlayerdataRecords, sizeof kPlayerdataRecords / sizeof kPlayerdataRecords[0]))
            return false;
        if (!listsFit(*playerdata, kPlayerdataLists, sizeof kPlayerdataLists / sizeof kPlayerdataLists[0], answer,
                      lists))
            return false;
    }
    // No readers are passed here: they are matched by name alone, and "playercards" also exists
    // under "othersdata". Passing `lists` would judge the other players' cards by the reader of
    // the player's own units.
    if (others && !listsFit(*others, kOthersLists, sizeof kOthersLists / sizeof kOthersLists[0], answer, nullptr))
        return false;
    if (data && !listsFit(*data, kDataLists, sizeof kDataLists / sizeof kDataLists[0], answer, nullptr)) return false;
    // Some answers send the player's records under "data" (the payment's spending).
    if (data && !recordsFit(*data, kPlayerdataRecords, sizeof kPlayerdataRecords / sizeof kPlayerdataRecords[0]))
        return false;
    if (!listsFit(answer, kTopLists, sizeof kTopLists / sizeof kTopLists[0], answer, nullptr)) return false;
    if (!recordsFit(answer, kTopRecords, sizeof kTopRecords / sizeof kTopRecords[0])) return false;
    if (!membersFit(top, kTopMembers, sizeof kTopMembers / sizeof kTopMembers[0])) return false;
    auto balance = top.find("balance");
    // An absent "balance" is fine, but a null one is refused.
    if (balance != top.end() && !balanceFits(balance->second)) return false;
    return true;
}

}  // namespace

bool accept(const picojson::value& answer, std::initializer_list<const char*> required, const PlayerdataRows* lists) {
    return holds(answer, required, lists, false);
}

// Requires the "errcode" to exist, which holds() does not, and leaves its type to holds(). Any
// number is enough, 0 included. No paths are required and no readers are used, so all rows are
// checked in the tree.
bool acceptRefusal(const picojson::value& answer) {
    if (!answer.is<picojson::object>()) return false;
    const picojson::object& top = answer.get<picojson::object>();
    auto code = top.find("errcode");
    return code != top.end() && holds(answer, {}, nullptr, true);
}

// Searches the four tables in order and stops at the first match. "playercards" is in two of them
// and gives the player's own limit, not the 200 of "othersdata".
int rowLimit(const char* name, const picojson::value& answer) {
    for (const List* group : {kPlayerdataLists, kOthersLists, kDataLists, kTopLists}) {
        // `group` is only a pointer, so the length has to be taken from the array it came from.
        std::size_t count = group == kPlayerdataLists ? sizeof kPlayerdataLists / sizeof kPlayerdataLists[0]
                            : group == kOthersLists   ? sizeof kOthersLists / sizeof kOthersLists[0]
                            : group == kTopLists      ? sizeof kTopLists / sizeof kTopLists[0]
                                                      : 1;
        for (std::size_t i = 0; i < count; ++i)
            if (std::strcmp(group[i].name, name) == 0) return limitOf(group[i], answer);
    }
    return 0;
}

}  // namespace AnswerRule
