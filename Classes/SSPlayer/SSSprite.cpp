/*
 * Draws a part either as an ordinary sprite or through a shared colour-blend program.
 * changeShaderProgram picks the road and sets the flag that draw tests; the program is built on
 * first demand and found by name afterwards. Layout goes through layOutRect and moveCorners, which
 * record how the quad was made so that showRect can skip repeated work. Corner colours, blend
 * selector and alpha reach the renderer only in drawWithColorBlend.
 */
#include "SSPlayer/SSSprite.h"

#include "SSPlayer/SSColorBlend.h"
#include "engine/render/ShaderProgram.h"

#include <string>

namespace {
// Shared by all sprites: after one failure colorBlendProgram returns null at once, until
// resetColorBlendProgram clears it.
bool g_programFailed = false;
}

SSSprite* SSSprite::create() {
    auto* sprite = new SSSprite();
    if (sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

bool SSSprite::init() {
    if (!Sprite::init()) return false;
    // Read after Sprite::init, since this is the program changeShaderProgram puts back.
    m_defaultShaderProgram = getShaderProgram();
    m_customShaderEnabled = false;
    m_colorBlendFunc = 0;
    return true;
}

engine::ShaderProgram* SSSprite::colorBlendProgram() {
    if (g_programFailed) return nullptr;
    engine::ShaderProgram* program = engine::ShaderProgram::getProgram(kProgramName);
    if (!program) {
        // The vertex stage is the standard position-texture-colour one.
        engine::ShaderProgram* standard =
            engine::ShaderProgram::getProgram(engine::ShaderProgram::kPositionTextureColor);
        std::string vertex = standard ? standard->getVertexSource() : ssba::kColorBlendVertexShader;
        program = engine::ShaderProgram::create(kProgramName, vertex, ssba::kColorBlendFragmentShader);
        if (program) {
            program->addAttribute("a_position", engine::ShaderProgram::kVertexAttribPosition);
            program->addAttribute("a_color", engine::ShaderProgram::kVertexAttribColor);
            program->addAttribute("a_texCoord", engine::ShaderProgram::kVertexAttribTexCoords);
            program->setUniformInt("u_selector", 0);
            program->setUniformFloat("u_alpha", 1.0f);
            engine::ShaderProgram::addProgram(program, kProgramName);
        }
    }
    // Both uniforms are required because every blended draw supplies them. A program that fails
    // here also leaves the registry, so no later lookup by name finds it.
    if (!program || !program->isLinked() || !program->hasUniform("u_selector") || !program->hasUniform("u_alpha")) {
        g_programFailed = true;
        if (program) engine::ShaderProgram::removeProgram(kProgramName);
        return nullptr;
    }
    return program;
}

void SSSprite::resetColorBlendProgram() {
    g_programFailed = false;
    engine::ShaderProgram::removeProgram(kProgramName);
}

void SSSprite::changeShaderProgram(bool enable) {
    touch();
    if (enable) {
        engine::ShaderProgram* program = colorBlendProgram();
        // The flag must stay false here, or draw would take the blend road with the default
        // program.
        if (!program) {
            m_customShaderEnabled = false;
            setShaderProgram(m_defaultShaderProgram);
            return;
        }
        setShaderProgram(program);
        m_customShaderEnabled = true;
    } else {
        setShaderProgram(m_defaultShaderProgram);
        m_customShaderEnabled = false;
    }
}


void SSSprite::layOutRect(const engine::Rect& rect) {
    setTextureRect(rect);
    // Remembering the texture lets showsRect notice a swapped texture even when the rectangle is
    // equal.
    m_rectTexture = getTexture();
    m_corners = Corners::kPlain;
}

// Offsets add to the corners' present places, so repeated calls accumulate. Positive dy lowers y:
// a corner at y 10 with dy 3 ends at 7.
void SSSprite::moveCorners(const int dx[4], const int dy[4]) {
    engine::V3F_C4B_T2F_Quad& quad = getQuad();
    engine::V3F_C4B_T2F* corners[4] = {&quad.tl, &quad.tr, &quad.bl, &quad.br};
    for (int i = 0; i < 4; ++i) {
        corners[i]->vertices.x += static_cast<float>(dx[i]);
        corners[i]->vertices.y -= static_cast<float>(dy[i]);
    }
    // Offsets are kept only for the first move after a plain layout, where they fully describe the
    // quad. A second move gives kMoved, which matches neither showRect shortcut and so forces a
    // new layout.
    if (m_corners == Corners::kPlain) {
        m_corners = Corners::kMovedOnce;
        for (int i = 0; i < 4; ++i) {
            m_movedDx[i] = dx[i];
            m_movedDy[i] = dy[i];
        }
    } else {
        m_corners = Corners::kMoved;
    }
    touch();
}

void SSSprite::setCornerColors(const engine::Color4B colors[4]) {
    for (int i = 0; i < 4; ++i) m_cornerColors[i] = colors[i];
    touch();
}

void SSSprite::drawWithColorBlend(engine::Renderer& renderer, const engine::AffineTransform& world) {
    engine::ShaderProgram* program = getShaderProgram();
    if (!program || !program->isLinked()) {
        Sprite::draw(renderer, world);
        return;
    }
    if (!getTexture()) return;
    // Works on a copy, so the corner colours never overwrite those in the sprite's own quad, which
    // plain drawing uses.
    engine::V3F_C4B_T2F_Quad quad = getQuad();
    quad.tl.colors = m_cornerColors[0];
    quad.tr.colors = m_cornerColors[1];
    quad.bl.colors = m_cornerColors[2];
    quad.br.colors = m_cornerColors[3];
    // Kept between draws: the two entries are made once and then only
    // updated in place (a map's entries stay where they are) when their
    // values change.
    if (!m_uniformsSet) {
        m_selectorEntry = &m_uniforms.ints["u_selector"];
        m_alphaEntry = &m_uniforms.floats["u_alpha"];
    }
    const float alpha = getAlpha();
    // The m_uniformsSet test matters on the first draw: selector 0 at opacity 255 (alpha 1.0)
    // already equals the initial members, and the new entries would otherwise stay unwritten.
    if (!m_uniformsSet || m_uniformSelector != m_colorBlendFunc || m_uniformAlpha != alpha) {
        *m_selectorEntry = m_colorBlendFunc;
        *m_alphaEntry = alpha;
        m_uniformSelector = m_colorBlendFunc;
        m_uniformAlpha = alpha;
        m_uniformsSet = true;
    }
    renderer.drawQuads(getTexture(), &quad, 1, world, getBlendFunc(), program, m_uniforms);
}
