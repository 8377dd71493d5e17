/*
 * Plays particle effects and ssba animations, keeping what it has made so that a repeat need not
 * read the files again. A request looks first for a cached object, then for loaded data, and reads
 * files last; a new object joins the layer at once or through later(). Each cache holds a
 * reference of its own, which dropCaches() gives back. Animations in kept() are common to all
 * layers and survive reset() until releaseKeptSsba() is called.
 */
#include "Misc/ParticleLayer.h"

#include <cstdio>
#include <memory>

#include "Misc/Hash32.h"
#include "Misc/misc.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/base/Values.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Plist.h"
#include "engine/platform/Texture2D.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"

using engine::Node;
using engine::ParticleSystem;
using engine::Vec2;

namespace {

ParticleLayer* makeShared() {
    // Lives for the process: the one reference is never given back.
    auto* layer = new ParticleLayer();
    layer->init();
    return layer;
}

void applyScale(Node* node, float scale) {
    node->setScaleX(scale);
    node->setScaleY(scale);
}

}  // namespace

ParticleLayer* ParticleLayer::shared() {
    // Each of the three accessors has its own static, so the layers have separate caches and
    // children; each is made on its first call.
    static ParticleLayer* layer = makeShared();
    return layer;
}

ParticleLayer* ParticleLayer::sharedUI() {
    static ParticleLayer* layer = makeShared();
    return layer;
}

ParticleLayer* ParticleLayer::sharedCutin() {
    static ParticleLayer* layer = makeShared();
    return layer;
}

bool ParticleLayer::init() {
    if (!Layer::init()) return false;
    m_collectionCounter = 0;
    m_ignoreCache = false;
    return true;
}

ParticleLayer::~ParticleLayer() { dropCaches(true); }

std::string ParticleLayer::particleFileFor(int number) {
    switch (number) {
        case 1: return "dlc/particle/effect_smoke/effect_smoke.plist";
        case 2: return "dlc/particle/effect_status_up/effect_status_up.plist";
        case 3: return "dlc/particle/effect_status_down/effect_status_down.plist";
        case 4: return "dlc/particle/effect_paralyze/effect_paralyze.plist";
        case 5: return "dlc/particle/effect_dust/effect_dust.plist";
        case 6: return "dlc/particle/effect_fire_attack/effect_fire_attack.plist";
        default: {
            char path[64];
            // Numbers outside the named six become a four-digit file: 7 gives
            // "dlc/particle/0007.plist".
            std::snprintf(path, sizeof path, "dlc/particle/%04d.plist", number);
            return path;
        }
    }
}

void ParticleLayer::ssbaFileFor(int number, std::string& folder, std::string& file) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d", number);
    // Up to 7999 the file lies in "dlc/ssba/"; above that the folder is empty. So 42 gives
    // "dlc/ssba/" with "0042.ssba", and 8000 gives just "8000.ssba".
    folder = number <= 7999 ? "dlc/ssba/" : "";
    file = std::string(name) + ".ssba";
}

// The second rule overrides the first: on Android both hold.
float ParticleLayer::particleScale() {
    float scale = 1.0f;
    if (misc::getScreenWD() < 1136.0f) scale = 0.49f;
    if (misc::getDeviceType() == 3) scale = 0.52f;
    return scale;
}

float ParticleLayer::ssbaScale() {
    float scale = 1.0f;
    if (misc::getScreenWD() < 1136.0f) scale = 0.46f;
    if (misc::getDeviceType() == 3) scale = 0.52f;
    return scale;
}

// ---- delayed registration ----

void ParticleLayer::later(Node* node, float delay, void (ParticleLayer::*action)(Node*)) {
    // The node may be held by nothing else (a new autoreleased effect made
    // without the cache): the delayed call keeps it alive until it runs, or
    // until the call itself is dropped.
    node->retain();
    // Takes over the reference retained above. The release sits in the deleter, so it happens
    // once, when the last copy of the callback goes, whether or not it ran.
    std::shared_ptr<Node> held(node, [](Node* n) { n->release(); });
    // A weak reference, so the waiting call does not keep the layer alive; if the layer is gone,
    // the action is skipped.
    engine::WeakRef<ParticleLayer> self(this);
    runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create([self, held, action] {
                                           if (ParticleLayer* layer = self.get()) (layer->*action)(held.get());
                                       }),
                                       nullptr));
}

void ParticleLayer::registerSsba(Node* node) {
    // A node that already has a parent is left there. A cached player replayed while its delayed
    // call was waiting is such a case, and adding it twice must not happen.
    if (!node || node->getParent()) return;
    addChild(node);
}

void ParticleLayer::registerParticle(ParticleSystem* system) {
    if (!system) return;
    // The update is taken off before it is scheduled again, so a system that was already running
    // does not end up with a second one.
    system->unscheduleUpdate();
    system->resetSystem();
    system->scheduleUpdate();
    if (!system->getParent()) addChild(system);
}

// Gives later() the signature it needs. The cast is unchecked, so only particle systems may be
// passed.
void ParticleLayer::registerParticleNode(Node* node) { registerParticle(static_cast<ParticleSystem*>(node)); }

// ---- particles ----

ParticleSystem* ParticleLayer::createParticle(int number, const Vec2& point, float delay) {
    ParticleSystem* system = nullptr;
    auto cached = m_particleCache.find(number);
    if (cached != m_particleCache.end()) {
        system = cached->second;
        // A system that is still active is handed back as it is: it is neither moved nor
        // restarted, and the new point and delay are not used.
        if (system->isActive()) return system;
        system->setPosition(point);
        // Detached first, so that a delayed replay stays off the layer until registerParticle()
        // adds it again.
        purgeParticle(system);
    } else {
        const Description* description = descriptionFor(number);
        if (!description) return nullptr;
        system = ParticleSystem::createWithDictionary(description->dictionary, description->folder);
        if (!system) return nullptr;
        system->setSourceFile(particleFileFor(number));
        system->setPosition(point);
        applyScale(system, particleScale());
        // The cache's own reference, given back in dropCaches(); the system therefore survives
        // being removed from the layer between plays.
        system->retain();
        m_particleCache.emplace(number, system);
    }
    if (delay == 0.0f) {
        registerParticle(system);
    } else {
        later(system, delay, &ParticleLayer::registerParticleNode);
    }
    return system;
}

const ParticleLayer::Description* ParticleLayer::descriptionFor(int number) {
    auto found = m_descriptions.find(number);
    // The pointer leads into m_descriptions and is good only until dropCaches(true) clears it.
    if (found != m_descriptions.end()) return &found->second;
    const std::string file = particleFileFor(number);
    engine::Dictionary* dictionary = engine::plist::readDictionary(file);
    if (!dictionary) return nullptr;
    std::size_t slash = file.rfind('/');
    Description description;
    // The folder keeps its slash: "dlc/particle/0007.plist" gives "dlc/particle/".
    description.folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    // A system made once finds the picture the way every later one will, and
    // the description holds that picture from then on.
    ParticleSystem* probe = ParticleSystem::createWithDictionary(dictionary, description.folder);
    // Nothing has been retained or stored yet, so a failure leaves nothing to release, and the
    // next request tries the file again.
    if (!probe) return nullptr;
    description.texture = probe->getTexture();
    if (description.texture) description.texture->retain();
    dictionary->retain();
    description.dictionary = dictionary;
    return &m_descriptions.emplace(number, description).first->second;
}

bool ParticleLayer::preloadParticle(int number) {
    // True means that this call read the description; false stands both for one already there and
    // for one that cannot be read.
    if (m_descriptions.count(number)) return false;
    return descriptionFor(number) != nullptr;
}

void ParticleLayer::purgeParticle(ParticleSystem* system) {
    // A system without a parent is left as it is. The parent need not be this layer, unlike in
    // purgeSsba().
    if (!system || !system->getParent()) return;
    system->resetSystem();
    system->removeFromParentAndCleanup(true);
}

// ---- animations ----

SSPlayer* ParticleLayer::createSsba(const std::string& name, const Vec2& point, float delay, bool flipX,
                                    bool useCache) {
    return createSsba(std::string("dlc/named_ssba/"), name + ".ssba", point, delay, flipX, useCache);
}

SSPlayer* ParticleLayer::createSsba(int number, const Vec2& point, float delay, bool flipX, bool useCache) {
    std::string folder, file;
    ssbaFileFor(number, folder, file);
    return createSsba(folder, file, point, delay, flipX, useCache);
}

SSPlayer* ParticleLayer::createSsba(const std::string& folder, const std::string& file, const Vec2& point,
                                    float delay, bool flipX, bool useCache) {
    // The hash of the whole path is the key in the player cache, the data cache and kept(), so all
    // three must build it from the folder and file in the same way.
    const uint32_t key = Qel::Hash32(folder + file).value();
    if (useCache && !m_ignoreCache) {
        auto cached = m_playerCache.find(key);
        if (cached != m_playerCache.end()) {
            SSPlayer* player = cached->second;
            // While it plays, the cached player is returned unchanged; one animation of a key
            // therefore runs only once at a time through the cache.
            if (player->isPlaying()) return player;
            player->setPosition(point);
            player->setFlipX(flipX);
            player->playAtOnce();
            // Clears what was scheduled for the last play before the update is scheduled anew, so
            // the replay is driven by one update.
            player->unscheduleAllSelectors();
            player->scheduleUpdate();
            if (!player->getParent()) addChild(player);
            return player;
        }
    }
    ssba::AnimationPtr animation;
    SSImageList* imageList = nullptr;
    bool loadedNow = false;
    // Noted before findLoaded(), because that also succeeds for data from kept(), which this layer
    // has yet to store. Data already in m_dataCache must not be stored again, or its list would be
    // retained twice.
    const bool cached = m_dataCache.count(key) != 0;
    if (!findLoaded(key, folder, animation, imageList)) {
        animation = SSPlayerHelper::loadFile(file, folder);
        if (!animation) return nullptr;
        imageList = SSImageList::create(animation.get(), folder);
        loadedNow = true;
    }
    if (useCache && !cached) {
        imageList->retain();
        m_dataCache[key] = Data{animation, imageList};
    }
    // The last argument is true only when this call loaded the data and no cache is going to hold
    // it.
    SSPlayer* player = SSPlayer::create(animation, imageList, loadedNow && !useCache);
    if (!player) return nullptr;
    player->setPosition(point);
    player->setFlipX(flipX);
    applyScale(player, ssbaScale());
    player->playAtOnce();
    if (useCache) {
        player->retain();
        m_playerCache.emplace(key, player);
    }
    if (delay == 0.0f) {
        registerSsba(player);
    } else {
        later(player, delay, &ParticleLayer::registerSsbaNode);
    }
    return player;
}

bool ParticleLayer::addCacheSsba(const std::string& name, const Vec2& point, bool flipX) {
    return addCacheSsba(std::string("dlc/named_ssba/"), name + ".ssba", point, flipX);
}

bool ParticleLayer::addCacheSsba(int number, const Vec2& point, bool flipX) {
    std::string folder, file;
    ssbaFileFor(number, folder, file);
    return addCacheSsba(folder, file, point, flipX);
}

bool ParticleLayer::addCacheSsba(const std::string& folder, const std::string& file, const Vec2& point,
                                 bool flipX) {
    const uint32_t key = Qel::Hash32(folder + file).value();
    // Loaded data is enough to answer false, even if its player has since been collected;
    // createSsba() then makes a new player from that data.
    if (m_dataCache.count(key)) return false;
    ssba::AnimationPtr animation;
    SSImageList* imageList = nullptr;
    if (!findLoaded(key, folder, animation, imageList)) {
        animation = SSPlayerHelper::loadFile(file, folder);
        if (!animation) return false;
        imageList = SSImageList::create(animation.get(), folder);
    }
    imageList->retain();
    m_dataCache[key] = Data{animation, imageList};
    SSPlayer* player = SSPlayer::create(animation, imageList, false);
    if (!player) return false;
    player->setPosition(point);
    player->setFlipX(flipX);
    applyScale(player, ssbaScale());
    // The player is cached without being started or added to the layer. The next createSsba() with
    // the cache finds it, sets its position, starts it and adds it as a child.
    player->retain();
    m_playerCache.emplace(key, player);
    return true;
}

bool ParticleLayer::findLoaded(uint32_t key, const std::string& folder, ssba::AnimationPtr& animation,
                               SSImageList*& imageList) const {
    // The layer's own data comes first, then the animations kept for all layers. The image list
    // may be newly made and is not retained here, so a caller that stores it has to retain it.
    auto data = m_dataCache.find(key);
    if (data != m_dataCache.end()) {
        animation = data->second.animation;
        imageList = data->second.imageList;
        return true;
    }
    auto held = kept().find(key);
    if (held == kept().end()) return false;
    animation = held->second.animation;
    // Pictures hooked for this one play (a cut-in's) make a list of their own.
    if (held->second.imageList && SSImageList::hookCount() == 0) {
        imageList = held->second.imageList;
    } else {
        imageList = SSImageList::create(animation.get(), folder);
    }
    return true;
}

// ---- animations kept for a screen ----

std::map<uint32_t, ParticleLayer::Data>& ParticleLayer::kept() {
    // One map for the whole process, shared by every ParticleLayer.
    static std::map<uint32_t, Data> animations;
    return animations;
}

bool ParticleLayer::keepSsba(const std::string& name, bool withPictures) {
    return keepSsba(std::string("dlc/named_ssba/"), name + ".ssba", withPictures);
}

bool ParticleLayer::keepSsba(int number, bool withPictures) {
    std::string folder, file;
    ssbaFileFor(number, folder, file);
    return keepSsba(folder, file, withPictures);
}

bool ParticleLayer::keepSsba(const std::string& folder, const std::string& file, bool withPictures) {
    const uint32_t key = Qel::Hash32(folder + file).value();
    // False for an animation that is already kept as well as for a failed load. One kept without
    // pictures does not gain them from a second call with withPictures set.
    if (kept().count(key)) return false;
    ssba::AnimationPtr animation = SSPlayerHelper::loadFile(file, folder);
    if (!animation) return false;
    Data data{animation, nullptr};
    if (withPictures) {
        // Without this list the entry holds the animation data alone, and findLoaded() makes a
        // picture list for each request that gets this far.
        data.imageList = SSImageList::create(animation.get(), folder);
        data.imageList->retain();
    }
    kept().emplace(key, data);
    return true;
}

void ParticleLayer::releaseKeptSsba() {
    // Releasing a list frees pictures only: nothing reaches back into the map.
    std::map<uint32_t, Data>& animations = kept();
    for (auto& entry : animations)
        if (entry.second.imageList) entry.second.imageList->release();
    animations.clear();
}

std::size_t ParticleLayer::keptSsbaCount() { return kept().size(); }

void ParticleLayer::purgeSsba(SSPlayer* player) {
    // Only a direct child of this layer is removed; a player moved to another node stays there.
    if (player && player->getParent() == this) removeChild(player, true);
}

// ---- collection ----

void ParticleLayer::garbageCollection() {
    ++m_collectionCounter;
    // Works on every hundredth call: the calls numbered 1 to 99 only count, and number 100
    // collects.
    if (m_collectionCounter % 100 == 0) garbageCollectionForce();
}

void ParticleLayer::garbageCollectionForce() { dropCaches(false); }

// With false, only effects that have finished are dropped, while loaded data and descriptions
// stay, so remaking an effect reads no file. With true, everything goes, including effects still
// playing.
void ParticleLayer::dropCaches(bool everything) {
    for (auto it = m_particleCache.begin(); it != m_particleCache.end();) {
        ParticleSystem* system = it->second;
        if (everything || !system->isActive()) {
            // Taken off its parent while the cache's reference still holds it; releasing first
            // could leave the pointer dangling. erase() then gives the next valid position.
            purgeParticle(system);
            system->release();
            it = m_particleCache.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_playerCache.begin(); it != m_playerCache.end();) {
        SSPlayer* player = it->second;
        if (everything || !player->isPlaying()) {
            purgeSsba(player);
            player->release();
            it = m_playerCache.erase(it);
        } else {
            ++it;
        }
    }
    if (everything) {
        // Players made from these blocks elsewhere keep their data: the
        // blocks are shared.
        for (auto& entry : m_dataCache) {
            if (entry.second.imageList) entry.second.imageList->release();
        }
        m_dataCache.clear();
        for (auto& entry : m_descriptions) {
            entry.second.dictionary->release();
            if (entry.second.texture) entry.second.texture->release();
        }
        m_descriptions.clear();
    }
}

void ParticleLayer::purgeAll() {
    dropCaches(true);
    // Works on a copy, since removeChild() changes the layer's own list during the loop.
    std::vector<Node*> children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) removeChild(*it, true);
    setZOrder(0);
}

void ParticleLayer::reset() {
    purgeAll();
    // The effects are dropped whether or not the layer is on a scene; afterwards it has no parent
    // and can be added to the next one.
    if (getParent()) removeFromParentAndCleanup(true);
}

namespace {

bool isInside(const engine::Node* node, const engine::Node* ancestor) {
    // The walk begins at the node itself, so a node counts as inside itself; a null node is inside
    // nothing.
    for (const engine::Node* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

}  // namespace

bool ParticleLayer::isHeldBy(const engine::Node* holder) const {
    const engine::Node* parent = getParent();
    // A layer on no scene counts as held by anyone, even by a null holder, so releaseBy() still
    // empties it.
    if (!parent) return true;
    if (!holder) return false;
    // Either direction counts. With the layer on scene S and a dialog D in S, both S and D hold
    // it; once it has moved to a separate scene T, neither does.
    return isInside(parent, holder) || isInside(holder, parent);
}

void ParticleLayer::releaseBy(engine::Node* holder) {
    if (!isHeldBy(holder)) return;  // adopted by the next screen meanwhile
    reset();
}
