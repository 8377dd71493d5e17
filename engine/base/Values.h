// Engine value objects: string, integer, real, boolean, array, dictionary.
// Kinds are told apart exactly (typeid), never through subclasses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class String : public Ref {
public:
    static String* create(const std::string& text);
    // printf-style; the result is not truncated.
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const std::string& getString() const { return m_text; }
    const char* getCString() const { return m_text.c_str(); }
    std::size_t length() const { return m_text.size(); }
    void setString(const std::string& text) { m_text = text; }

    // Conversions: an empty or non-numeric text gives 0 / false.
    int intValue() const;
    unsigned uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    long long longValue() const;
    bool boolValue() const;  // "0", "false" and "" are false; everything else true

    int compare(const char* other) const { return m_text.compare(other); }
    bool isEqual(const Ref* other) const;

    explicit String(std::string text = std::string()) : m_text(std::move(text)) {}

private:
    std::string m_text;
};

class Integer : public Ref {
public:
    static Integer* create(int value);
    int getValue() const { return m_value; }
    explicit Integer(int value) : m_value(value) {}

private:
    int m_value;
};

class Float : public Ref {
public:
    static Float* create(float value);
    float getValue() const { return m_value; }
    explicit Float(float value) : m_value(value) {}

private:
    float m_value;
};

class Double : public Ref {
public:
    static Double* create(double value);
    double getValue() const { return m_value; }
    explicit Double(double value) : m_value(value) {}

private:
    double m_value;
};

class Bool : public Ref {
public:
    static Bool* create(bool value);
    bool getValue() const { return m_value; }
    explicit Bool(bool value) : m_value(value) {}

private:
    bool m_value;
};

// Ordered array of retained engine objects.
class Array : public Ref {
public:
    static Array* create();
    static Array* createWithCapacity(std::size_t capacity);
    static Array* createWithArray(const Array* other);
    ~Array() override;

    std::size_t count() const { return m_data.size(); }
    Ref* objectAtIndex(std::size_t index) const;  // null when out of range
    Ref* lastObject() const { return m_data.empty() ? nullptr : m_data.back(); }
    bool containsObject(const Ref* object) const;
    // Index of the object, or -1.
    long indexOfObject(const Ref* object) const;

    void addObject(Ref* object);
    void addObjectsFromArray(const Array* other);
    void insertObject(Ref* object, std::size_t index);
    void removeObjectAtIndex(std::size_t index);
    void removeObject(Ref* object);
    void removeLastObject();
    void removeAllObjects();
    void replaceObjectAtIndex(std::size_t index, Ref* object);
    void exchangeObjectAtIndex(std::size_t a, std::size_t b);
    void reverseObjects();

    const std::vector<Ref*>& data() const { return m_data; }
    std::vector<Ref*>::const_iterator begin() const { return m_data.begin(); }
    std::vector<Ref*>::const_iterator end() const { return m_data.end(); }

private:
    std::vector<Ref*> m_data;
};

// Dictionary of retained engine objects. Keys are texts or integers (one kind
// per dictionary, fixed by the first insertion). Iteration and allKeys()
// follow insertion order; replacing a key keeps its place.
class Dictionary : public Ref {
public:
    enum class KeyKind { None, Text, Integer };

    static Dictionary* create();
    Dictionary();
    ~Dictionary() override;

    std::size_t count() const { return m_entries.size(); }
    KeyKind keyKind() const { return m_kind; }

    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, std::string&& key);
    void setObject(Ref* object, intptr_t key);
    // setObject for a key the caller knows is not there yet (rows built from
    // a list of distinct field names): no search for it.
    void addNewObject(Ref* object, const std::string& key);
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    // The string under the key, or a shared empty string when the key is
    // missing or holds another kind.
    const String* valueForKey(const std::string& key) const;
    const String* valueForKey(intptr_t key) const;
    // valueForKey for a dictionary whose entry `place` (in insertion order)
    // usually holds the key, as in rows built from one list of fields: that
    // entry is looked at first, the search follows only when it holds
    // another key. The same answer as valueForKey(key).
    const String* valueForKeyAt(std::size_t place, const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeAllObjects();
    // Room for `count` entries without growing.
    void reserve(std::size_t count);

    // Keys in insertion order: engine strings for text keys, integers otherwise.
    Array* allKeys() const;

    struct Entry {
        std::string textKey;
        intptr_t intKey = 0;
        Ref* object = nullptr;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    long find(const std::string& key) const;
    long find(intptr_t key) const;
    void insert(Entry entry);
    // Keeps the hash index up to date after an entry was appended.
    void indexAdded();
    // Puts `object` in place of the entry at `index`; false when index < 0.
    bool replaceAt(long index, Ref* object);
    void eraseAt(std::size_t index);
    void rebuildIndex();

    KeyKind m_kind = KeyKind::None;
    std::vector<Entry> m_entries;
    // Entry places by key; made only for dictionaries larger than a scan
    // is quick for (most rows never have one).
    struct Index;
    std::unique_ptr<Index> m_index;
};

// Exact-kind test: true only when object is exactly T (no subclass).
template <class T>
bool isExactly(const Ref* object);

// Dynamic cast helper.
template <class T>
T* as(Ref* object) { return dynamic_cast<T*>(object); }
template <class T>
const T* as(const Ref* object) { return dynamic_cast<const T*>(object); }

}  // namespace engine

#include <typeinfo>
template <class T>
bool engine::isExactly(const Ref* object) {
    return object != nullptr && typeid(*object) == typeid(T);
}
