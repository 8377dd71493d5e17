/*
 * Connects nodes to touch and key input for as long as they are running, and draws plain and
 * gradient rectangles. The enable flags hold what the owner wants; onEnter and onExit, or the
 * setters on a running layer, turn them into registrations with the director's dispatchers. The
 * colour layers build on this and send two triangles to the renderer on each draw.
 */
#include "engine/scene/Layer.h"

#include <cstdio>

#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/Director.h"

namespace engine {

// ---- Layer ----

Layer::Layer() {
    // The position places the lower left corner, while rotation and scale still pivot about the
    // centre.
    m_ignoreAnchorPointForPosition = true;
    m_anchorPoint = Vec2(0.5f, 0.5f);
}

Layer::~Layer() {}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

// Priority and swallowing are handed over here, which is why their setters register again after a
// change.
void Layer::registerWithTouchDispatcher() {
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
}

void Layer::unregisterWithTouchDispatcher() { Director::getInstance()->getTouchDispatcher()->removeDelegate(this); }

void Layer::onEnter() {
    if (m_touchEnabled && !m_touchRegistered) {
        m_touchRegistered = true;
        registerWithTouchDispatcher();
    }
    // Registration comes before Node::onEnter enters the children, so a newly entering layer gets
    // keys before the layers below it in the tree.
    if (m_keypadEnabled) Director::getInstance()->getKeypadDispatcher()->addDelegate(this);
    Node::onEnter();
}

void Layer::onExit() {
    // Tests the registration and not the enabled flag, so each unregister call answers an earlier
    // register call.
    if (m_touchRegistered) {
        m_touchRegistered = false;
        unregisterWithTouchDispatcher();
    }
    if (m_keypadEnabled) Director::getInstance()->getKeypadDispatcher()->removeDelegate(this);
    Node::onExit();
}

void Layer::setTouchEnabled(bool enabled) {
    if (m_touchEnabled == enabled) return;
    m_touchEnabled = enabled;
    // Outside a running scene only the flag changes; onEnter registers later.
    if (!m_running) return;
    if (enabled && !m_touchRegistered) {
        m_touchRegistered = true;
        registerWithTouchDispatcher();
    } else if (!enabled && m_touchRegistered) {
        m_touchRegistered = false;
        unregisterWithTouchDispatcher();
    }
}

void Layer::setTouchPriority(int priority) {
    if (m_touchPriority == priority) return;
    m_touchPriority = priority;
    if (m_touchRegistered) {
        // Goes through the virtual pair, so a subclass with its own registration is moved as well.
        unregisterWithTouchDispatcher();
        registerWithTouchDispatcher();
    }
}

void Layer::setSwallowsTouches(bool swallows) {
    if (m_swallowsTouches == swallows) return;
    m_swallowsTouches = swallows;
    if (m_touchRegistered) {
        unregisterWithTouchDispatcher();
        registerWithTouchDispatcher();
    }
}

// Needs no registered flag as touches do: adding a delegate twice or removing an absent one
// changes nothing.
void Layer::setKeypadEnabled(bool enabled) {
    if (m_keypadEnabled == enabled) return;
    m_keypadEnabled = enabled;
    if (!m_running) return;
    KeypadDispatcher* keypad = Director::getInstance()->getKeypadDispatcher();
    if (enabled) {
        keypad->addDelegate(this);
    } else {
        keypad->removeDelegate(this);
    }
}

// ---- LayerColor ----

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color)) {
        // The pool takes over the creator's reference, so a caller that wants to keep the layer
        // must retain it or add it to a parent. A layer whose init failed never reached the pool
        // and is deleted directly.
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    m_color = Color3B(color.r, color.g, color.b);
    // Alpha is kept as the node's opacity, apart from the colour; draw joins the two again for
    // each frame.
    m_opacity = color.a;
    // Replaces the window size that Layer::init has just set.
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) { setContentSize(Size(width, m_contentSize.height)); }
void LayerColor::changeHeight(float height) { setContentSize(Size(m_contentSize.width, height)); }
void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::draw(Renderer& renderer, const AffineTransform& world) {
    float w = m_contentSize.width, h = m_contentSize.height;
    // Two triangles sharing the diagonal from lower right to upper left.
    Vec2 v[6] = {{0, 0}, {w, 0}, {0, h}, {w, 0}, {w, h}, {0, h}};
    Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    Color4B colors[6] = {c, c, c, c, c, c};
    renderer.drawTriangles(v, colors, 6, world, m_blendFunc, ShaderProgram::getProgram(ShaderProgram::kPositionColor));
}

std::string LayerColor::describeSelf() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "color=(%d,%d,%d,%d)", m_color.r, m_color.g, m_color.b, m_opacity);
    return buffer;
}

// ---- LayerGradient ----

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    // Pointing down: the start colour is at the top and the end colour at the bottom.
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& along) {
    auto* layer = new LayerGradient();
    if (layer->initWithColor(start, end, along)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& along) {
    m_start = start;
    m_end = end;
    m_along = along;
    // Opacity starts at 255 because the alphas of both end colours are applied in draw; passing
    // start.a here would count it twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

void LayerGradient::draw(Renderer& renderer, const AffineTransform& world) {
    float w = m_contentSize.width, h = m_contentSize.height;
    Vec2 corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};  // bl, br, tl, tr
    float len = m_along.length();
    // A zero vector has no direction and falls back to top-to-bottom.
    Vec2 dir = len > 0.0f ? m_along / len : Vec2(0.0f, -1.0f);
    Color4B cc[4];
    for (int i = 0; i < 4; ++i) {
        // Position along the direction, from 0 (start colour) to 1 (end colour).
        Vec2 p((w > 0 ? corners[i].x / w : 0) * 2 - 1, (h > 0 ? corners[i].y / h : 0) * 2 - 1);
        // Corners run from -1 to 1 on each axis. With direction (0,-1) the top gives (-1+1)/2 = 0
        // and the bottom (1+1)/2 = 1. A diagonal (0.707,-0.707) gives -0.207 at the top left,
        // hence the clamping.
        float f = (p.x * dir.x + p.y * dir.y + 1.0f) / 2.0f;
        if (f < 0) f = 0;
        if (f > 1) f = 1;
        auto mix = [f](unsigned char a, unsigned char b) {
            return static_cast<unsigned char>(a + (static_cast<float>(b) - a) * f + 0.5f);
        };
        float opacity = m_opacity / 255.0f;
        // The mixed alpha is scaled by the layer's opacity, so fading the layer fades both ends:
        // alpha 200 at opacity 128 gives 100.
        cc[i] = Color4B(mix(m_start.r, m_end.r), mix(m_start.g, m_end.g), mix(m_start.b, m_end.b),
                        static_cast<unsigned char>(mix(m_start.a, m_end.a) * opacity + 0.5f));
    }
    Vec2 v[6] = {corners[0], corners[1], corners[2], corners[1], corners[3], corners[2]};
    Color4B colors[6] = {cc[0], cc[1], cc[2], cc[1], cc[3], cc[2]};
    renderer.drawTriangles(v, colors, 6, world, m_blendFunc, ShaderProgram::getProgram(ShaderProgram::kPositionColor));
}

}  // namespace engine
