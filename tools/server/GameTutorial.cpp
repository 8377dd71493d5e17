// The tutorial's first unit on the local server: one of the six units to
// choose from, handed out once ("tutorial/card"), then locked and made the
// leader ("card/unit", the same check as the unit detail's "card/update").
#include "Game.h"

#include "Catalog.h"

#include <algorithm>
#include <set>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_GRANTED = "ユニットはすでに受け取っています";

// A unit's unique id: a text, or a whole number written as one.
bool unitId(const Json& v, std::string& out) {
    if (v.is<std::string>()) {
        out = v.get<std::string>();
        return !out.empty();
    }
    int64_t n = 0;
    if (!readIntLoose(v, n)) return false;
    out = std::to_string(n);
    return true;
}

}  // namespace

void Game::registerTutorialHandlers() {
    m_handlers["POST tutorial/card"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return tutorialCard(d, b);
    };
    m_handlers["PUT card/unit"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return cardUpdate(d, b);
    };
    // The units lent for the tutorial's first battles are given back with
    // "player/thinguse" {"things":{"Card":[{"id", "quantity": 1, "usetype": 0}, ...]}}; every other use
    // goes on to the general handler.
    auto general = m_handlers["PUT player/thinguse"];
    m_handlers["PUT player/thinguse"] = [this, general](JObject& d, const Query& q, const Json& b, int64_t p) {
        const Json& things = member(b, "things");
        if (things.is<JObject>() && things.get<JObject>().size() == 1 && member(things, "Card").is<JArray>())
            return giveBackLentUnits(d, member(things, "Card").get<JArray>());
        return general(d, q, b, p);
    };
}

Answer Game::tutorialCard(JObject& doc, const Json& body) {
    int64_t card = 0;
    if (!body.is<JObject>() || !body.get<JObject>().count("card_id") ||
        !readIntLoose(body.get<JObject>().at("card_id"), card))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    const std::vector<int>& choices = C::firstUnitCards();
    if (std::find(choices.begin(), choices.end(), card) == choices.end())
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    auto done = doc.find("tutorial_card_done");
    if (done != doc.end() && done->second.is<bool>() && done->second.get<bool>())
        return Answer::error(C::ERR_FIRST_UNIT_GRANTED, TXT_GRANTED);
    // Only while the account's tutorial is at the first-unit step.
    if (tutorialStep(doc) > C::TUTORIAL_STEP_FIRST_UNIT_LAST) return Answer::error(C::ERR_FIRST_UNIT_GRANTED, TXT_GRANTED);
    JObject balance;
    Answer err;
    if (!grant(doc, "Card", card, 1, balance, err)) return err;
    doc["tutorial_card_done"] = Json(true);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards"}));
    return Answer::ok(Json(answer));
}

// Only units of the lent cards, held by the player, go back; they leave the
// parties too. An empty list changes nothing.
Answer Game::giveBackLentUnits(JObject& doc, const JArray& units) {
    const std::vector<int>& lent = C::lentTutorialCards();
    std::set<std::string> ids;
    for (const Json& e : units) {
        std::string id;
        int64_t quantity = 0;
        if (!e.is<JObject>() || !unitId(member(e, "id"), id) || !readIntLoose(member(e, "quantity"), quantity) ||
            quantity != 1)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        bool found = false;
        for (const Json& c : arrAt(doc, "cards"))
            if (getStr(c, "id") == id && std::find(lent.begin(), lent.end(), getInt(c, "card_id")) != lent.end())
                found = true;
        if (!found) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        ids.insert(id);
    }
    JArray& cards = arrAt(doc, "cards");
    cards.erase(std::remove_if(cards.begin(), cards.end(), [&](const Json& c) { return ids.count(getStr(c, "id")) > 0; }),
                cards.end());
    for (Json& deck : arrAt(doc, "decks"))
        if (deck.is<JArray>())
            for (Json& slot : deck.get<JArray>())
                if (slot.is<std::string>() && ids.count(slot.get<std::string>())) slot = Json(std::string());
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playerdecks"}));
    return Answer::ok(Json(answer));
}

}  // namespace robolane_server
