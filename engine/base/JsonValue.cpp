// Conversion of parsed JSON values into engine objects: every scalar becomes
// an engine string (whole numbers "%.0f", other numbers "%f", booleans "1"
// and "0", null "0"), arrays and objects become engine arrays and
// dictionaries (object members in ascending byte order of their names).
// Texts are kept whole, whatever their length.
#include <picojson.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace engine {

namespace {

std::string formatNumber(double n) {
    char buffer[512];
    double rounded = std::round(n);
    if (std::fabs(n - rounded) < 0.000001) {
        std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    } else {
        std::snprintf(buffer, sizeof buffer, "%f", n);
    }
    return buffer;
}

Ref* convert(const picojson::value& value) {
    if (value.is<picojson::null>()) return new String("0");
    if (value.is<bool>()) return new String(value.get<bool>() ? "1" : "0");
    if (value.is<double>()) return new String(formatNumber(value.get<double>()));
    if (value.is<std::string>()) return new String(value.get<std::string>());
    if (value.is<picojson::array>()) {
        Array* array = new Array();
        try {
            for (const picojson::value& element : value.get<picojson::array>()) {
                Ref* child = convert(element);
                if (!child) continue;
                array->addObject(child);
                child->release();
            }
        } catch (...) {
            array->release();
            throw;
        }
        return array;
    }
    if (value.is<picojson::object>()) {
        Dictionary* dictionary = new Dictionary();
        try {
            for (const auto& member : value.get<picojson::object>()) {
                Ref* child = convert(member.second);
                if (!child) continue;
                dictionary->setObject(child, member.first);
                child->release();
            }
        } catch (...) {
            dictionary->release();
            throw;
        }
        return dictionary;
    }
    return nullptr;
}

}  // namespace

Ref* Ref::createWithJsonValue(const picojson::value& value) {
    try {
        return convert(value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace engine
