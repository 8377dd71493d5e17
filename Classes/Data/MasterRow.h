// Reading helpers shared by the master records: every value of a master row
// is a text; an empty or missing text reads as 0, false or "".
#pragma once

#include <string>

#include "engine/base/Values.h"

namespace MasterRow {

// True for a null row or one without columns (no such row in the table).
bool isEmpty(const engine::Dictionary* row);

int readInt(const engine::Dictionary* row, const char* column);
unsigned readUnsigned(const engine::Dictionary* row, const char* column);
float readFloat(const engine::Dictionary* row, const char* column);
std::string readText(const engine::Dictionary* row, const char* column);
// An integer column read as a flag: true when not 0.
bool readFlag(const engine::Dictionary* row, const char* column);

// Splits a comma-separated text into engine strings, keeping every character
// of each piece: "1,2,3" gives three pieces, "1,,2" an empty middle piece, a
// trailing comma adds no piece and an empty text gives an empty list.
// The array is autoreleased.
engine::Array* splitCommaList(const std::string& text);

}  // namespace MasterRow
