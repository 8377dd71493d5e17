/*
 * Turns motion indices into file names, loads a unit's files as one set and keeps loaded sets by
 * key. SsbaCache::get is the caching road: on a miss it calls loadSsDataSet, builds an image list
 * from the first animation and stores both as an Entry. loadSsDataSet can also be called directly
 * and then stores nothing. Entries share the motion set and count references on the image list.
 */
#include "SSPlayer/SsbaCache.h"

#include <cstdio>

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"

namespace ssba {

// Index 13 gives form 1, motion 2; index 35 is 13 past the base 22, so form 1, motion 102. On
// false, form and motion are left untouched.
bool motionFileOf(int index, int& form, int& motion) {
    if (index < 0 || index >= kMaxMotionCount) return false;
    if (index < kBaseMotionCount) {
        form = index / kMotionsPerForm;
        motion = index % kMotionsPerForm;
    } else {
        form = (index - kBaseMotionCount) / kMotionsPerForm;
        motion = 100 + (index - kBaseMotionCount) % kMotionsPerForm;
    }
    return true;
}

std::string motionFileName(const std::string& stem, int form, int motion) {
    // Two ints of at most 11 characters, the fixed text and the terminator need 30 bytes, so
    // nothing is cut off.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%d_%03d.ssba", form, motion);
    return stem + suffix;
}

}  // namespace ssba

ssba::AnimationPtr loadSsData(int /*tag*/, const std::string& stem, const std::string& folder, int form,
                              int motion) {
    return SSPlayerHelper::loadFile(ssba::motionFileName(stem, form, motion), folder);
}

SsbaCache* SsbaCache::getInstance() {
    // Never deleted, so no entry is destroyed by static cleanup at exit.
    static SsbaCache* instance = new SsbaCache();
    return instance;
}

std::string SsbaCache::keyFor(int tag, const std::string& stem, const std::string& folder, bool extraMotions) {
    return std::to_string(tag) + ":" + stem + ":" + folder + ":" + (extraMotions ? "1" : "0");
}

std::shared_ptr<ssba::MotionSet> SsbaCache::loadSsDataSet(int tag, const std::string& stem,
                                                          const std::string& folder, bool extraMotions) {
    auto set = std::make_shared<ssba::MotionSet>();
    int count = extraMotions ? ssba::kMaxMotionCount : ssba::kBaseMotionCount;
    set->reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        int form = 0, motion = 0;
        ssba::motionFileOf(index, form, motion);
        // Null results are pushed too; skipping them would shift later motions away from their
        // index.
        set->push_back(loadSsData(tag, stem, folder, form, motion));
    }
    return set;
}

SsbaCache::Entry::Entry(std::shared_ptr<ssba::MotionSet> set, SSImageList* list)
    : motions(std::move(set)), imageList(list) {
    if (imageList) imageList->retain();
}

SsbaCache::Entry::Entry(const Entry& other) : motions(other.motions), imageList(other.imageList) {
    if (imageList) imageList->retain();
}

SsbaCache::Entry& SsbaCache::Entry::operator=(const Entry& other) {
    // Retaining before releasing keeps self-assignment from dropping the last reference.
    if (other.imageList) other.imageList->retain();
    if (imageList) imageList->release();
    imageList = other.imageList;
    motions = other.motions;
    return *this;
}

SsbaCache::Entry::~Entry() {
    if (imageList) imageList->release();
}

SsbaCache::Entry SsbaCache::get(int tag, const std::string& stem, const std::string& folder, bool extraMotions) {
    std::string key = keyFor(tag, stem, folder, extraMotions);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) return found->second;
    std::shared_ptr<ssba::MotionSet> motions = loadSsDataSet(tag, stem, folder, extraMotions);
    // The raw pointer outlives the move below, which passes on ownership of the set without
    // destroying it. It is null when the first file did not load.
    const ssba::Animation* first = motions->empty() ? nullptr : (*motions)[0].get();
    Entry entry(std::move(motions), SSImageList::create(first, folder));
    // Sets with null motions are stored as well, so missing files are not tried again for this key
    // until clearCache.
    return m_entries.emplace(key, entry).first->second;
}

void SsbaCache::clearCache() {
    // Entries release their image lists as the old map goes.
    std::map<std::string, Entry> old;
    // After the swap m_entries is already empty while the old entries are being destroyed.
    old.swap(m_entries);
}
