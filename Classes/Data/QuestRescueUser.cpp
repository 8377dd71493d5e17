/*
 * Makes an autoreleased rescue candidate from a flat dictionary, such as the one
 * QuestRescueUserManager joins together from its JSON lists.
 */
#include "Data/QuestRescueUser.h"

#include "Data/JsonRead.h"

namespace {

// Accepts a number stored as an Integer or as text, so "12" and 12 both read as 12; other types
// give 0.
int integerOf(const engine::Dictionary* d, const char* key) {
    engine::Ref* object = d->objectForKey(key);
    if (auto* i = engine::as<engine::Integer>(object)) return i->getValue();
    if (auto* s = engine::as<engine::String>(object)) return JsonRead::textToInt(s->getString());
    return 0;
}

}  // namespace

QuestRescueUser* QuestRescueUser::createWithDicitonary(const engine::Dictionary* candidate) {
    auto* user = new QuestRescueUser();
    // A null candidate still yields a user, with empty texts and zeros.
    if (candidate) {
        user->m_playerId = candidate->valueForKey("id")->getString();
        user->m_name = candidate->valueForKey("name")->getString();
        user->m_playerCardId = candidate->valueForKey("playercard_id")->getString();
        user->m_lastLoginedAt = integerOf(candidate, "last_logined_at");
        user->m_friendCount = integerOf(candidate, "friend_count");
        user->m_cardId = integerOf(candidate, "card_id");
        user->m_cardLevel = integerOf(candidate, "level");
        user->m_skillLevel = integerOf(candidate, "skill_level");
    }
    user->autorelease();
    return user;
}
