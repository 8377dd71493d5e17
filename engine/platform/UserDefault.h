// Key-value settings store kept in one small JSON file under the writable
// folder ("UserDefault.json"). Values are kept as text; the typed getters
// convert (integers and reals in C locale, booleans as "true"/"false").
//
// Setters change memory only; flush() writes the whole store to a new
// temporary file and renames it over the old one, so a crash or a full disk
// never leaves a half-written store. A damaged file gives defaults and one
// logged warning; it is left untouched until the next successful flush.
// All members may be called from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace engine {

class UserDefault {
public:
    static UserDefault* getInstance();

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = std::string());
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    bool getBoolForKey(const std::string& key, bool defaultValue = false);

    void setStringForKey(const std::string& key, const std::string& value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setBoolForKey(const std::string& key, bool value);

    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    // Writes the store; false (and a logged warning) when it could not be
    // written, in which case the previous file is still in place.
    bool flush();

    // Switches to another store file and loads it (tests); an empty path
    // goes back to the default file, loaded on first use. Unflushed values
    // of the previous file are dropped.
    void setFilePath(const std::string& path);
    std::string getFilePath();

    // All pairs as stored text, in key order (assertions).
    std::map<std::string, std::string> dump();
    // Number of successful flushes since start (assertions).
    unsigned getFlushCount() const;
    // True when values changed since the last load or successful flush.
    bool isDirty() const;

    // Serialisation used by flush and load (exposed for tests).
    static std::string serialize(const std::map<std::string, std::string>& values);
    // False when the text is not a valid store; values then stay empty.
    static bool parse(const std::string& text, std::map<std::string, std::string>& values);

private:
    UserDefault() = default;
    void ensureLoaded();  // lock held
    void setText(const std::string& key, std::string value);
    bool lookupText(const std::string& key, std::string& out);

    mutable std::recursive_mutex m_mutex;
    std::string m_path;
    bool m_loaded = false;
    bool m_dirty = false;
    unsigned m_flushCount = 0;
    std::map<std::string, std::string> m_values;
};

}  // namespace engine
