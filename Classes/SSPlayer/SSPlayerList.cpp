#include "SSPlayer/SSPlayerList.h"

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

SSPlayerList* SSPlayerList::create(int tag, const std::string& stem, const std::string& folder, SsbaCache* cache) {
    auto* list = new SSPlayerList();
    if (list->init(tag, stem, folder, cache)) {
        list->autorelease();
        return list;
    }
    delete list;
    return nullptr;
}

SSPlayerList::~SSPlayerList() {
    for (SSPlayer*& player : m_players) {
        if (!player) continue;
        player->unscheduleUpdate();
        player->release();
        player = nullptr;
    }
}

bool SSPlayerList::checkAddMotions(const std::string& stem, const std::string& folder) {
    m_extraMotions = engine::FileUtils::getInstance()->isFileExist(folder + stem + "_0_100.ssba");
    return m_extraMotions;
}

bool SSPlayerList::init(int tag, const std::string& stem, const std::string& folder, SsbaCache* cache) {
    bool extra = checkAddMotions(stem, folder);
    // With a cache, the motion set and its pictures come from its entry (read
    // once, by whoever asked first, such as the battle's preload); players
    // share the file contents, which stay alive as long as any player does.
    std::shared_ptr<ssba::MotionSet> motions;
    SSImageList* imageList = nullptr;
    if (cache) {
        SsbaCache::Entry entry = cache->get(tag, stem, folder, extra);
        motions = entry.motions;
        imageList = entry.imageList;
    }
    m_useCache = motions != nullptr;
    if (!motions) {
        motions = SsbaCache::loadSsDataSet(tag, stem, folder, extra);
        const ssba::Animation* first = motions->empty() ? nullptr : (*motions)[0].get();
        imageList = SSImageList::create(first, folder);
    }
    m_playerCount = static_cast<int>(motions->size());
    for (int index = 0; index < m_playerCount; ++index) {
        const ssba::AnimationPtr& data = (*motions)[static_cast<std::size_t>(index)];
        // A missing motion file gives a player without animation (it shows nothing).
        SSPlayer* player = data ? SSPlayer::create(data, imageList, true) : SSPlayer::create();
        if (!player) return false;
        player->retain();
        player->setTag(tag);
        m_players[index] = player;
    }
    return true;
}

SSPlayer* SSPlayerList::getPlayer(int index) const {
    if (index < 0 || index >= m_playerCount) return nullptr;
    return m_players[index];
}

// 1. An index outside the loaded players changes nothing.
// 2. Without a player yet, the caller receives the player of `index`.
// 3. Otherwise the caller's player is stopped (its stopped callback runs);
//    for the current motion nothing else happens.
// 4. Otherwise the new player takes the old one's position, scales, z order,
//    horizontal flip and tag, is stopped and has its update scheduled afresh;
//    it replaces the old one under the same parent. It is not started.
void SSPlayerList::changeAnimation(SSPlayer*& player, int index) {
    SSPlayer* next = getPlayer(index);
    if (!next) {
        if (index >= 0 && index < ssba::kMaxMotionCount) {
            engine::log("SSPlayerList::changeAnimation() motion %d is not loaded (%d players)", index, m_playerCount);
        }
        return;
    }
    if (!player) {
        player = next;
        m_currentIndex = index;
        return;
    }
    SSPlayer* old = player;
    old->retain();
    old->stop();
    if (index == m_currentIndex || next == old) {
        m_currentIndex = index;
        old->release();
        return;
    }
    next->setPosition(old->getPosition());
    next->setScaleX(old->getScaleX());
    next->setScaleY(old->getScaleY());
    next->setZOrder(old->getZOrder());
    next->setFlipX(old->isFlipX());
    next->stop();
    next->unscheduleUpdate();
    next->scheduleUpdate();
    next->setTag(old->getTag());
    engine::Node* parent = old->getParent();
    if (parent) {
        old->removeFromParent();
        if (next->getParent()) next->removeFromParentAndCleanup(false);
        parent->addChild(next, next->getZOrder());
        next->scheduleUpdate();
    }
    m_currentIndex = index;
    player = next;
    old->release();
}
