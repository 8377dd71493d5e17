// Layer that plays one-shot effects: particle systems and ".ssba"
// animations by number or by name, at a point, optionally after a delay.
// Loaded animation data, particle descriptions (with their pictures), idle
// players and idle particle systems are kept in caches so repeated effects
// reuse them and read no file again.
//
// Three process-wide instances: shared() for the playing field, sharedUI()
// for interface effects and sharedCutin() for cut-ins. Screens add them to
// their scene when they are built (reset(), then addChild) and let them go
// when they end (releaseBy(this)). Only the holder lets a layer go: a screen
// that ends after the next one has adopted the layer leaves it where it is.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SSPlayer/SsbaData.h"
#include "engine/scene/Layer.h"

namespace engine {
class Dictionary;
class ParticleSystem;
class Texture2D;
}
class SSImageList;
class SSPlayer;

class ParticleLayer : public engine::Layer {
public:
    static ParticleLayer* shared();
    static ParticleLayer* sharedUI();
    static ParticleLayer* sharedCutin();
    ENGINE_CREATE_FUNC(ParticleLayer)
    ~ParticleLayer() override;
    bool init() override;

    // The system used for the effect, or null when its description cannot be read.
    engine::ParticleSystem* createParticle(int number, const engine::Vec2& point, float delay);
    // Reads a particle number's description and picture ahead, so that its
    // first effect reads no file; false when it is already loaded or cannot be.
    bool preloadParticle(int number);
    // Plays "dlc/named_ssba/<name>.ssba" once; null when it cannot be loaded.
    SSPlayer* createSsba(const std::string& name, const engine::Vec2& point, float delay, bool flipX,
                         bool useCache);
    // Plays "dlc/ssba/%04d.ssba" (numbers up to 7999) or "%04d.ssba" from the
    // search roots once; null when it cannot be loaded.
    SSPlayer* createSsba(int number, const engine::Vec2& point, float delay, bool flipX, bool useCache);
    // Preloads an animation into the caches without playing it; false when
    // it is already loaded or cannot be.
    bool addCacheSsba(const std::string& name, const engine::Vec2& point, bool flipX);
    bool addCacheSsba(int number, const engine::Vec2& point, bool flipX);
    // Animations kept for a whole screen (a battle): read once and shared by
    // every later createSsba of any of the layers, through purgeAll, reset
    // and the picture cache's purges, until releaseKeptSsba(). With
    // `withPictures` the animation's pictures are held too (not for cut-ins,
    // whose pictures are replaced by hooked ones each time they play). False
    // when the animation is kept already or cannot be read.
    static bool keepSsba(const std::string& name, bool withPictures);
    static bool keepSsba(int number, bool withPictures);
    static void releaseKeptSsba();
    static std::size_t keptSsbaCount();
    void setIgnoreCache(bool flag) { m_ignoreCache = flag; }
    bool isIgnoreCache() const { return m_ignoreCache; }

    void registerSsba(engine::Node* node);
    void registerParticle(engine::ParticleSystem* system);
    void purgeParticle(engine::ParticleSystem* system);
    void purgeSsba(SSPlayer* player);

    // Counts calls; every 100th call runs garbageCollectionForce().
    void garbageCollection();
    // Drops idle cached systems and players (the data cache is kept).
    void garbageCollectionForce();
    // Drops every cached system, player and data block, removes every child
    // and sets the z order to 0.
    void purgeAll();
    // purgeAll(), then takes the layer off its parent: a screen taking the
    // layer over calls it before adding the layer to itself.
    void reset();
    // A screen that ends lets the layer go: reset() when the layer is held by
    // `holder` (its parent is `holder`, inside it, or one of its parents) or
    // by nobody; when another screen holds it now, nothing changes.
    void releaseBy(engine::Node* holder);
    bool isHeldBy(const engine::Node* holder) const;

    // File of a particle number; folder and file of a numbered animation.
    static std::string particleFileFor(int number);
    static void ssbaFileFor(int number, std::string& folder, std::string& file);
    // Scales of new effects on this device.
    static float particleScale();
    static float ssbaScale();

    // Inspection (tests and debugging).
    unsigned getCollectionCounter() const { return m_collectionCounter; }
    std::size_t particleCacheSize() const { return m_particleCache.size(); }
    std::size_t playerCacheSize() const { return m_playerCache.size(); }
    std::size_t dataCacheSize() const { return m_dataCache.size(); }
    std::size_t particleDescriptionCount() const { return m_descriptions.size(); }

private:
    struct Data {
        ssba::AnimationPtr animation;
        SSImageList* imageList = nullptr;  // retained
    };
    struct Description {
        engine::Dictionary* dictionary = nullptr;  // retained
        std::string folder;                        // of the description file
        engine::Texture2D* texture = nullptr;      // retained: kept through picture purges
    };
    static std::map<uint32_t, Data>& kept();
    static bool keepSsba(const std::string& folder, const std::string& file, bool withPictures);
    // The contents and image list of the animation under `key` from the data
    // cache or the kept animations; false when neither holds it.
    bool findLoaded(uint32_t key, const std::string& folder, ssba::AnimationPtr& animation,
                    SSImageList*& imageList) const;
    // The description of a particle number, read once; null when it cannot be read.
    const Description* descriptionFor(int number);
    SSPlayer* createSsba(const std::string& folder, const std::string& file, const engine::Vec2& point, float delay,
                         bool flipX, bool useCache);
    bool addCacheSsba(const std::string& folder, const std::string& file, const engine::Vec2& point, bool flipX);
    // Runs `action` on `node` after `delay` seconds; the node is kept alive until then.
    void later(engine::Node* node, float delay, void (ParticleLayer::*action)(engine::Node*));
    void registerSsbaNode(engine::Node* node) { registerSsba(node); }
    void registerParticleNode(engine::Node* node);
    void dropCaches(bool everything);

    unsigned m_collectionCounter = 0;
    std::multimap<int, engine::ParticleSystem*> m_particleCache;  // retained
    std::multimap<uint32_t, SSPlayer*> m_playerCache;             // retained
    std::map<uint32_t, Data> m_dataCache;
    std::map<int, Description> m_descriptions;
    bool m_ignoreCache = false;
};
