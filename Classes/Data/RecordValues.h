// Reading the members of records whose values come in more than one form:
// master-data rows hold texts, records made from a server answer (the
// lottery's draw results, the shops' articles) numbers and booleans.
#pragma once

#include <string>

#include "engine/base/Values.h"

namespace RecordValues {

// The member as a whole number (text, number or boolean); `fallback` when absent or not a number.
int intOf(const engine::Dictionary* record, const std::string& key, int fallback = 0);
bool boolOf(const engine::Dictionary* record, const std::string& key);
std::string textOf(const engine::Dictionary* record, const std::string& key);
// The dictionary at `index`, or null.
engine::Dictionary* at(const engine::Array* records, std::size_t index);
std::size_t countOf(const engine::Array* records);

}  // namespace RecordValues
