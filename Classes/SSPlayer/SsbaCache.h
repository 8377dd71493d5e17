// Motion sets of units: the 22 (or 44, with the extra motions 100 to 110)
// animation files of one unit, and the process-wide store of loaded sets.
//
// A unit's motion files are named "%s_%d_%03d.ssba" (stem, form 0 or 1,
// motion). Index form x 11 + m for m = 0..10; with extra motions also
// 22 + form x 11 + (m - 100) for m = 100..110.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SSPlayer/SsbaData.h"

class SSImageList;

namespace ssba {

constexpr int kMotionsPerForm = 11;
constexpr int kBaseMotionCount = 22;
constexpr int kMaxMotionCount = 44;

// Motion index to (form, motion number); false outside 0..43.
bool motionFileOf(int index, int& form, int& motion);
// "%s_%d_%03d.ssba"
std::string motionFileName(const std::string& stem, int form, int motion);

// One entry per motion index; an entry is null when its file is missing or refused.
using MotionSet = std::vector<AnimationPtr>;

}  // namespace ssba

// The contents of folder + the motion file name (through the search paths), or null.
ssba::AnimationPtr loadSsData(int tag, const std::string& stem, const std::string& folder, int form, int motion);

class SsbaCache {
public:
    static SsbaCache* getInstance();

    // "tag:stem:folder:1" or ":0" for the extra-motions flag.
    static std::string keyFor(int tag, const std::string& stem, const std::string& folder, bool extraMotions);
    // A new motion set of 22 or 44 entries, loaded in index order.
    static std::shared_ptr<ssba::MotionSet> loadSsDataSet(int tag, const std::string& stem,
                                                          const std::string& folder, bool extraMotions);

    // A (motion set, image list) pair. Each copy keeps its image list
    // retained, so a pair handed out stays usable after clearCache.
    struct Entry {
        std::shared_ptr<ssba::MotionSet> motions;
        SSImageList* imageList = nullptr;  // retained by this entry

        Entry() = default;
        Entry(std::shared_ptr<ssba::MotionSet> set, SSImageList* list);
        Entry(const Entry& other);
        Entry& operator=(const Entry& other);
        ~Entry();
    };
    // The entry under the key, as a copy of the cache's own; loaded (set, and
    // the image list of its first file) on the first request for the key.
    Entry get(int tag, const std::string& stem, const std::string& folder, bool extraMotions);
    // Drops every entry (players made from the sets keep their data: the
    // blocks are shared; entries handed out keep theirs).
    void clearCache();
    std::size_t size() const { return m_entries.size(); }

private:
    SsbaCache() = default;
    std::map<std::string, Entry> m_entries;
};
