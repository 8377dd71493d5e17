// File access for the game: ordered search paths over the package root,
// the writable folder, and plain whole-file operations.
//
// Lookup rule of fullPathForFilename(name):
//   1. an absolute name is answered unchanged when it exists;
//   2. each search path in order, search path + name;
//   3. the name as given, relative to the package root
//      (names such as "common/bic/etc/bar2.png" or "Db/gamedata.db").
// Not found gives an empty text. Results are cached; purgeCachedEntries()
// (and setSearchPaths/addSearchPath/setPackageRoot) forget the cache, so
// files that appear at run time (downloads) become visible.
//
// Paths are used unchanged to open files: no shell, no globbing, no
// expansion of "~" or variables.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Search paths: absolute, or relative to the package root. Each is
    // stored ending with '/'. An empty entry stands for the package root.
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;
    // Appends a search path (or puts it first when front is true).
    void addSearchPath(const std::string& path, bool front = false);

    // Package root (ends with '/'). Default: the "Resources" folder next to
    // the running program.
    void setPackageRoot(const std::string& path);
    std::string getPackageRoot() const;

    // Writable folder (ends with '/'); created on demand when asked for.
    // Default: $XDG_DATA_HOME/robolane/ or ~/.local/share/robolane/.
    void setWritablePath(const std::string& path);
    std::string getWritablePath();

    std::string fullPathForFilename(const std::string& name);
    void purgeCachedEntries();

    static bool isAbsolutePath(const std::string& path);

    // True when the name resolves to a regular file.
    bool isFileExist(const std::string& name);
    // True when the name resolves (as above) to a folder.
    bool isDirectoryExist(const std::string& path);

    // Whole file, binary. The name is resolved as in fullPathForFilename.
    // Empty when missing or unreadable.
    std::vector<unsigned char> getDataFromFile(const std::string& name);
    // Whole files read so far by this process (what a slow frame loaded).
    std::size_t filesRead() const { return m_filesRead; }
    // The names of the last files read (at most `count`, of the last 16),
    // oldest first, as they were asked for.
    std::vector<std::string> recentReads(std::size_t count) const;
    std::string getStringFromFile(const std::string& name);
    // Size in bytes of the resolved file, or -1.
    long long getFileSize(const std::string& name);

    // The operations below take a path relative to the writable folder or
    // an absolute path. They answer false on failure.

    // Writes to a temporary file in the same folder, then renames it over
    // the destination, so readers never see a half-written file. Files are
    // created readable by their owner only (folders likewise). A temporary
    // left by a write that was killed is removed when the file is next
    // written, and at start (first use of the writable folder).
    bool writeDataToFile(const std::vector<unsigned char>& bytes, const std::string& path);
    bool writeDataToFile(const void* bytes, std::size_t size, const std::string& path);
    bool writeStringToFile(const std::string& text, const std::string& path);
    // Creates the folder and any missing parents.
    bool createDirectory(const std::string& path);
    bool removeFile(const std::string& path);
    // Removes the folder with everything inside (symbolic links are removed,
    // never followed).
    bool removeDirectory(const std::string& path);
    bool renameFile(const std::string& from, const std::string& to);
    // Removes the temporaries of killed writes in the folder (never anything
    // else: only regular files named as ours whose write is not under way).
    // Answers how many were removed.
    static int removeStaleTemporaries(const std::string& folder);
    // fopen(path, "wb") for a file readable by its owner only (the mode of
    // an existing file is kept). Null on failure.
    static std::FILE* openForWriting(const std::string& path);

private:
    FileUtils();
    std::string resolveForWrite(const std::string& path);
    std::string lookup(const std::string& name) const;  // no cache, lock held

    mutable std::mutex m_mutex;
    std::vector<std::string> m_searchPaths;
    std::string m_packageRoot;
    std::string m_writablePath;
    std::string m_sweptWritablePath;
    std::unordered_map<std::string, std::string> m_cache;
    std::atomic<std::size_t> m_filesRead{0};
    std::vector<std::string> m_recentReads;  // ring of the last names read, under the lock
    std::size_t m_recentNext = 0;
};

}  // namespace engine
