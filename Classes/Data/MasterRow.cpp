#include "Data/MasterRow.h"

namespace MasterRow {

bool isEmpty(const engine::Dictionary* row) { return row == nullptr || row->count() == 0; }

int readInt(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->intValue() : 0;
}

unsigned readUnsigned(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->uintValue() : 0u;
}

float readFloat(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->floatValue() : 0.0f;
}

std::string readText(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->getString() : std::string();
}

bool readFlag(const engine::Dictionary* row, const char* column) { return readInt(row, column) != 0; }

engine::Array* splitCommaList(const std::string& text) {
    auto* list = engine::Array::create();
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != ',') piece += c;
        if (c == ',' || i + 1 == text.size()) {
            list->addObject(engine::String::create(piece));
            piece.clear();
        }
    }
    return list;
}

}  // namespace MasterRow
