#include "SSPlayer/SsbaCache.h"

#include <cstdio>

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"

namespace ssba {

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
        set->push_back(loadSsData(tag, stem, folder, form, motion));
    }
    return set;
}

const SsbaCache::Entry& SsbaCache::get(int tag, const std::string& stem, const std::string& folder,
                                       bool extraMotions) {
    std::string key = keyFor(tag, stem, folder, extraMotions);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) return found->second;
    Entry entry;
    entry.motions = loadSsDataSet(tag, stem, folder, extraMotions);
    const ssba::Animation* first = entry.motions->empty() ? nullptr : (*entry.motions)[0].get();
    entry.imageList = SSImageList::create(first, folder);
    entry.imageList->retain();
    return m_entries.emplace(key, entry).first->second;
}

void SsbaCache::clearCache() {
    std::map<std::string, Entry> old;
    old.swap(m_entries);
    for (auto& item : old) {
        if (item.second.imageList) item.second.imageList->release();
    }
}
