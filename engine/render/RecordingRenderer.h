// Renderer that keeps the frame's draw commands for assertions (headless).
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct RecordedCommand {
    enum class Kind { Quads, Triangles, PushScissor, PopScissor, BeginStencil, EndStencil, PopStencil,
                      PushTarget, PopTarget };
    Kind kind = Kind::Quads;
    // The render target drawn into (the texture; null for the frame); for
    // PushTarget the target pushed, with its size.
    const void* target = nullptr;
    Size targetSize;
    const Texture2D* texture = nullptr;
    std::string textureKey;
    std::string program;
    BlendFunc blend;
    Uniforms uniforms;
    // World-space positions and colours: 4 per quad (bl, br, tl, tr) or one per triangle vertex.
    std::vector<Vec2> positions;
    std::vector<Color4B> colors;
    int count = 0;  // quads or vertices
    bool scissorEnabled = false;
    Rect scissor;   // effective (intersected) scissor while drawing
    int stencilDepth = 0;
    float alphaThreshold = 1.0f;
    bool inverted = false;
};

class RecordingRenderer : public Renderer {
public:
    void beginFrame() override;
    void endFrame() override;
    void drawQuads(const Texture2D* texture, const V3F_C4B_T2F_Quad* quads, int count,
                   const AffineTransform& world, const BlendFunc& blend, const ShaderProgram* program,
                   const Uniforms& uniforms) override;
    void drawTriangles(const Vec2* vertices, const Color4B* colors, int vertexCount,
                       const AffineTransform& world, const BlendFunc& blend,
                       const ShaderProgram* program) override;
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override;
    void beginStencilMask(float alphaThreshold, bool inverted) override;
    void endStencilMask() override;
    void popStencil() override;
    void pushRenderTarget(const void* target, const Size& size) override;
    void popRenderTarget() override;
    void clearRenderTarget(const Color4F& color) override;
    // Notes the frame (the number of frames ended before it); makes nothing.
    bool prepareTexture(const Texture2D* texture) override;

    const std::vector<RecordedCommand>& commands() const { return m_commands; }
    // Only the drawing commands (quads and triangles).
    std::vector<RecordedCommand> drawCommands() const;
    // Drawing commands into a render target.
    std::vector<RecordedCommand> drawsInto(const void* target) const;
    // Times a render target was cleared.
    int clearsOf(const void* target) const;
    // Drawing commands whose texture key contains `fragment`.
    std::vector<RecordedCommand> drawsWithTexture(const std::string& fragment) const;
    // The frames a picture of that key was first and last prepared in (the
    // frame count then); -1 if never.
    int firstPrepared(const std::string& textureKey) const;
    int lastPrepared(const std::string& textureKey) const;
    int frameCount() const { return m_frames; }
    bool isInFrame() const { return m_inFrame; }
    void clear();

private:
    RecordedCommand base(RecordedCommand::Kind kind) const;
    std::vector<RecordedCommand> m_commands;
    std::vector<Rect> m_scissors;
    std::vector<const void*> m_targets;
    int m_stencilDepth = 0;
    int m_frames = 0;
    std::vector<std::pair<const void*, int>> m_clears;
    std::unordered_map<std::string, std::pair<int, int>> m_prepared;  // first, last
    bool m_inFrame = false;
};

}  // namespace engine
