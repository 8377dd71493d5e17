/*
 * Lets nodes be drawn into a texture by pushing it as the renderer's target, visiting the nodes
 * and popping it again. A drawing flag pairs each push with one pop and keeps visits outside such
 * a pair from drawing. The renderer is looked up from the director for every operation, and
 * without one the drawing calls do nothing.
 */
#include "engine/render/RenderTexture.h"

#include <cstdio>
#include <vector>

#include "engine/platform/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"

namespace engine {

namespace {
constexpr int kMaxSide = 4096;
unsigned g_renderTextures = 0;
}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
    auto* texture = new RenderTexture();
    if (texture->initWithSize(width, height)) {
        texture->autorelease();
        return texture;
    }
    delete texture;
    return nullptr;
}

unsigned RenderTexture::createdCount() { return g_renderTextures; }

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() {
    if (m_texture) {
        // The back end must drop what it keeps for the texture while the pointer is still valid,
        // so this comes before the release.
        if (Renderer* r = renderer()) r->releaseRenderTarget(m_texture);
        m_texture->release();
    }
}

bool RenderTexture::initWithSize(int width, int height) {
    if (!Node::init() || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    m_width = width;
    m_height = height;
    // Starts as zeroed, fully transparent pixels, four bytes each. The casts make the product
    // size_t; the largest size, 4096 x 4096, takes 67,108,864 bytes.
    std::vector<unsigned char> clearPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    char key[48];
    // The counter gives each texture its own key. It rises before the texture is made, so an
    // attempt that fails below is counted too.
    std::snprintf(key, sizeof key, "<render texture %u>", ++g_renderTextures);
    m_texture = Texture2D::createWithData(clearPixels.data(), width, height, key, true);
    if (!m_texture) return false;
    // This reference is given back in the destructor.
    m_texture->retain();
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    m_sprite = Sprite::createWithTexture(m_texture);
    if (m_sprite) {
        m_sprite->setAnchorPoint(Vec2(0, 0));
        addChild(m_sprite);
    }
    return true;
}

Renderer* RenderTexture::renderer() const {
    Director* director = Director::getInstance();
    return director ? director->getRenderer() : nullptr;
}

void RenderTexture::begin() {
    // A second begin is ignored rather than nested, so a single end closes the drawing.
    if (m_drawing) return;
    Renderer* r = renderer();
    if (!r) return;
    m_drawing = true;
    r->pushRenderTarget(m_texture, Size(static_cast<float>(m_width), static_cast<float>(m_height)));
}

void RenderTexture::beginWithClear(float red, float green, float blue, float alpha) {
    begin();
    clear(red, green, blue, alpha);
}

void RenderTexture::clear(float red, float green, float blue, float alpha) {
    Renderer* r = renderer();
    if (!r) return;
    // Called on its own, a clear opens and closes the target itself; within an open drawing it
    // leaves it open for further visits.
    const bool own = !m_drawing;
    if (own) begin();
    r->clearRenderTarget(Color4F(red, green, blue, alpha));
    if (own) end();
}

void RenderTexture::visitNode(Node* node) {
    Renderer* r = renderer();
    if (!node || !r || !m_drawing) return;
    // The identity transform makes the texture's origin the node's parent space, so this render
    // texture's own position plays no part.
    node->visit(*r, AffineTransform());
    ++m_drawnNodes;
}

void RenderTexture::end() {
    if (!m_drawing) return;
    m_drawing = false;
    if (Renderer* r = renderer()) r->popRenderTarget();
}

std::string RenderTexture::describeSelf() const {
    char text[64];
    std::snprintf(text, sizeof text, "RenderTexture %dx%d", m_width, m_height);
    return text;
}

}  // namespace engine
