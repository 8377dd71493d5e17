/*
 * Implements the reference-counted value objects and the two containers that hold them. The create
 * functions hand back autoreleased objects, while Array and Dictionary retain what they are given
 * and release it on removal, replacement or destruction. Dictionary keeps its entries in a vector
 * in insertion order and, above kLinearLimit entries, also a hash index from key to place. Code
 * that changes the number of entries therefore has to bring the index up to date before the next
 * find. Both containers reach their new state before they release an old object, because a release
 * may run a destructor.
 */
#include "engine/base/Values.h"

#include <cassert>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/base/Log.h"

namespace engine {

// ---- String ----

String* String::create(const std::string& text) {
    auto* s = new String(text);
    s->autorelease();
    return s;
}

String* String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return create(text);
}

int String::intValue() const {
    if (m_text.empty()) return 0;
    // Saturates: numbers beyond 32 bits (long digit strings from JSON) read as
    // the nearest int instead of wrapping.
    long long n = std::strtoll(m_text.c_str(), nullptr, 10);
    // strtoll itself stops at the long long limits, so even a 30-digit text arrives here as a
    // large number of the right sign. "3000000000" gives 2147483647.
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

unsigned String::uintValue() const {
    if (m_text.empty()) return 0;
    return static_cast<unsigned>(std::strtoul(m_text.c_str(), nullptr, 10));
}

float String::floatValue() const {
    if (m_text.empty()) return 0.0f;
    // Parsing stops at the first character that cannot belong to the number, so "2.5x" gives 2.5.
    return std::strtof(m_text.c_str(), nullptr);
}

double String::doubleValue() const {
    if (m_text.empty()) return 0.0;
    return std::strtod(m_text.c_str(), nullptr);
}

long long String::longValue() const {
    if (m_text.empty()) return 0;
    // Out-of-range text gives the nearest long long limit, which is what strtoll returns on
    // overflow.
    return std::strtoll(m_text.c_str(), nullptr, 10);
}

bool String::boolValue() const {
    if (m_text.empty()) return false;
    // The comparison is exact and case-sensitive: "00", "0.0" and "False" all count as true.
    if (m_text == "0" || m_text == "false") return false;
    return true;
}

bool String::isEqual(const Ref* other) const {
    // The cast gives null for a null pointer or another kind of object, so both compare unequal.
    // An object derived from String is still compared by its text.
    const auto* s = dynamic_cast<const String*>(other);
    return s != nullptr && s->m_text == m_text;
}

// ---- scalars ----

Integer* Integer::create(int value) {
    auto* v = new Integer(value);
    v->autorelease();
    return v;
}

Float* Float::create(float value) {
    auto* v = new Float(value);
    v->autorelease();
    return v;
}

Double* Double::create(double value) {
    auto* v = new Double(value);
    v->autorelease();
    return v;
}

Bool* Bool::create(bool value) {
    auto* v = new Bool(value);
    v->autorelease();
    return v;
}

// ---- Array ----

Array* Array::create() {
    auto* a = new Array();
    a->autorelease();
    return a;
}

Array* Array::createWithCapacity(std::size_t capacity) {
    Array* a = create();
    // Only room is set aside; count() stays 0 until objects are added.
    a->m_data.reserve(capacity);
    return a;
}

Array* Array::createWithArray(const Array* other) {
    Array* a = create();
    if (other) a->addObjectsFromArray(other);
    return a;
}

Array::~Array() { removeAllObjects(); }

Ref* Array::objectAtIndex(std::size_t index) const {
    return index < m_data.size() ? m_data[index] : nullptr;
}

bool Array::containsObject(const Ref* object) const { return indexOfObject(object) >= 0; }

long Array::indexOfObject(const Ref* object) const {
    // Compares pointers, not contents: two separate strings with the same text are different
    // objects here. With duplicates, the first place is returned.
    auto it = std::find(m_data.begin(), m_data.end(), object);
    return it == m_data.end() ? -1 : static_cast<long>(it - m_data.begin());
}

void Array::addObject(Ref* object) {
    if (!object) return;
    // One retain per place: an object added twice is held twice and needs two removals to be let
    // go.
    object->retain();
    m_data.push_back(object);
}

void Array::addObjectsFromArray(const Array* other) {
    if (!other) return;
    // addObject may reallocate m_data, which would break a loop running over it. With the copy,
    // [a, b] added to itself ends as [a, b, a, b].
    std::vector<Ref*> copy = other->m_data;  // other may be this
    for (Ref* o : copy) addObject(o);
}

void Array::insertObject(Ref* object, std::size_t index) {
    if (!object) return;
    // A place past the end becomes an append: index 9 in an array of 3 inserts at 3.
    if (index > m_data.size()) index = m_data.size();
    object->retain();
    m_data.insert(m_data.begin() + static_cast<long>(index), object);
}

void Array::removeObjectAtIndex(std::size_t index) {
    if (index >= m_data.size()) return;
    Ref* o = m_data[index];
    m_data.erase(m_data.begin() + static_cast<long>(index));
    // Released last, so a destructor that runs here finds the array already without the object.
    o->release();
}

void Array::removeObject(Ref* object) {
    // Only the first occurrence goes; an object that is not in the array is ignored.
    long i = indexOfObject(object);
    if (i >= 0) removeObjectAtIndex(static_cast<std::size_t>(i));
}

void Array::removeLastObject() {
    if (!m_data.empty()) removeObjectAtIndex(m_data.size() - 1);
}

void Array::removeAllObjects() {
    std::vector<Ref*> old;
    // The swap empties the array before any release, so a destructor that reaches back sees no
    // half-released contents.
    old.swap(m_data);
    for (Ref* o : old) o->release();
}

void Array::replaceObjectAtIndex(std::size_t index, Ref* object) {
    if (index >= m_data.size() || !object) return;
    // Retain comes before release: if the new object is the old one and this array holds its last
    // reference, the other order would destroy it.
    object->retain();
    Ref* old = m_data[index];
    m_data[index] = object;
    old->release();
}

void Array::exchangeObjectAtIndex(std::size_t a, std::size_t b) {
    if (a < m_data.size() && b < m_data.size()) std::swap(m_data[a], m_data[b]);
}

void Array::reverseObjects() { std::reverse(m_data.begin(), m_data.end()); }

// ---- Dictionary ----

Dictionary* Dictionary::create() {
    auto* d = new Dictionary();
    d->autorelease();
    return d;
}

// Maps a key to its place in m_entries. Only the map matching m_kind is filled.
struct Dictionary::Index {
    std::unordered_map<std::string, std::size_t> text;
    std::unordered_map<intptr_t, std::size_t> integer;
};

// Constructor and destructor are defined after Index because the unique_ptr member needs the
// complete type to delete it.
Dictionary::Dictionary() = default;

Dictionary::~Dictionary() { removeAllObjects(); }

// Small dictionaries (most rows of an answer) are searched in order; the
// hash index is kept only above kLinearLimit entries, which spares a node
// and a second copy of the key per entry where a scan is as quick.
namespace {
constexpr std::size_t kLinearLimit = 16;
}

long Dictionary::find(const std::string& key) const {
    // A dictionary that has never had an entry is of kind None, so it also leaves here.
    if (m_kind != KeyKind::Text) return -1;
    if (m_entries.size() <= kLinearLimit) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].textKey == key) return static_cast<long>(i);
        }
        return -1;
    }
    // Above the limit m_index is never null: indexAdded builds it at the 17th entry and
    // rebuildIndex keeps it while more than 16 remain.
    auto it = m_index->text.find(key);
    return it == m_index->text.end() ? -1 : static_cast<long>(it->second);
}

long Dictionary::find(intptr_t key) const {
    if (m_kind != KeyKind::Integer) return -1;
    if (m_entries.size() <= kLinearLimit) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].intKey == key) return static_cast<long>(i);
        }
        return -1;
    }
    auto it = m_index->integer.find(key);
    return it == m_index->integer.end() ? -1 : static_cast<long>(it->second);
}

// Appends without searching, so the caller must first have ruled out that the key is present.
void Dictionary::insert(Entry entry) {
    entry.object->retain();
    m_entries.push_back(std::move(entry));
    indexAdded();
}

void Dictionary::indexAdded() {
    std::size_t count = m_entries.size();
    // The first 16 entries were never indexed, so the 17th enters them all at once. From the 18th
    // on, only the new last entry, at place count - 1, is added.
    if (count == kLinearLimit + 1) {
        rebuildIndex();
    } else if (count > kLinearLimit + 1) {
        const Entry& added = m_entries.back();
        if (m_kind == KeyKind::Text)
            m_index->text[added.textKey] = count - 1;
        else
            m_index->integer[added.intKey] = count - 1;
    }
}

void Dictionary::reserve(std::size_t count) { m_entries.reserve(count); }

bool Dictionary::replaceAt(long index, Ref* object) {
    // A negative index is find's answer for a missing key; false tells the caller to append
    // instead.
    if (index < 0) return false;
    // Retained before the old object is released, so storing the same object again cannot destroy
    // it. The key and its place stay as they are, and the index needs no change.
    object->retain();
    Ref*& slot = m_entries[static_cast<std::size_t>(index)].object;
    Ref* old = slot;
    slot = object;
    old->release();
    return true;
}

void Dictionary::setObject(Ref* object, const std::string& key) {
    // A null object changes nothing: it neither removes an existing key nor fixes the key kind.
    if (!object) return;
    if (m_kind == KeyKind::None) m_kind = KeyKind::Text;
    if (m_kind != KeyKind::Text) return;  // mixing key kinds is refused
    if (replaceAt(find(key), object)) return;
    // The key is copied only when it is new.
    object->retain();
    m_entries.push_back(Entry{key, 0, object});
    indexAdded();
}

void Dictionary::addNewObject(Ref* object, const std::string& key) {
    if (!object) return;
    if (m_kind == KeyKind::None) m_kind = KeyKind::Text;
    if (m_kind != KeyKind::Text) return;  // mixing key kinds is refused
    // Checked only in builds without NDEBUG, so distinct keys are the caller's duty. With a
    // duplicate, the scan would find the earlier entry but the index the later one.
    assert(find(key) < 0);
    object->retain();
    m_entries.push_back(Entry{key, 0, object});
    indexAdded();
}

void Dictionary::setObject(Ref* object, std::string&& key) {
    if (!object) return;
    if (m_kind == KeyKind::None) m_kind = KeyKind::Text;
    if (m_kind != KeyKind::Text) return;  // mixing key kinds is refused
    if (replaceAt(find(key), object)) return;
    object->retain();
    // The key is moved only after the search has used it; when an entry was replaced, the caller's
    // string is left untouched.
    m_entries.push_back(Entry{std::move(key), 0, object});
    indexAdded();
}

void Dictionary::setObject(Ref* object, intptr_t key) {
    if (!object) return;
    if (m_kind == KeyKind::None) m_kind = KeyKind::Integer;
    if (m_kind != KeyKind::Integer) return;
    if (replaceAt(find(key), object)) return;
    Entry e;
    e.intKey = key;
    e.object = object;
    insert(std::move(e));
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    // The returned pointer carries no extra retain, so a later replacement or removal of the key
    // may end the object's life.
    long i = find(key);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].object;
}

Ref* Dictionary::objectForKey(intptr_t key) const {
    long i = find(key);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].object;
}

namespace {
const String* emptyString() {
    // Every miss shares this one object, so callers of valueForKey can use the result without a
    // null check.
    static String* s = new String();  // process-wide, never released
    return s;
}
}  // namespace

namespace {
// The object as a string (itself a string or of a kind derived from one),
// else null. Plain strings, nearly every value, skip the cast.
const String* stringOf(const Ref* object) {
    // typeid on a dereferenced null pointer throws, so null has to leave first.
    if (!object) return nullptr;
    if (typeid(*object) == typeid(String)) return static_cast<const String*>(object);
    return dynamic_cast<const String*>(object);
}
}  // namespace

const String* Dictionary::valueForKey(const std::string& key) const {
    const String* s = stringOf(objectForKey(key));
    return s ? s : emptyString();
}

const String* Dictionary::valueForKeyAt(std::size_t place, const std::string& key) const {
    // Keys are unique, so the entry holding the key is the one find() gives.
    if (m_kind == KeyKind::Text && place < m_entries.size() && m_entries[place].textKey == key) {
        const String* s = stringOf(m_entries[place].object);
        return s ? s : emptyString();
    }
    return valueForKey(key);
}

const String* Dictionary::valueForKey(intptr_t key) const {
    const String* s = stringOf(objectForKey(key));
    return s ? s : emptyString();
}

void Dictionary::rebuildIndex() {
    // Back at 16 entries or fewer the index is dropped, and find returns to scanning.
    if (m_entries.size() <= kLinearLimit) {
        m_index.reset();
        return;
    }
    if (m_index) {
        m_index->text.clear();
        m_index->integer.clear();
    } else {
        m_index = std::make_unique<Index>();
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_kind == KeyKind::Text)
            m_index->text[m_entries[i].textKey] = i;
        else
            m_index->integer[m_entries[i].intKey] = i;
    }
}

void Dictionary::eraseAt(std::size_t index) {
    Ref* old = m_entries[index].object;
    m_entries.erase(m_entries.begin() + static_cast<long>(index));
    // Entries behind the erased one have moved down a place: with 20 entries, erasing place 5
    // makes place 6 the new 5. All stored places are therefore rebuilt, before the release below
    // can run a destructor.
    rebuildIndex();
    old->release();
}

void Dictionary::removeObjectForKey(const std::string& key) {
    long i = find(key);
    if (i >= 0) eraseAt(static_cast<std::size_t>(i));
}

void Dictionary::removeObjectForKey(intptr_t key) {
    long i = find(key);
    if (i >= 0) eraseAt(static_cast<std::size_t>(i));
}

void Dictionary::removeAllObjects() {
    std::vector<Entry> old;
    // Entries and index are both gone before the first release. m_kind is kept, so an emptied
    // dictionary still accepts only its first kind of key.
    old.swap(m_entries);
    m_index.reset();
    for (auto& e : old) e.object->release();
}

Array* Dictionary::allKeys() const {
    Array* keys = Array::createWithCapacity(m_entries.size());
    for (const auto& e : m_entries) {
        // The key objects are new and autoreleased; the array's own retain keeps them alive
        // afterwards.
        if (m_kind == KeyKind::Text)
            keys->addObject(String::create(e.textKey));
        else
            keys->addObject(Integer::create(static_cast<int>(e.intKey)));
    }
    return keys;
}

}  // namespace engine
