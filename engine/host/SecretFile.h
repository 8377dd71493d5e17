// Credential store in one file that only the user can read (mode 0600).
// Every change writes a new file next to it and renames it into place, so a
// crash never leaves a half-written store. Values are never logged.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace engine {
namespace host {

class SecretFile {
public:
    explicit SecretFile(std::string path = std::string());

    // An empty path disables the store (every operation fails).
    void setPath(const std::string& path);
    std::string path() const;

    bool store(const std::string& key, const std::string& value);
    bool load(const std::string& key, std::string& value) const;
    bool erase(const std::string& key);

private:
    bool readAll(std::map<std::string, std::string>& entries) const;
    bool writeAll(const std::map<std::string, std::string>& entries) const;

    mutable std::mutex m_mutex;
    std::string m_path;
};

// Creates the folder and its missing parents with the given mode.
bool makeDirectories(const std::string& path, unsigned mode);

}  // namespace host
}  // namespace engine
