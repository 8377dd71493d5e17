// Conversion of JSON into engine objects: every scalar becomes an engine
// string (whole numbers "%.0f", other numbers "%f", booleans "1" and "0",
// null "0"), arrays and objects become engine arrays and dictionaries
// (object members in ascending byte order of their names; of a name given
// twice the last value counts). Texts are kept whole, whatever their length.
//
// Two ways in: from a parsed value tree (createWithJsonValue), and straight
// from the text (createWithJsonText), where the shared reader's parse context
// builds the engine objects as it goes, without a value tree in between.
#include <picojson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/JsonParse.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace engine {

namespace {

// The text of a JSON number: within 0.000001 of a whole number, that whole
// number as "%.0f" gives it; otherwise "%f". Integers and the fixed notation
// are written without printf (same digits, as both round correctly), which
// keeps the many numbers of a large answer cheap.
std::string formatNumber(double n) {
    char buffer[512];
    double rounded = std::round(n);
    if (std::fabs(n - rounded) < 0.000001) {
        if (std::fabs(rounded) < 9.0e18) {
            auto whole = static_cast<long long>(rounded);
            if (whole == 0) return std::signbit(rounded) ? "-0" : "0";
            auto result = std::to_chars(buffer, buffer + sizeof buffer, whole);
            return std::string(buffer, result.ptr);
        }
        std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
        return buffer;
    }
    if (std::fabs(n) < 1.0e15) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::fixed, 6);
        if (result.ec == std::errc()) return std::string(buffer, result.ptr);
    }
    std::snprintf(buffer, sizeof buffer, "%f", n);
    return buffer;
}

// A slot a nested context fills; whatever it holds is released when the
// slot goes out of scope (also when a refusal unwinds the parse).
struct Slot {
    Ref* object = nullptr;
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        if (object) object->release();
    }
};

// Holds one new reference until it is handed on.
class Owned {
public:
    explicit Owned(Ref* object = nullptr) : m_object(object) {}
    ~Owned() {
        if (m_object) m_object->release();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Ref* get() const { return m_object; }
    Ref* take() {
        Ref* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    Ref* m_object;
};

// ---- from a value tree ----

Ref* convert(const picojson::value& value) {
    if (value.is<picojson::null>()) return new String("0");
    if (value.is<bool>()) return new String(value.get<bool>() ? "1" : "0");
    if (value.is<double>()) return new String(formatNumber(value.get<double>()));
    if (value.is<std::string>()) return new String(value.get<std::string>());
    if (value.is<picojson::array>()) {
        const picojson::array& elements = value.get<picojson::array>();
        Owned array(new Array());
        auto* a = static_cast<Array*>(array.get());
        for (const picojson::value& element : elements) {
            Owned child(convert(element));
            if (child.get()) a->addObject(child.get());
        }
        return array.take();
    }
    if (value.is<picojson::object>()) {
        Owned dictionary(new Dictionary());
        auto* d = static_cast<Dictionary*>(dictionary.get());
        // The library keeps the members ordered by name, each name once.
        for (const auto& member : value.get<picojson::object>()) {
            Owned child(convert(member.second));
            if (child.get()) d->setObject(child.get(), member.first);
        }
        return dictionary.take();
    }
    return nullptr;
}

// ---- straight from the text ----

// Members of the objects being read, innermost object last: an object's
// members sit above those of the objects around it until it is complete.
struct PendingMembers {
    std::vector<std::pair<std::string, Ref*>> members;
    ~PendingMembers() {
        for (auto& member : members) member.second->release();
    }
};

class EngineContext {
public:
    EngineContext(PendingMembers* pending, Ref** out, std::size_t depth)
        : m_pending(pending), m_out(out), m_depth(depth) {}
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    bool set_null() {
        *m_out = new String("0");
        return true;
    }
    bool set_bool(bool b) {
        *m_out = new String(b ? "1" : "0");
        return true;
    }
    bool set_number(double f) {
        json::checkNumber(f);
        *m_out = new String(formatNumber(f));
        return true;
    }
    template <class Iter>
    bool parse_string(picojson::input<Iter>& in) {
        std::string text;
        if (!picojson::_parse_string(text, in)) return false;
        *m_out = new String(std::move(text));
        return true;
    }
    bool parse_array_start() {
        if (m_depth == 0) return false;
        --m_depth;
        *m_out = new Array();
        return true;
    }
    template <class Iter>
    bool parse_array_item(picojson::input<Iter>& in, std::size_t) {
        Slot element;
        EngineContext child(m_pending, &element.object, m_depth);
        bool ok = picojson::_parse(child, in);
        if (element.object) static_cast<Array*>(*m_out)->addObject(element.object);
        return ok;
    }
    bool parse_array_stop(std::size_t) {
        ++m_depth;
        return true;
    }
    bool parse_object_start() {
        if (m_depth == 0) return false;
        --m_depth;
        m_first = m_pending->members.size();
        m_ordered = true;
        return true;
    }
    template <class Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& name) {
        Slot value;
        EngineContext child(m_pending, &value.object, m_depth);
        bool ok = picojson::_parse(child, in);
        if (value.object) {
            auto& members = m_pending->members;
            if (m_ordered && members.size() > m_first && !(members.back().first < name)) m_ordered = false;
            members.emplace_back(name, value.object);
            value.object = nullptr;
        }
        return ok;
    }
    bool parse_object_stop() {
        ++m_depth;
        auto& members = m_pending->members;
        const std::size_t first = m_first;
        const std::size_t count = members.size() - first;
        // Positions of the members in ascending order of their names; equal
        // names keep the order of the text (a stable sort).
        std::vector<std::uint32_t> large;
        std::uint32_t small[64];
        std::uint32_t* order = small;
        if (count > 64) {
            large.resize(count);
            order = large.data();
        }
        for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
        if (!m_ordered) {
            auto less = [&](std::uint32_t a, std::uint32_t b) {
                return members[first + a].first < members[first + b].first;
            };
            if (count <= 64) {
                for (std::size_t i = 1; i < count; ++i) {
                    std::uint32_t moving = order[i];
                    std::size_t j = i;
                    for (; j > 0 && less(moving, order[j - 1]); --j) order[j] = order[j - 1];
                    order[j] = moving;
                }
            } else {
                std::stable_sort(order, order + count, less);
            }
        }
        Owned dictionary(new Dictionary());
        auto* d = static_cast<Dictionary*>(dictionary.get());
        d->reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto& member = members[first + order[i]];
            // Of a name given twice the last value counts, as in the value tree.
            if (i + 1 < count && members[first + order[i + 1]].first == member.first) continue;
            d->setObject(member.second, std::move(member.first));
        }
        for (std::size_t i = first; i < members.size(); ++i) members[i].second->release();
        members.resize(first);
        *m_out = dictionary.take();
        return true;
    }

private:
    PendingMembers* m_pending;
    Ref** m_out;
    std::size_t m_depth;
    std::size_t m_first = 0;
    bool m_ordered = true;
};

}  // namespace

Ref* Ref::createWithJsonValue(const picojson::value& value) {
    try {
        return convert(value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Ref* Ref::createWithJsonText(const char* bytes, std::size_t size) {
    if (!bytes && size > 0) return nullptr;
    Ref* made = nullptr;
    bool ok = false;
    {
        PendingMembers pending;
        EngineContext context(&pending, &made, json::kMaxDepth);
        ok = json::parseWith(context, bytes, bytes + size);
    }
    if (!ok) {
        if (made) made->release();
        return nullptr;
    }
    return made;
}

Ref* Ref::createWithJsonText(const std::string& text) { return createWithJsonText(text.data(), text.size()); }

}  // namespace engine
