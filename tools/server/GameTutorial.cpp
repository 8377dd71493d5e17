// The tutorial's first unit on the local server: one of the six units to
// choose from, handed out once ("tutorial/card"), then locked and made the
// leader ("card/unit", the same check as the unit detail's "card/update").
#include "Game.h"

#include "Catalog.h"

#include <algorithm>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_GRANTED = "ユニットはすでに受け取っています";

}  // namespace

void Game::registerTutorialHandlers() {
    m_handlers["POST tutorial/card"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return tutorialCard(d, b);
    };
    m_handlers["PUT card/unit"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return cardUpdate(d, b);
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
    JObject balance;
    Answer err;
    if (!grant(doc, "Card", card, 1, balance, err)) return err;
    doc["tutorial_card_done"] = Json(true);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards"}));
    return Answer::ok(Json(answer));
}

}  // namespace robolane_server
