/*
 * Reads a key/value description into emitter settings, then emits, moves and draws particles from
 * them. Both create functions end in initWithDictionary, which reads the numbers, loads the
 * texture and schedules the per-frame update. Each update first adds particles through
 * addParticle, then advances the duration clock, then moves or removes the live ones; draw turns
 * what is left in m_particles into one quad each and sends them in a single call. The blend
 * factors must be read before setTexture runs, because it may rewrite the source factor to suit
 * the texture.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/Plist.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"

namespace engine {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Reads one number stored as text. An entry that is not a String, is empty, or parses to infinity
// or NaN gives the fallback, so the settings computed from it start from finite values.
float number(Dictionary* d, const char* key, float fallback = 0.0f) {
    Ref* object = d->objectForKey(key);
    auto* text = as<String>(object);
    if (!text || text->getString().empty()) return fallback;
    float v = text->floatValue();
    return std::isfinite(v) ? v : fallback;
}

// Appends the channel names to the prefix, so "startColor" reads "startColorRed" and its three
// siblings. A missing channel counts as 0, which for alpha means fully transparent.
Color4F color(Dictionary* d, const char* prefix) {
    std::string p = prefix;
    return Color4F(number(d, (p + "Red").c_str()), number(d, (p + "Green").c_str()),
                   number(d, (p + "Blue").c_str()), number(d, (p + "Alpha").c_str()));
}

// A GL blend factor from a description; anything else gives the fallback.
unsigned blendFactor(float value, unsigned fallback) {
    // The range is checked before the cast because converting an out-of-range float to unsigned is
    // undefined. Written as a negation, the test also turns NaN away.
    if (!(value >= 0.0f && value <= 65535.0f)) return fallback;
    auto factor = static_cast<unsigned>(value);
    // ZERO and ONE stand apart from the other factors, which OpenGL numbers consecutively, so one
    // range test covers those. A fraction is cut off first: 770.9 is looked up as 770.
    bool known = factor == blend::ZERO || factor == blend::ONE ||
                 (factor >= blend::SRC_COLOR && factor <= blend::ONE_MINUS_DST_COLOR);
    return known ? factor : fallback;
}

// Adding 0.5 before the cast rounds to the nearest step: 0.5 becomes 127.5, then 128. The clamp
// comes first, so 1.0 gives 255.5 and is cut to 255 without wrapping.
unsigned char toByte(float v) {
    v = std::min(1.0f, std::max(0.0f, v));
    return static_cast<unsigned char>(v * 255.0f + 0.5f);
}

// A texture name from a description may not leave the content folder.
bool isSafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    std::size_t start = 0;
    // Checks the name one path segment at a time. "fx/../a.png" splits into "fx", ".." and "a.png"
    // and is refused, while "a..b.png" passes because its segment is longer than two characters.
    // The last segment sets start to size + 1, which ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    if (m_texture) m_texture->release();
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new ParticleSystem();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    // A system that failed to initialise has not been autoreleased, so it is deleted directly
    // here.
    delete system;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithDictionary(Dictionary* dictionary, const std::string& folder) {
    auto* system = new ParticleSystem();
    if (system->initWithDictionary(dictionary, folder)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    Dictionary* dictionary = plist::readDictionary(plistFile);
    if (!dictionary) {
        logTag("ParticleSystem", "cannot read particle description %s", plistFile.c_str());
        return false;
    }
    // The name is stored before initWithDictionary because the messages logged there mention it.
    // For "fx/fire.plist" the folder becomes "fx/"; a name without a slash gives an empty folder.
    m_sourceFile = plistFile;
    std::size_t slash = plistFile.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, folder);
}

bool ParticleSystem::initWithDictionary(Dictionary* d, const std::string& folder) {
    if (!d || !Node::init()) return false;
    float maxParticles = number(d, "maxParticles");
    if (!(maxParticles >= 0.0f)) maxParticles = 0.0f;
    // The upper bound keeps the float-to-unsigned cast in range and limits the memory reserved
    // below, whatever number the description holds.
    m_totalParticles = static_cast<unsigned>(std::min(maxParticles, 100000.0f));
    m_duration = number(d, "duration", -1.0f);
    m_life = number(d, "particleLifespan");
    m_lifeVar = number(d, "particleLifespanVariance");
    m_speed = number(d, "speed");
    m_speedVar = number(d, "speedVariance");
    m_angle = number(d, "angle");
    m_angleVar = number(d, "angleVariance");
    m_gravity = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    m_radialAccel = number(d, "radialAcceleration");
    m_radialAccelVar = number(d, "radialAccelVariance");
    m_tangentialAccel = number(d, "tangentialAcceleration");
    m_tangentialAccelVar = number(d, "tangentialAccelVariance");
    m_startSize = number(d, "startParticleSize");
    m_startSizeVar = number(d, "startParticleSizeVariance");
    // A missing finish size must become -1, not 0: addParticle takes a negative value as no size
    // change, while 0 would shrink each particle to nothing.
    m_endSize = number(d, "finishParticleSize", -1.0f);
    m_endSizeVar = number(d, "finishParticleSizeVariance");
    m_startSpin = number(d, "rotationStart");
    m_startSpinVar = number(d, "rotationStartVariance");
    m_endSpin = number(d, "rotationEnd");
    m_endSpinVar = number(d, "rotationEndVariance");
    m_startColor = color(d, "startColor");
    m_startColorVar = color(d, "startColorVariance");
    m_endColor = color(d, "finishColor");
    m_endColorVar = color(d, "finishColorVariance");
    m_posVar = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));
    if (number(d, "emitterType") != 0.0f) {
        logTag("ParticleSystem", "radius mode is not supported; %s runs in gravity mode", m_sourceFile.c_str());
    }
    // This rate refills the system just as fast as particles die: 100 particles living 2 seconds
    // need 50 per second. A life of zero or less gives rate 0, and update then emits nothing.
    m_emissionRate = m_life > 0.0f ? static_cast<float>(m_totalParticles) / m_life : 0.0f;
    m_blendFunc.src = blendFactor(number(d, "blendFuncSource", static_cast<float>(blend::ONE)), blend::ONE);
    m_blendFunc.dst = blendFactor(number(d, "blendFuncDestination", static_cast<float>(blend::ONE_MINUS_SRC_ALPHA)),
                                  blend::ONE_MINUS_SRC_ALPHA);

    const std::string textureName = d->valueForKey("textureFileName")->getString();
    Texture2D* texture = nullptr;
    if (!textureName.empty() && isSafeName(textureName)) {
        texture = TextureCache::getInstance()->addImage(folder + textureName);
        // The second try uses the bare name. With an empty folder it would repeat the first one,
        // so it is skipped.
        if (!texture && !folder.empty()) texture = TextureCache::getInstance()->addImage(textureName);
    }
    if (!texture) {
        logTag("ParticleSystem", "no texture \"%s\" for %s; the system draws nothing", textureName.c_str(),
               m_sourceFile.c_str());
    }
    setTexture(texture);
    // update adds particles only below m_totalParticles, so this one reservation is enough for the
    // life of the system.
    m_particles.reserve(m_totalParticles);
    setAnchorPoint(Vec2(0.0f, 0.0f));
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    // The new texture is retained before the old one is released; in the other order, passing the
    // current texture again could destroy it in between.
    if (texture) texture->retain();
    if (m_texture) m_texture->release();
    m_texture = texture;
    // Pictures are premultiplied at load: a straight-alpha source factor is
    // replaced by ONE with premultiplied vertex colours (the same picture).
    m_opacityModifyRGB = false;
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        if (m_blendFunc.src == blend::SRC_ALPHA) m_blendFunc.src = blend::ONE;
        m_opacityModifyRGB = m_blendFunc.src == blend::ONE;
    }
}

float ParticleSystem::random11() {
    // The divisor is half of 2147483647, so a source value of 0 maps to -1 and 2147483647 maps to
    // 1.
    return static_cast<float>(m_random.next()) / 1073741823.5f - 1.0f;
}

// Each property is its base value plus its variance times a fresh random factor, and changes over
// time are stored as rates per second. All draws come from the same random source, so adding or
// moving one changes what a seeded system produces.
void ParticleSystem::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.0f, m_life + m_lifeVar * random11());
    p.position = Vec2(m_posVar.x * random11(), m_posVar.y * random11());
    Color4F start(m_startColor.r + m_startColorVar.r * random11(), m_startColor.g + m_startColorVar.g * random11(),
                  m_startColor.b + m_startColorVar.b * random11(), m_startColor.a + m_startColorVar.a * random11());
    Color4F end(m_endColor.r + m_endColorVar.r * random11(), m_endColor.g + m_endColorVar.g * random11(),
                m_endColor.b + m_endColorVar.b * random11(), m_endColor.a + m_endColorVar.a * random11());
    auto clamp = [](Color4F& c) {
        c.r = std::min(1.0f, std::max(0.0f, c.r));
        c.g = std::min(1.0f, std::max(0.0f, c.g));
        c.b = std::min(1.0f, std::max(0.0f, c.b));
        c.a = std::min(1.0f, std::max(0.0f, c.a));
    };
    // Both ends are clamped before the rates are computed, so the straight line between them stays
    // within 0..1 for the whole life.
    clamp(start);
    clamp(end);
    p.color = start;
    float life = p.timeToLive > 0.0f ? p.timeToLive : 1.0f;
    // For example, red going from 1.0 to 0.2 over 2 seconds gives -0.4 per second.
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                           (end.a - start.a) / life);
    float startSize = std::max(0.0f, m_startSize + m_startSizeVar * random11());
    p.size = startSize;
    if (m_endSize < 0.0f) {
        p.deltaSize = 0.0f;
    } else {
        float endSize = std::max(0.0f, m_endSize + m_endSizeVar * random11());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = m_startSpin + m_startSpinVar * random11();
    float endSpin = m_endSpin + m_endSpinVar * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;
    float angle = (m_angle + m_angleVar * random11()) * kDegreesToRadians;
    float speed = m_speed + m_speedVar * random11();
    p.direction = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
    p.radialAccel = m_radialAccel + m_radialAccelVar * random11();
    p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * random11();
    m_particles.push_back(p);
}

void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0.0f;
    m_emitCounter = 0.0f;
    m_particles.clear();
}

void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0.0f;
}

void ParticleSystem::update(float dt) {
    // Negative and NaN steps both fail this comparison and count as 0, so time never runs
    // backwards.
    if (!(dt > 0.0f)) dt = 0.0f;
    if (m_active && m_emissionRate > 0.0f) {
        // Despite its name this is the time between two particles: 50 per second gives 0.02
        // seconds. With 0.05 on the counter the loop emits two particles and leaves about 0.01 for
        // the next frame.
        float rate = 1.0f / m_emissionRate;
        // Time is collected only while there is room. Otherwise a full system would build up a
        // backlog and release it in a burst once particles die.
        if (m_particles.size() < m_totalParticles) m_emitCounter += dt;
        while (m_particles.size() < m_totalParticles && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
    }
    if (m_active) {
        m_elapsed += dt;
        // A negative duration never expires. Emission has already run above, so even a duration of
        // 0 gets one round before the system stops.
        if (m_duration >= 0.0f && m_duration < m_elapsed) stopSystem();
    }
    for (std::size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive > 0.0f) {
            Vec2 radial;
            float length = p.position.length();
            // A particle exactly at the emitter's origin has no outward direction; radial then
            // stays zero instead of dividing by zero.
            if (length > 0.0f) radial = p.position / length;
            // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + m_gravity;
            // Velocity changes before position, so the new velocity already counts in this step.
            // With direction (0, 100), gravity (0, -50) and dt 0.1, the particle moves 9.5
            // upwards, not 10.
            p.direction += accel * dt;
            p.position += p.direction * dt;
            p.color.r += p.deltaColor.r * dt;
            p.color.g += p.deltaColor.g * dt;
            p.color.b += p.deltaColor.b * dt;
            p.color.a += p.deltaColor.a * dt;
            p.size = std::max(0.0f, p.size + p.deltaSize * dt);
            p.rotation += p.deltaRotation * dt;
            ++i;
        } else {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put because the particle moved here has not been
            // advanced yet.
            m_particles[i] = m_particles.back();
            m_particles.pop_back();
        }
    }
    // This has to remain the final step: leaving the parent may drop the last reference to this
    // node, so no member may be used afterwards.
    if (m_autoRemoveOnFinish && isFinished() && getParent()) {
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& world) {
    if (!m_texture || m_particles.empty()) return;
    // m_quads is a member so that its storage is reused from frame to frame.
    m_quads.resize(m_particles.size());
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        const Particle& p = m_particles[i];
        float alpha = std::min(1.0f, std::max(0.0f, p.color.a));
        // With premultiplied pictures the vertex colour must carry its alpha too: red 0.8 at alpha
        // 0.5 is sent as 0.4, which is byte 102. Otherwise the colour goes out unscaled.
        float k = m_opacityModifyRGB ? alpha : 1.0f;
        Color4B c(toByte(p.color.r * k), toByte(p.color.g * k), toByte(p.color.b * k), toByte(alpha));
        float half = p.size * 0.5f;
        // Corners around the particle centre, turned clockwise by its rotation.
        float r = -p.rotation * kDegreesToRadians;
        float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) {
            return Vertex3F(p.position.x + x * cr - y * sr, p.position.y + x * sr + y * cr);
        };
        V3F_C4B_T2F_Quad& q = m_quads[i];
        q.bl.vertices = corner(-half, -half);
        q.br.vertices = corner(half, -half);
        q.tl.vertices = corner(-half, half);
        q.tr.vertices = corner(half, half);
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
        // The vertical texture coordinate runs downwards, so the bottom corners take 1 and the top
        // corners 0.
        q.bl.texCoords = Tex2F(0, 1);
        q.br.texCoords = Tex2F(1, 1);
        q.tl.texCoords = Tex2F(0, 0);
        q.tr.texCoords = Tex2F(1, 0);
    }
    renderer.drawQuads(m_texture, m_quads.data(), static_cast<int>(m_quads.size()), world, m_blendFunc, nullptr);
}

std::string ParticleSystem::describeSelf() const {
    return m_sourceFile + " particles=" + std::to_string(m_particles.size()) + (m_active ? " active" : "");
}

}  // namespace engine
