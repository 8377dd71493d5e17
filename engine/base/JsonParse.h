// The one JSON reader of the game and of the local server. Every JSON text
// that comes from outside (server answers, request bodies, the settings
// file, content manifests and version documents, saves) is read here:
//
// - objects and arrays together nest at most kMaxDepth deep, so a hostile
//   text cannot overflow the stack (the library's own limit counts arrays
//   only);
// - only blanks may follow the value (`{"a":1}<html>` is refused);
// - a number beyond the range of a double ("1e400") is refused;
// - nothing throws: any failure, running out of memory included, answers
//   false.
//
// The reader drives a parse context of the library's interface; `parse`
// builds the library's value tree, and other contexts (the engine's values,
// see Ref::createWithJsonText) get the same limits through `parseWith`.
#pragma once

#include <picojson.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace engine {
namespace json {

// Deepest nesting of objects and arrays, counted together.
constexpr std::size_t kMaxDepth = 100;

// Thrown by a context for a number beyond the range of a double: the
// library ignores what set_number answers, so the refusal travels this way
// and ends in parseWith.
struct NumberOutOfRange {};

inline void checkNumber(double f) {
    if (!std::isfinite(f)) throw NumberOutOfRange();
}

// Runs `context` over the text; true when the text holds exactly one value
// (blanks around it allowed) and the context accepted all of it.
template <class Context>
bool parseWith(Context& context, const char* begin, const char* end) noexcept {
    if (!begin) {
        if (begin != end) return false;
        begin = end = "";
    }
    try {
        picojson::input<const char*> in(begin, end);
        if (!picojson::_parse(context, in)) return false;
        in.skip_ws();
        return in.getc() == -1;
    } catch (...) {
        return false;
    }
}

// Builds the library's value tree with the limits above.
class ValueContext {
public:
    explicit ValueContext(picojson::value* out, std::size_t depth = kMaxDepth) : m_out(out), m_depth(depth) {}
    ValueContext(const ValueContext&) = delete;
    ValueContext& operator=(const ValueContext&) = delete;

    bool set_null() {
        *m_out = picojson::value();
        return true;
    }
    bool set_bool(bool b) {
        *m_out = picojson::value(b);
        return true;
    }
    bool set_number(double f) {
        checkNumber(f);
        *m_out = picojson::value(f);
        return true;
    }
    template <class Iter>
    bool parse_string(picojson::input<Iter>& in) {
        *m_out = picojson::value(picojson::string_type, false);
        return picojson::_parse_string(m_out->get<std::string>(), in);
    }
    bool parse_array_start() {
        if (m_depth == 0) return false;
        --m_depth;
        *m_out = picojson::value(picojson::array_type, false);
        return true;
    }
    template <class Iter>
    bool parse_array_item(picojson::input<Iter>& in, std::size_t) {
        picojson::array& a = m_out->get<picojson::array>();
        a.emplace_back();
        ValueContext child(&a.back(), m_depth);
        return picojson::_parse(child, in);
    }
    bool parse_array_stop(std::size_t) {
        ++m_depth;
        return true;
    }
    bool parse_object_start() {
        if (m_depth == 0) return false;
        --m_depth;
        *m_out = picojson::value(picojson::object_type, false);
        return true;
    }
    template <class Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
        picojson::object& o = m_out->get<picojson::object>();
        ValueContext child(&o[key], m_depth);
        return picojson::_parse(child, in);
    }
    bool parse_object_stop() {
        ++m_depth;
        return true;
    }

private:
    picojson::value* m_out;
    std::size_t m_depth;
};

// Parses the text into `out`; false on any fault, `out` then holds null.
inline bool parse(const char* begin, const char* end, picojson::value& out) noexcept {
    out = picojson::value();
    ValueContext context(&out);
    if (parseWith(context, begin, end)) return true;
    out = picojson::value();
    return false;
}

inline bool parse(const std::string& text, picojson::value& out) noexcept {
    return parse(text.data(), text.data() + text.size(), out);
}

}  // namespace json
}  // namespace engine
