/*
 * Reads XML property lists into reference-counted objects and writes such objects back as XML.
 * Reading is a single forward pass: Reader moves one cursor through the text, value() picks a
 * handler by tag name, and dict() and array() call value() again for their contents. An error
 * gives null all the way up, with half-built objects released by Owned. Writing walks the object
 * tree into one string, which is saved only when the whole tree succeeded. A round trip does not
 * keep types: numbers and booleans come back as String objects.
 */
#include "engine/platform/Plist.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace plist {

namespace {

// Bounds the recursion of both reader and writer, so deep nesting fails instead of exhausting the
// stack. The reader counts the root value as level 1: 256 nested arrays pass, and a 257th makes
// the whole parse fail.
constexpr int kMaxDepth = 256;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Owning handle for objects under construction: releases on failure.
struct Owned {
    // The one reference this handle must give back, or null when there is nothing to release.
    Ref* object = nullptr;
    explicit Owned(Ref* o = nullptr) : object(o) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (object) object->release();
    }
    // Hands the reference to the caller and empties the handle, so the destructor no longer
    // releases it. Used on the success paths only.
    Ref* take() {
        Ref* o = object;
        object = nullptr;
        return o;
    }
};

// A small pull reader for the subset of XML that property lists use.
class Reader {
public:
    // The buffer is not copied and needs no terminating zero, but it must outlive the reader.
    Reader(const char* data, std::size_t size) : m_p(data), m_end(data + size) {}

    // The whole document; null when malformed.
    Ref* document() {
        // UTF-8 byte order mark.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
        // Only this call allows a document type declaration; after the first start tag one is an
        // error.
        if (!skipMisc(true)) return nullptr;
        std::string name;
        bool selfClosing = false;
        if (!startTag(name, selfClosing)) return nullptr;
        Owned root;
        // The plist wrapper is optional: a document whose root is directly a dict or another value
        // is accepted too. With the wrapper, exactly one value must stand inside it.
        if (name == "plist") {
            if (selfClosing) return nullptr;
            if (!skipMisc(false)) return nullptr;
            std::string inner;
            if (!startTag(inner, selfClosing)) return nullptr;
            root.object = value(inner, selfClosing, 1);
            if (!root.object) return nullptr;
            if (!skipMisc(false) || !endTag("plist")) return nullptr;
        } else {
            root.object = value(name, selfClosing, 1);
            if (!root.object) return nullptr;
        }
        if (!skipMisc(false)) return nullptr;
        // Anything left after the root element makes the document malformed; returning here lets
        // Owned release the finished tree.
        if (m_p != m_end) return nullptr;
        return root.take();
    }

private:
    // Compares without moving the cursor. The length test comes first, so a short remainder is
    // never read past its end.
    bool startsWith(const char* s) const {
        std::size_t n = std::strlen(s);
        return static_cast<std::size_t>(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }

    // Leaves the cursor just after the terminator. When there is none, the cursor goes to the end
    // and the caller gives up.
    bool skipPast(const char* terminator) {
        std::size_t n = std::strlen(terminator);
        while (static_cast<std::size_t>(m_end - m_p) >= n) {
            if (std::memcmp(m_p, terminator, n) == 0) {
                m_p += n;
                return true;
            }
            ++m_p;
        }
        m_p = m_end;
        return false;
    }

    // Blanks, comments, processing instructions and (in the prolog) the
    // document type declaration.
    bool skipMisc(bool prolog) {
        for (;;) {
            while (m_p != m_end && isBlank(*m_p)) ++m_p;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (prolog && startsWith("<!DOCTYPE")) {
                // A '>' ends the declaration only outside quotes and outside the bracketed
                // internal subset, whose own declarations also contain '>'.
                int brackets = 0;
                char quote = 0;
                for (m_p += 9;; ++m_p) {
                    if (m_p == m_end) return false;
                    char c = *m_p;
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        ++brackets;
                    } else if (c == ']') {
                        --brackets;
                    } else if (c == '>' && brackets <= 0) {
                        ++m_p;
                        break;
                    }
                }
            } else {
                // Reached when nothing more can be skipped, including at the end of input. Success
                // therefore does not promise that a tag follows; the caller has to test for that.
                return true;
            }
        }
    }

    static bool nameChar(char c) {
        // Bytes from 0x80 up are accepted as they are, so UTF-8 names pass without being decoded.
        // '/' is not a name character, which is why "<true/>" yields the name "true".
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
    }

    bool readName(std::string& name) {
        const char* start = m_p;
        while (m_p != m_end && nameChar(*m_p)) ++m_p;
        name.assign(start, m_p);
        return !name.empty();
    }

    // "<name attr='..'>" or "<name/>".
    bool startTag(std::string& name, bool& selfClosing) {
        // On failure the cursor is not put back, here or in the other reading methods; callers
        // must abandon the parse rather than try another rule.
        if (m_p == m_end || *m_p != '<') return false;
        ++m_p;
        if (!readName(name)) return false;
        char quote = 0;
        // Attributes are passed over without being checked or stored. Quotes are tracked so that a
        // '>' inside an attribute value does not end the tag.
        for (; m_p != m_end; ++m_p) {
            char c = *m_p;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return false;
            } else if (c == '>') {
                // Looking one character back is valid because '<' and at least one name character
                // have been consumed.
                selfClosing = (m_p[-1] == '/');
                ++m_p;
                return true;
            }
        }
        return false;
    }

    bool endTag(const char* name) {
        if (!startsWith("</")) return false;
        m_p += 2;
        std::string found;
        // The name must match the element being closed, so crossed tags such as "<array></dict>"
        // fail.
        if (!readName(found) || found != name) return false;
        while (m_p != m_end && isBlank(*m_p)) ++m_p;
        if (m_p == m_end || *m_p != '>') return false;
        ++m_p;
        return true;
    }

    bool entity(std::string& out) {
        // m_p at '&'
        const char* semi = m_p;
        while (semi != m_end && *semi != ';' && semi - m_p < 12) ++semi;
        // The search for ';' stops 12 characters after '&', so a stray ampersand fails quickly
        // instead of scanning the rest of the text.
        if (semi == m_end || *semi != ';') return false;
        std::string ref(m_p + 1, semi);
        m_p = semi + 1;
        if (ref == "amp") out.push_back('&');
        else if (ref == "lt") out.push_back('<');
        else if (ref == "gt") out.push_back('>');
        else if (ref == "quot") out.push_back('"');
        else if (ref == "apos") out.push_back('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            // Builds the code point digit by digit: "&#x41;" gives 4, then 4 * 16 + 1 = 65, which
            // is 'A'.
            unsigned long cp = 0;
            bool hex = (ref[1] == 'x' || ref[1] == 'X');
            std::size_t i = hex ? 2 : 1;
            // Refuses a hexadecimal reference without digits, "&#x;".
            if (i >= ref.size()) return false;
            for (; i < ref.size(); ++i) {
                char c = ref[i];
                int digit;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                else return false;
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
                // Tested after each digit, so the value stays small enough that the next
                // multiplication cannot overflow.
                if (cp > 0x10FFFF) return false;
            }
            // Zero and the surrogate range are not valid XML characters, and surrogates have no
            // valid UTF-8 form.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            appendUtf8(out, static_cast<uint32_t>(cp));
        } else {
            return false;
        }
        return true;
    }

    // Character content up to the end tag of `name` (consumed).
    bool text(const char* name, std::string& out) {
        // Appends to out piece by piece, so text split by comments or CDATA sections is joined:
        // "a<!-- x -->b" gives "ab".
        for (;;) {
            if (m_p == m_end) return false;
            char c = *m_p;
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    m_p += 9;
                    const char* start = m_p;
                    if (!skipPast("]]>")) return false;
                    // skipPast() stopped after "]]>", so the content ends three characters
                    // earlier. It is appended without entity decoding.
                    out.append(start, m_p - 3);
                } else if (startsWith("<!--")) {
                    if (!skipPast("-->")) return false;
                } else if (startsWith("<?")) {
                    if (!skipPast("?>")) return false;
                } else {
                    // Any other '<' must begin the matching end tag; a nested element here makes
                    // the parse fail.
                    return endTag(name);
                }
            } else if (c == '&') {
                if (!entity(out)) return false;
            } else if (c == '\r') {
                // Line ends are normalised to '\n' as XML requires.
                out.push_back('\n');
                ++m_p;
                // Swallows the '\n' of a "\r\n" pair, so the pair gives one line end and not two.
                if (m_p != m_end && *m_p == '\n') ++m_p;
            } else {
                out.push_back(c);
                ++m_p;
            }
        }
    }

    static std::string trimmed(const std::string& s, bool removeAllBlanks) {
        std::string out;
        // Used for data elements, whose base64 text is usually wrapped and indented; removing the
        // blanks leaves one unbroken run. The text stays encoded.
        if (removeAllBlanks) {
            for (char c : s) {
                if (!isBlank(c)) out.push_back(c);
            }
            return out;
        }
        std::size_t b = 0, e = s.size();
        while (b < e && isBlank(s[b])) ++b;
        while (e > b && isBlank(s[e - 1])) --e;
        return s.substr(b, e - b);
    }

    // The kind selects blank handling: 0 keeps the text exactly, 1 trims both ends, 2 removes
    // blanks everywhere. The content is not checked, so "<integer>abc</integer>" is accepted as
    // the text "abc". A self-closing element gives an empty String.
    Ref* scalar(const std::string& name, bool selfClosing, int kind) {
        std::string content;
        if (!selfClosing && !text(name.c_str(), content)) return nullptr;
        if (kind == 1) content = trimmed(content, false);
        if (kind == 2) content = trimmed(content, true);
        return new String(content);
    }

    // The value whose start tag was just read.
    Ref* value(const std::string& name, bool selfClosing, int depth) {
        // Tested before any container is created, so each level of recursion passes this check.
        if (depth > kMaxDepth) return nullptr;
        if (name == "dict") return dict(selfClosing, depth);
        if (name == "array") return array(selfClosing, depth);
        if (name == "string") return scalar(name, selfClosing, 0);
        if (name == "integer" || name == "real" || name == "date") return scalar(name, selfClosing, 1);
        if (name == "data") return scalar(name, selfClosing, 2);
        if (name == "true" || name == "false") {
            if (!selfClosing) {
                // The long form "<true></true>" is accepted too, with nothing but blanks, comments
                // or processing instructions inside.
                if (!skipMisc(false) || !endTag(name.c_str())) return nullptr;
            }
            return new String(name == "true" ? "1" : "0");
        }
        // An unknown element fails the whole document rather than being skipped.
        return nullptr;
    }

    Ref* dict(bool selfClosing, int depth) {
        // Owned from the start, so each early return below also releases the entries collected so
        // far.
        Owned result(new Dictionary());
        if (selfClosing) return result.take();
        auto* d = static_cast<Dictionary*>(result.object);
        for (;;) {
            if (!skipMisc(false)) return nullptr;
            if (startsWith("</")) {
                if (!endTag("dict")) return nullptr;
                return result.take();
            }
            std::string tag;
            bool closed = false;
            // Entries must come as strict pairs, a key element and then its value. A key followed
            // directly by "</dict>" fails at the second startTag(), because '/' cannot begin a
            // name.
            if (!startTag(tag, closed) || tag != "key") return nullptr;
            std::string key;
            if (!closed && !text("key", key)) return nullptr;
            if (!skipMisc(false)) return nullptr;
            if (!startTag(tag, closed)) return nullptr;
            Owned item(value(tag, closed, depth + 1));
            if (!item.object) return nullptr;
            // The item handle drops its own reference at the end of this pass, so the entry lives
            // on only through the reference the dictionary holds.
            d->setObject(item.object, key);
        }
    }

    // Works like dict() without keys: items are added in document order, and one bad item discards
    // the whole array.
    Ref* array(bool selfClosing, int depth) {
        Owned result(new Array());
        if (selfClosing) return result.take();
        auto* a = static_cast<Array*>(result.object);
        for (;;) {
            if (!skipMisc(false)) return nullptr;
            if (startsWith("</")) {
                if (!endTag("array")) return nullptr;
                return result.take();
            }
            std::string tag;
            bool closed = false;
            if (!startTag(tag, closed)) return nullptr;
            Owned item(value(tag, closed, depth + 1));
            if (!item.object) return nullptr;
            a->addObject(item.object);
        }
    }

    // The read position, shared by all methods. It only moves forward and never passes m_end.
    const char* m_p;
    const char* m_end;
};

// ---- writer ----

void escapeInto(std::string& out, const std::string& text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Written as a reference because text() turns a raw '\r' into '\n'; this way a
            // carriage return survives a round trip.
            case '\r': out += "&#13;"; break;
            case '\t':
            case '\n': out.push_back(ch); break;
            default:
                if (c < 0x20 || c == 0x7F) break;  // not representable in XML 1.0
                // Bytes from 0x80 up pass through unchanged, so the text should already be UTF-8,
                // as the XML header declares.
                out.push_back(ch);
        }
    }
}

// The callers pass 9 digits for Float and 17 for Double, enough to get the same binary value back.
// The Double 0.1 becomes "0.10000000000000001".
std::string realText(double v, int digits) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    for (char* p = buffer; *p; ++p) {
        // snprintf follows the C locale setting, which may use a decimal comma; the file must not
        // depend on it.
        if (*p == ',') *p = '.';
    }
    return buffer;
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

// Appends one value and recurses with depth + 1, which serves both as indentation and as nesting
// limit. On false, out holds unfinished XML and has to be thrown away, as serialize() does.
bool writeValue(std::string& out, const Ref* object, int depth) {
    if (depth > kMaxDepth) return false;
    if (const auto* s = as<String>(object)) {
        indent(out, depth);
        out += "<string>";
        escapeInto(out, s->getString());
        out += "</string>\n";
    } else if (const auto* i = as<Integer>(object)) {
        indent(out, depth);
        out += "<integer>" + std::to_string(i->getValue()) + "</integer>\n";
    } else if (const auto* f = as<Float>(object)) {
        indent(out, depth);
        out += "<real>" + realText(f->getValue(), 9) + "</real>\n";
    } else if (const auto* d = as<Double>(object)) {
        indent(out, depth);
        out += "<real>" + realText(d->getValue(), 17) + "</real>\n";
    } else if (const auto* b = as<Bool>(object)) {
        indent(out, depth);
        out += b->getValue() ? "<true/>\n" : "<false/>\n";
    } else if (const auto* a = as<Array>(object)) {
        indent(out, depth);
        if (a->count() == 0) {
            out += "<array/>\n";
            return true;
        }
        out += "<array>\n";
        // An item of an unsupported kind writes nothing, so the items after it move down one index
        // when the file is read back.
        for (const Ref* item : *a) {
            if (!writeValue(out, item, depth + 1)) return false;
        }
        indent(out, depth);
        out += "</array>\n";
    } else if (const auto* dict = as<Dictionary>(object)) {
        indent(out, depth);
        if (dict->count() == 0) {
            out += "<dict/>\n";
            return true;
        }
        out += "<dict>\n";
        for (const Dictionary::Entry& e : dict->entries()) {
            // Checked before the key is written; otherwise an unsupported object would leave a key
            // without a value, which dict() rejects.
            if (!as<String>(e.object) && !as<Integer>(e.object) && !as<Float>(e.object) &&
                !as<Double>(e.object) && !as<Bool>(e.object) && !as<Array>(e.object) &&
                !as<Dictionary>(e.object)) {
                continue;
            }
            indent(out, depth + 1);
            out += "<key>";
            // Integer keys are written as decimal text, so key 7 becomes "7" and the reader hands
            // it back as a text key.
            escapeInto(out, dict->keyKind() == Dictionary::KeyKind::Integer ? std::to_string(e.intKey)
                                                                            : e.textKey);
            out += "</key>\n";
            if (!writeValue(out, e.object, depth + 1)) return false;
        }
        indent(out, depth);
        out += "</dict>\n";
    }
    // Other kinds of objects are skipped (only reachable inside arrays).
    return true;
}

bool writeRoot(const Ref* root, const std::string& path) {
    std::string text = serialize(root);
    // Empty text is how serialize() reports failure. Stopping here keeps the existing file from
    // being replaced by an empty one.
    if (text.empty()) return false;
    return FileUtils::getInstance()->writeStringToFile(text, path);
}

}  // namespace

// Null or empty input gives null. A successful result is autoreleased, so a caller that keeps it
// must retain it.
Ref* parseValue(const char* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    Reader reader(data, size);
    Ref* root = reader.document();
    if (root) root->autorelease();
    return root;
}

Dictionary* parseDictionary(const char* data, std::size_t size) {
    // A well-formed document with another kind of root, such as an array, also gives null.
    return as<Dictionary>(parseValue(data, size));
}

Dictionary* parseDictionary(const std::vector<unsigned char>& bytes) {
    return parseDictionary(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Dictionary* parseDictionary(const std::string& text) { return parseDictionary(text.data(), text.size()); }

Array* parseArray(const char* data, std::size_t size) { return as<Array>(parseValue(data, size)); }

Dictionary* readDictionary(const std::string& path) {
    std::vector<unsigned char> bytes = FileUtils::getInstance()->getDataFromFile(path);
    Dictionary* d = parseDictionary(bytes);
    // Logged only when bytes were read, so a missing or empty file gives null silently. The
    // message also appears when the XML is sound but its root is not a dictionary.
    if (!d && !bytes.empty()) logTag("Plist", "malformed property list %s", path.c_str());
    return d;
}

Array* readArray(const std::string& path) {
    std::vector<unsigned char> bytes = FileUtils::getInstance()->getDataFromFile(path);
    Array* a = parseArray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!a && !bytes.empty()) logTag("Plist", "malformed property list %s", path.c_str());
    return a;
}

std::string serialize(const Ref* root) {
    // The root must be a supported kind, because writeValue() would skip anything else and still
    // report success, leaving an empty plist element.
    if (!as<Dictionary>(root) && !as<Array>(root) && !as<String>(root) && !as<Integer>(root) &&
        !as<Float>(root) && !as<Double>(root) && !as<Bool>(root)) {
        return std::string();
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // Drops the partial text when the tree is nested too deeply, so callers get a complete
    // document or nothing.
    if (!writeValue(out, root, 0)) return std::string();
    out += "</plist>\n";
    return out;
}

bool writeDictionary(const Dictionary* dict, const std::string& path) { return dict && writeRoot(dict, path); }

bool writeArray(const Array* array, const std::string& path) { return array && writeRoot(array, path); }

}  // namespace plist
}  // namespace engine
