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
// `parseWith` drives a parse context of the library's interface with these
// limits (the engine's values, see Ref::createWithJsonText); `parse` builds
// the library's value tree, the same tree ValueContext builds through
// parseWith, with its own faster reading of the common parts.
#pragma once

#include <picojson.h>

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdlib>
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

// Takes the elements of one list of a text as they are read, in place of the
// tree: a reader that only keeps a few members of each row spares the tree's
// nodes for the list. The list is the array under the member names of
// `ListRoute::names`, from the top object down; the tree then holds an empty
// array there. Every other part of the text, and what is accepted or
// refused, stay as without the route. Several routes may share names on the
// way (not the list's own place).
class ListSink {
public:
    virtual ~ListSink() = default;
    // Forget everything taken so far: the list's name, or the name of an
    // object on the way to it, was met (again; the last one met counts).
    virtual void forget() = 0;
    // The list starts (an array stands at its place).
    virtual void listStart() = 0;
    // Which kept member the name is, or -1 when the rows do not keep it.
    virtual int field(const std::string& name) = 0;
    // An element that is an object: rowStart, then its members in the order
    // of the text (a name may come twice: the last value counts), rowEnd.
    virtual void rowStart() = 0;
    virtual void text(int field, std::string& value) = 0;  // may take the text
    virtual void number(int field, double value) = 0;
    virtual void other(int field) = 0;  // null, true, false, an array or an object
    virtual void rowEnd() = 0;
    // An element that is no object.
    virtual void otherItem() = 0;
};

struct ListRoute {
    const char* const* names = nullptr;
    std::size_t count = 0;
    ListSink* sink = nullptr;
};

namespace detail {

// Builds the library's value tree exactly as the library's reader with
// ValueContext does (the same texts accepted, the same tree, the same
// limits), but reads the common parts itself: runs of plain string bytes are
// copied at once, and whole numbers of up to 15 digits (exact as doubles) are
// converted without strtod. Anything rarer is handed to the library's own
// functions at the same place: a string's escape (the rest of that string)
// and every other number text.
class TreeReader {
public:
    // At most kMaxRoutes routes (more are not followed).
    static constexpr std::size_t kMaxRoutes = 32;

    TreeReader(const char* begin, const char* end, const ListRoute* routes = nullptr, std::size_t count = 0)
        : m_cur(begin), m_end(end), m_routes(routes) {
        for (std::size_t i = 0; i < count && i < kMaxRoutes; ++i)
            if (routes[i].sink && routes[i].names && routes[i].count) m_onRoute |= 1u << i;
    }

    // The top value: an object there is where the routes start.
    bool top(picojson::value& out, std::size_t depth) {
        if (m_onRoute) {
            skipBlanks();
            if (m_cur != m_end && *m_cur == '{') {
                ++m_cur;
                return object(out, depth, m_onRoute, 0);
            }
        }
        return value(out, depth);
    }

    // One value into `out` with `depth` levels of nesting left.
    bool value(picojson::value& out, std::size_t depth) {
        skipBlanks();
        if (m_cur == m_end) return false;
        switch (*m_cur) {
            case 'n':
                ++m_cur;
                if (!match("ull")) return false;
                out = picojson::value();
                return true;
            case 'f':
                ++m_cur;
                if (!match("alse")) return false;
                out = picojson::value(false);
                return true;
            case 't':
                ++m_cur;
                if (!match("rue")) return false;
                out = picojson::value(true);
                return true;
            case '"':
                ++m_cur;
                out = picojson::value(picojson::string_type, false);
                return string(out.get<std::string>());
            case '[':
                ++m_cur;
                return array(out, depth);
            case '{':
                ++m_cur;
                return object(out, depth);
            default:
                if ((*m_cur >= '0' && *m_cur <= '9') || *m_cur == '-') return number(out);
                return false;
        }
    }
    // True when nothing but blanks is left.
    bool atEnd() {
        skipBlanks();
        return m_cur == m_end;
    }

private:
    void skipBlanks() {
        while (m_cur != m_end && (*m_cur == ' ' || *m_cur == '\t' || *m_cur == '\n' || *m_cur == '\r')) ++m_cur;
    }
    bool expect(char c) {
        skipBlanks();
        if (m_cur == m_end || *m_cur != c) return false;
        ++m_cur;
        return true;
    }
    bool match(const char* rest) {
        for (; *rest; ++rest, ++m_cur) {
            if (m_cur == m_end || *m_cur != *rest) return false;
        }
        return true;
    }
    // The string's bytes after its opening quote, appended to `out`.
    bool string(std::string& out) {
        const char* run = m_cur;
        while (m_cur != m_end) {
            const auto b = static_cast<unsigned char>(*m_cur);
            if (b == '"' || b == '\\' || b < 0x20) break;
            ++m_cur;
        }
        out.append(run, static_cast<std::size_t>(m_cur - run));
        if (m_cur == m_end || static_cast<unsigned char>(*m_cur) < 0x20) return false;
        if (*m_cur == '"') {
            ++m_cur;
            return true;
        }
        // An escape: the library reads the rest of this string.
        picojson::input<const char*> in(m_cur, m_end);
        const bool read = picojson::_parse_string(out, in);
        m_cur = in.cur();
        return read;
    }
    bool number(picojson::value& out) {
        const char* start = m_cur;
        while (m_cur != m_end && ((*m_cur >= '0' && *m_cur <= '9') || *m_cur == '+' || *m_cur == '-' ||
                                  *m_cur == 'e' || *m_cur == 'E' || *m_cur == '.'))
            ++m_cur;
        const bool negative = *start == '-';
        const char* digits = start + (negative ? 1 : 0);
        const std::size_t count = static_cast<std::size_t>(m_cur - digits);
        if (count >= 1 && count <= 15) {
            unsigned long long whole = 0;
            const char* p = digits;
            for (; p != m_cur && *p >= '0' && *p <= '9'; ++p) whole = whole * 10 + static_cast<unsigned>(*p - '0');
            if (p == m_cur) {
                const double f = static_cast<double>(whole);
                out = picojson::value(negative ? -f : f);
                return true;
            }
        }
        // Any other number text: as the library reads it.
        std::string text;
        for (const char* p = start; p != m_cur; ++p) {
            if (*p == '.')
                text += std::localeconv()->decimal_point;
            else
                text.push_back(*p);
        }
        char* endp = nullptr;
        const double f = std::strtod(text.c_str(), &endp);
        if (endp != text.c_str() + text.size()) return false;
        checkNumber(f);
        out = picojson::value(f);
        return true;
    }
    bool array(picojson::value& out, std::size_t depth) {
        if (depth == 0) return false;
        --depth;
        out = picojson::value(picojson::array_type, false);
        picojson::array& items = out.get<picojson::array>();
        if (expect(']')) return true;
        do {
            items.emplace_back();
            if (!value(items.back(), depth)) return false;
        } while (expect(','));
        return expect(']');
    }
    // `routes`: the routes whose first `step` names led to this object (none:
    // off every route).
    bool object(picojson::value& out, std::size_t depth, unsigned routes = 0, std::size_t step = 0) {
        if (depth == 0) return false;
        --depth;
        out = picojson::value(picojson::object_type, false);
        picojson::object& members = out.get<picojson::object>();
        if (expect('}')) return true;
        do {
            std::string key;
            if (!expect('"') || !string(key) || !expect(':')) return false;
            unsigned further = 0;
            ListSink* list = nullptr;
            for (unsigned left = routes; left; left &= left - 1) {
                const ListRoute& route = m_routes[__builtin_ctz(left)];
                if (key != route.names[step]) continue;
                // Met again: what was taken under the earlier one is void.
                route.sink->forget();
                if (step + 1 < route.count)
                    further |= left & -left;
                else
                    list = route.sink;
            }
            picojson::value& member = members[std::move(key)];
            if ((further || list) ? !routed(member, depth, further, step + 1, list) : !value(member, depth))
                return false;
        } while (expect(','));
        return expect('}');
    }
    // The value of a member named on routes: the list of `list`'s route, or
    // an object on the way of `further`.
    bool routed(picojson::value& out, std::size_t depth, unsigned further, std::size_t step, ListSink* list) {
        skipBlanks();
        if (m_cur == m_end) return false;
        if (list && *m_cur == '[') {
            ++m_cur;
            if (depth == 0) return false;
            out = picojson::value(picojson::array_type, false);
            return this->list(depth - 1, *list);
        }
        if (further && *m_cur == '{') {
            ++m_cur;
            return object(out, depth, further, step);
        }
        return value(out, depth);
    }
    // The list's elements (after its '['), each with `depth` levels left.
    bool list(std::size_t depth, ListSink& sink) {
        sink.listStart();
        if (expect(']')) return true;
        do {
            skipBlanks();
            if (m_cur != m_end && *m_cur == '{') {
                ++m_cur;
                if (!row(depth, sink)) return false;
            } else {
                picojson::value item;
                if (!value(item, depth)) return false;
                sink.otherItem();
            }
        } while (expect(','));
        return expect(']');
    }
    // An object element (after its '{').
    bool row(std::size_t depth, ListSink& sink) {
        if (depth == 0) return false;
        --depth;
        sink.rowStart();
        if (!expect('}')) {
            std::string key;
            do {
                key.clear();
                if (!expect('"') || !string(key) || !expect(':')) return false;
                const int field = sink.field(key);
                skipBlanks();
                if (m_cur == m_end) return false;
                const char c = *m_cur;
                if (c == '"') {
                    ++m_cur;
                    m_text.clear();
                    if (!string(m_text)) return false;
                    if (field >= 0) sink.text(field, m_text);
                } else if (field >= 0 && ((c >= '0' && c <= '9') || c == '-')) {
                    picojson::value n;
                    if (!number(n)) return false;
                    sink.number(field, n.get<double>());
                } else {
                    picojson::value skipped;
                    if (!value(skipped, depth)) return false;
                    if (field >= 0) sink.other(field);
                }
            } while (expect(','));
            if (!expect('}')) return false;
        }
        sink.rowEnd();
        return true;
    }

    const char* m_cur;
    const char* m_end;
    const ListRoute* m_routes;
    unsigned m_onRoute = 0;  // one bit per route followed
    std::string m_text;  // a row's text member, read again for each
};

}  // namespace detail

// Parses the text into `out`; false on any fault, `out` then holds null.
// The same as running ValueContext through parseWith, only faster.
inline bool parse(const char* begin, const char* end, picojson::value& out) noexcept {
    out = picojson::value();
    if (!begin) {
        if (begin != end) return false;
        begin = end = "";
    }
    try {
        detail::TreeReader reader(begin, end);
        if (reader.value(out, kMaxDepth) && reader.atEnd()) return true;
    } catch (...) {
    }
    out = picojson::value();
    return false;
}

inline bool parse(const std::string& text, picojson::value& out) noexcept {
    return parse(text.data(), text.data() + text.size(), out);
}

// The same, with the lists on the routes handed to their sinks as they are
// read (the tree holds an empty array in their place). On a fault the
// sinks' rows are of no use: the caller drops them.
inline bool parse(const char* begin, const char* end, picojson::value& out, const ListRoute* routes,
                  std::size_t count) noexcept {
    out = picojson::value();
    if (!begin) {
        if (begin != end) return false;
        begin = end = "";
    }
    try {
        detail::TreeReader reader(begin, end, routes, count);
        if (reader.top(out, kMaxDepth) && reader.atEnd()) return true;
    } catch (...) {
    }
    out = picojson::value();
    return false;
}

inline bool parse(const char* begin, const char* end, picojson::value& out, const ListRoute& route) noexcept {
    return parse(begin, end, out, &route, 1);
}

}  // namespace json
}  // namespace engine
