/*
 * Turns each draw, scissor, stencil and render target call into an entry of a command list that
 * can be searched afterwards. Vertices go through the world transform at the moment of the call,
 * and a shared helper stamps the current scissor, stencil depth and target on the entry, so later
 * state changes leave recorded commands untouched. Starting a frame empties the list, while
 * prepared frames and clear counts carry on across frames.
 */
#include "engine/render/RecordingRenderer.h"

#include <algorithm>

#include "engine/platform/Texture2D.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace {
// Rectangles that do not meet give a size of zero instead of a negative one: spans 0 to 10 and 20
// to 30 give x0 = 20 and x1 = 10, so the width is max(0, -10) = 0.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX());
    float y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX());
    float y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
}  // namespace

// Resets the commands, scissors and stencil depth only. The target stack, clear counts, prepared
// frames and frame count keep their values, so a target still pushed here also receives the draws
// that follow.
void RecordingRenderer::clear() {
    m_commands.clear();
    m_scissors.clear();
    m_stencilDepth = 0;
}

void RecordingRenderer::beginFrame() {
    clear();
    m_inFrame = true;
}

void RecordingRenderer::endFrame() {
    m_inFrame = false;
    // Counted at the end, so everything noted during the first frame, or before it, carries the
    // number 0.
    ++m_frames;
}

bool RecordingRenderer::prepareTexture(const Texture2D* texture) {
    if (!texture) return false;
    // emplace leaves an existing entry alone, so the first frame number survives and only the
    // second is updated below. A key prepared in frames 0 and 3 ends up as (0, 3).
    auto found = m_prepared.emplace(texture->getKey(), std::make_pair(m_frames, m_frames));
    found.first->second.second = m_frames;
    return false;
}

int RecordingRenderer::firstPrepared(const std::string& textureKey) const {
    auto it = m_prepared.find(textureKey);
    return it == m_prepared.end() ? -1 : it->second.first;
}

int RecordingRenderer::lastPrepared(const std::string& textureKey) const {
    auto it = m_prepared.find(textureKey);
    return it == m_prepared.end() ? -1 : it->second.second;
}

// Takes the state as it is at the call, so whether a push or pop changes its stack before or after
// calling this decides which state its command shows.
RecordedCommand RecordingRenderer::base(RecordedCommand::Kind kind) const {
    RecordedCommand c;
    c.kind = kind;
    c.scissorEnabled = !m_scissors.empty();
    if (c.scissorEnabled) c.scissor = m_scissors.back();
    c.stencilDepth = m_stencilDepth;
    c.target = m_targets.empty() ? nullptr : m_targets.back();
    return c;
}

void RecordingRenderer::drawQuads(const Texture2D* texture, const V3F_C4B_T2F_Quad* quads, int count,
                                  const AffineTransform& world, const BlendFunc& blend, const ShaderProgram* program,
                                  const Uniforms& uniforms) {
    RecordedCommand c = base(RecordedCommand::Kind::Quads);
    c.texture = texture;
    // The key is copied as text, so searching by key never has to follow the texture pointer,
    // which is stored without a retain.
    c.textureKey = texture ? textureKeyOf(texture) : std::string();
    c.program = program ? program->getName() : ShaderProgram::kPositionTextureColor;
    c.blend = blend;
    c.uniforms = uniforms;
    if (program) {
        // Map insert does not replace an existing name, so a value passed with the draw wins over
        // the program's own. If the call sets a name to 2 and the program has it as 1, the command
        // records 2.
        for (const auto& u : program->getUniforms().ints) c.uniforms.ints.insert(u);
        for (const auto& u : program->getUniforms().floats) c.uniforms.floats.insert(u);
    }
    c.count = count;
    // With null quads the command is still recorded with its count, but without positions or
    // colours.
    for (int i = 0; quads && i < count; ++i) {
        // The quad struct stores its corners as tl, bl, tr, br; this array puts them in the order
        // bl, br, tl, tr that readers of the positions rely on. Quad i starts at index 4 * i.
        const V3F_C4B_T2F* corners[4] = {&quads[i].bl, &quads[i].br, &quads[i].tl, &quads[i].tr};
        for (const V3F_C4B_T2F* v : corners) {
            c.positions.push_back(world.apply(v->vertices.toVec2()));
            c.colors.push_back(v->colors);
        }
    }
    m_commands.push_back(std::move(c));
}

void RecordingRenderer::drawTriangles(const Vec2* vertices, const Color4B* colors, int vertexCount,
                                      const AffineTransform& world, const BlendFunc& blend,
                                      const ShaderProgram* program) {
    RecordedCommand c = base(RecordedCommand::Kind::Triangles);
    c.program = program ? program->getName() : ShaderProgram::kPositionColor;
    c.blend = blend;
    if (program) c.uniforms = program->getUniforms();
    c.count = vertexCount;
    // Null vertices leave the lists empty while the count is kept; null colours give every vertex
    // a default Color4B, so both lists stay equally long.
    for (int i = 0; vertices && i < vertexCount; ++i) {
        c.positions.push_back(world.apply(vertices[i]));
        c.colors.push_back(colors ? colors[i] : Color4B());
    }
    m_commands.push_back(std::move(c));
}

void RecordingRenderer::pushScissor(const Rect& worldRect) {
    // Each stack entry is already cut by the ones below it, so the top alone is the effective
    // scissor and a pop brings back the outer one without recomputing.
    Rect effective = m_scissors.empty() ? worldRect : intersect(m_scissors.back(), worldRect);
    m_scissors.push_back(effective);
    m_commands.push_back(base(RecordedCommand::Kind::PushScissor));
}

void RecordingRenderer::popScissor() {
    if (!m_scissors.empty()) m_scissors.pop_back();
    // Recorded after the pop, so the command shows the scissor that applies from here on. An
    // unmatched pop leaves the stack empty but is still recorded.
    m_commands.push_back(base(RecordedCommand::Kind::PopScissor));
}

void RecordingRenderer::beginStencilMask(float alphaThreshold, bool inverted) {
    // Raised before recording, so the begin command and the mask draws carry the new depth. It
    // stays raised past endStencilMask, and popStencil lowers it, never below zero.
    ++m_stencilDepth;
    RecordedCommand c = base(RecordedCommand::Kind::BeginStencil);
    c.alphaThreshold = alphaThreshold;
    c.inverted = inverted;
    m_commands.push_back(c);
}

void RecordingRenderer::endStencilMask() { m_commands.push_back(base(RecordedCommand::Kind::EndStencil)); }

void RecordingRenderer::popStencil() {
    if (m_stencilDepth > 0) --m_stencilDepth;
    m_commands.push_back(base(RecordedCommand::Kind::PopStencil));
}

void RecordingRenderer::pushRenderTarget(const void* target, const Size& size) {
    // Pushed first, so that the command names the new target itself.
    m_targets.push_back(target);
    RecordedCommand c = base(RecordedCommand::Kind::PushTarget);
    c.targetSize = size;
    m_commands.push_back(c);
}

void RecordingRenderer::popRenderTarget() {
    // Recorded before the pop, so the command names the target being left, matching its push.
    m_commands.push_back(base(RecordedCommand::Kind::PopTarget));
    if (!m_targets.empty()) m_targets.pop_back();
}

// Counts clears per target and adds no command; the colour is ignored. Null stands for the frame
// when no target is pushed.
void RecordingRenderer::clearRenderTarget(const Color4F&) {
    const void* target = m_targets.empty() ? nullptr : m_targets.back();
    for (auto& entry : m_clears) {
        if (entry.first == target) {
            ++entry.second;
            return;
        }
    }
    m_clears.emplace_back(target, 1);
}

int RecordingRenderer::clearsOf(const void* target) const {
    for (const auto& entry : m_clears)
        if (entry.first == target) return entry.second;
    return 0;
}

// Returns copies in drawing order, which stay usable after the list is cleared. A null target
// selects the draws into the frame.
std::vector<RecordedCommand> RecordingRenderer::drawsInto(const void* target) const {
    std::vector<RecordedCommand> out;
    for (const auto& c : m_commands) {
        if ((c.kind == RecordedCommand::Kind::Quads || c.kind == RecordedCommand::Kind::Triangles) &&
            c.target == target)
            out.push_back(c);
    }
    return out;
}

std::vector<RecordedCommand> RecordingRenderer::drawCommands() const {
    std::vector<RecordedCommand> out;
    for (const auto& c : m_commands) {
        if (c.kind == RecordedCommand::Kind::Quads || c.kind == RecordedCommand::Kind::Triangles) out.push_back(c);
    }
    return out;
}

std::vector<RecordedCommand> RecordingRenderer::drawsWithTexture(const std::string& fragment) const {
    std::vector<RecordedCommand> out;
    for (const auto& c : m_commands) {
        // Triangles are left out because they carry no texture key. The fragment may match
        // anywhere in the key.
        if (c.kind == RecordedCommand::Kind::Quads && c.textureKey.find(fragment) != std::string::npos)
            out.push_back(c);
    }
    return out;
}

}  // namespace engine
