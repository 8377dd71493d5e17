/*
 * Turns one switch row into a record, mapping the type word to a number.
 */
#include "Data/PublicSwitch.h"

#include "Data/JsonRead.h"

PublicSwitch* PublicSwitch::createWithJson(const picojson::value& row) {
    auto* s = new PublicSwitch();
    s->m_id = JsonRead::textOf(row, "id");
    s->m_categoryId = JsonRead::intOf(row, "publiccategory_id");
    std::string type = JsonRead::textOf(row, "publictype");
    // Both words give 1; a word matching neither branch leaves the type at kTypeUnknown, which
    // isPublic treats as not public.
    if (type == "limited" || type == "private") {
        s->m_type = kTypeLimited;
    } else if (type == "public") {
        s->m_type = kTypePublic;
    }
    s->m_versionIos = JsonRead::textOf(row, "ios");
    s->m_versionAndroid = JsonRead::textOf(row, "android");
    s->autorelease();
    return s;
}
