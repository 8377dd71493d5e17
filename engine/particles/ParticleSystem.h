// Particle emitter node read from a particle-designer ".plist" description.
//
// Keys read (gravity mode only; all numbers as text, as property lists carry them):
//   maxParticles, duration (-1 = for ever), particleLifespan, particleLifespanVariance,
//   speed, speedVariance, angle, angleVariance (degrees, counter-clockwise from +x),
//   gravityx, gravityy, radialAcceleration(+Variance), tangentialAcceleration(+Variance),
//   startParticleSize, startParticleSizeVariance, finishParticleSize (-1 = keep the start size),
//   finishParticleSizeVariance, rotationStart, rotationStartVariance, rotationEnd, rotationEndVariance,
//   startColorRed/Green/Blue/Alpha, startColorVarianceRed/Green/Blue/Alpha,
//   finishColorRed/Green/Blue/Alpha, finishColorVarianceRed/Green/Blue/Alpha (0..1),
//   sourcePositionVariancex, sourcePositionVariancey, emitterType (0 gravity),
//   blendFuncSource, blendFuncDestination (GL factor numbers), textureFileName
//   (relative to the folder of the description, then through the search paths).
// Not supported: radius mode (emitterType 1 is drawn as gravity mode with a
// logged note) and pictures embedded as textureImageData (a missing texture
// leaves a system that updates but draws nothing).
//
// Particles live in the emitter's own space (they move with the node). The
// system runs on the scheduler's per-frame update, scheduled at creation, so
// it advances only while it is on a running node tree.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class Dictionary;
class Texture2D;

class ParticleSystem : public Node {
public:
    // Autoreleased, or null when the description cannot be read.
    static ParticleSystem* create(const std::string& plistFile);
    // `folder` is where the texture file name is looked up first ("" for none).
    static ParticleSystem* createWithDictionary(Dictionary* dictionary, const std::string& folder);

    ParticleSystem();
    ~ParticleSystem() override;
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(Dictionary* dictionary, const std::string& folder);

    // Emitting: true until the duration has passed or stopSystem is called.
    bool isActive() const { return m_active; }
    // Starts emitting again from the beginning; live particles are dropped.
    void resetSystem();
    // Stops emitting; live particles run out.
    void stopSystem();
    // True when the system neither emits nor has live particles.
    bool isFinished() const { return !m_active && m_particles.empty(); }
    void setAutoRemoveOnFinish(bool flag) { m_autoRemoveOnFinish = flag; }
    bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string describeSelf() const override;

    unsigned getTotalParticles() const { return m_totalParticles; }
    unsigned getParticleCount() const { return static_cast<unsigned>(m_particles.size()); }
    float getDuration() const { return m_duration; }
    float getEmissionRate() const { return m_emissionRate; }
    float getLife() const { return m_life; }
    Vec2 getGravity() const { return m_gravity; }
    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const std::string& getSourceFile() const { return m_sourceFile; }
    // Names the description a system made from a dictionary came from (logs and dumps).
    void setSourceFile(const std::string& file) { m_sourceFile = file; }
    // Seeds the system's own random source (tests).
    void seedRandom(long seed) { m_random.seed(seed); }

    struct Particle {
        Vec2 position;
        Vec2 direction;
        float radialAccel = 0, tangentialAccel = 0;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
    };
    const std::vector<Particle>& particles() const { return m_particles; }

private:
    float random11();  // -1 .. 1
    void addParticle();

    std::vector<Particle> m_particles;
    std::vector<V3F_C4B_T2F_Quad> m_quads;
    Random m_random;
    std::string m_sourceFile;
    Texture2D* m_texture = nullptr;  // retained
    BlendFunc m_blendFunc = BlendFunc::alphaPremultiplied();
    bool m_opacityModifyRGB = false;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
    unsigned m_totalParticles = 0;
    float m_duration = -1;
    float m_elapsed = 0;
    float m_emitCounter = 0;
    float m_emissionRate = 0;
    float m_life = 0, m_lifeVar = 0;
    float m_speed = 0, m_speedVar = 0;
    float m_angle = 0, m_angleVar = 0;
    Vec2 m_gravity;
    float m_radialAccel = 0, m_radialAccelVar = 0;
    float m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_startSize = 0, m_startSizeVar = 0, m_endSize = -1, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    Color4F m_startColor, m_startColorVar, m_endColor, m_endColorVar;
    Vec2 m_posVar;
};

}  // namespace engine
