/*
 * Turns record members of differing value types into plain numbers, booleans and texts by trying
 * the value classes one after another. A null record gives the fallback, false or an empty text,
 * and a null array counts as empty, so reads can be chained without null checks in between.
 */
#include "Data/RecordValues.h"

#include <cerrno>
#include <cstdlib>

namespace RecordValues {

int intOf(const engine::Dictionary* record, const std::string& key, int fallback) {
    if (!record) return fallback;
    engine::Ref* value = record->objectForKey(key);
    // A null value fails every cast below and ends at the fallback.
    if (auto* i = dynamic_cast<engine::Integer*>(value)) return i->getValue();
    if (auto* b = dynamic_cast<engine::Bool*>(value)) return b->getValue() ? 1 : 0;
    if (auto* d = dynamic_cast<engine::Double*>(value)) return static_cast<int>(d->getValue());
    if (auto* f = dynamic_cast<engine::Float*>(value)) return static_cast<int>(f->getValue());
    if (auto* s = dynamic_cast<engine::String*>(value)) {
        const std::string& text = s->getString();
        if (text.empty()) return fallback;
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character it cannot use: "12abc" gives 12, while "abc" leaves
        // end at the start and gives the fallback. So does "3000000000", which does not fit an
        // int.
        if (end == text.c_str() || errno == ERANGE || n > 2147483647L || n < -2147483647L - 1) return fallback;
        return static_cast<int>(n);
    }
    return fallback;
}

bool boolOf(const engine::Dictionary* record, const std::string& key) {
    if (!record) return false;
    engine::Ref* value = record->objectForKey(key);
    if (auto* b = dynamic_cast<engine::Bool*>(value)) return b->getValue();
    // Texts must match exactly, so "2" and "TRUE" are false, while the number 2 goes on to intOf
    // and is true.
    if (auto* s = dynamic_cast<engine::String*>(value)) return s->getString() == "true" || s->getString() == "1";
    return intOf(record, key, 0) != 0;
}

std::string textOf(const engine::Dictionary* record, const std::string& key) {
    if (!record) return std::string();
    engine::Ref* value = record->objectForKey(key);
    if (auto* s = dynamic_cast<engine::String*>(value)) return s->getString();
    if (auto* i = dynamic_cast<engine::Integer*>(value)) return std::to_string(i->getValue());
    return std::string();
}

engine::Dictionary* at(const engine::Array* records, std::size_t index) {
    return records ? dynamic_cast<engine::Dictionary*>(records->objectAtIndex(index)) : nullptr;
}

std::size_t countOf(const engine::Array* records) { return records ? records->count() : 0; }

}  // namespace RecordValues
