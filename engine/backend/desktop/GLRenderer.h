// OpenGL ES 2 renderer: draws the engine's quads and triangles with their
// blend functions and shader programs. Needs a current GL ES 2 context for
// its whole life (create it after the context, destroy it before).
//
// Geometry arrives in node space with a world transform; it is taken to
// design space on the CPU and batched: draws with the same texture,
// program, uniforms and blend pair go out as one draw call, consecutive ones
// and those that can be moved together without changing what any pixel
// gets, and the vertices of the draws made together go to GL in one upload.
// The design area is mapped into the frame by the director's view (the
// design resolution policy), scissor rectangles too.
//
// What cannot change a pixel is not drawn: quads wholly outside the view (or
// the scissor rectangle), and the parts of pictures of the standard program
// whose texels within filtering reach are all (0,0,0,0); the parts of large
// pictures that cover what lies below (alpha 255 within reach) are drawn
// without blending. Both follow each picture's coverage tiles
// (render/PictureCoverage.h) and give the same pixels as drawing every quad
// whole. Batches of pictures white and opaque at every corner are drawn
// with a program that leaves out the product with the colour (the same
// pixels, less work per pixel). The stencil buffer is not cleared each
// frame: every clipping level clears its bit before writing its mask.
//
// Textures are uploaded from their pixels on first use and again when their
// version changes; the GL texture of a picture that has not been drawn for a
// while is dropped (the picture uploads again when it is drawn again).
// Programs are compiled on first use; a program that does not compile or link,
// or lacks a uniform the game sets, is marked unlinked and the standard
// program draws in its place.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/PictureCoverage.h"
#include "engine/render/Renderer.h"

namespace engine {

class GLView;

class GLRenderer : public Renderer {
public:
    GLRenderer();
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // The frame size in pixels (the drawable); the view maps design space into it.
    void setFrameSize(int width, int height);
    int getFrameWidth() const { return m_frameWidth; }
    int getFrameHeight() const { return m_frameHeight; }
    // Not owned; null uses the director's view.
    void setView(GLView* view) { m_view = view; }
    // Colour the frame is cleared to (the parts the design area does not cover).
    void setClearColor(const Color4F& color) { m_clearColor = color; }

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
    void releaseRenderTarget(const void* target) override;
    // Uploads the picture and makes its coverage tiles if it has none; marks
    // it used in this frame.
    bool prepareTexture(const Texture2D* texture) override;

    // The frame's pixels as they are now (RGBA8, top row first); call after
    // drawing and before the buffers are swapped.
    std::vector<unsigned char> readPixels();
    // Keeps a copy of the pixels at the end of the next frame.
    void captureNextFrame() { m_captureRequested = true; }
    bool hasCapture() const { return !m_capture.empty(); }
    const std::vector<unsigned char>& capturedPixels() const { return m_capture; }
    int capturedWidth() const { return m_captureWidth; }
    int capturedHeight() const { return m_captureHeight; }

    // Figures of the last finished frame.
    struct Stats {
        int drawCalls = 0;
        int quads = 0;
        int triangles = 0;
        int textureUploads = 0;
        int residentTextures = 0;
        // Pixels written: the area of every quad and triangle drawn, clipped
        // to the design rectangle, in frame pixels (over the frame's pixel
        // count, how many times each pixel was drawn on average).
        double pixels = 0.0;
        // Of those, the pixels drawn without blending (pieces of pictures
        // that cover everything below them).
        double opaquePixels = 0.0;
        // Quads left out: outside the view or the scissor rectangle, or
        // showing nothing (fully transparent where they sample).
        int quadsSkipped = 0;
        // Draw calls of pictures white and opaque at every corner, made
        // with the program that leaves the colour out.
        int untintedDraws = 0;
        // Vertex uploads to GL.
        int vertexUploads = 0;
        // Batches queued (runs of one state as drawn), before they are joined.
        int batches = 0;
        // Frames whose backdrop was copied from the kept picture of it, and
        // frames that drew that picture anew.
        int backdropCopies = 0;
        int backdropFills = 0;
    };
    const Stats& lastFrameStats() const { return m_lastStats; }
    // Frames a GL texture may go unused before it is dropped.
    void setTextureIdleFrames(unsigned frames) { m_textureIdleFrames = frames; }
    // Whether quads are left out or cut down where they cannot change a
    // pixel and drawn without blending where they cover what is below (on
    // by default; the pictures are the same either way).
    void setTrimming(bool on) { m_trimming = on; }
    // Whether batches of pictures white and opaque at every corner are drawn
    // with a program that does not multiply by the colour (on by default;
    // the pictures are the same either way).
    void setUntinted(bool on) { m_untinted = on; }
    // Whether batches of the same texture, program, uniforms and blend are
    // drawn together, out of their order where no batch they are moved past
    // comes near them (on by default; the pictures are the same either way).
    void setJoining(bool on) { m_joining = on; }
    // Whether the vertices of the draws made together go to GL in one upload,
    // each draw taking its part by offset (on by default; the pictures are
    // the same either way).
    void setSharedUpload(bool on) { m_sharedUpload = on; }
    // Whether the frame's backdrop (its first draws, up to the last opaque
    // one among them, when they cover much of the frame) is kept: once the
    // same draws come in two frames running, they are drawn into a picture
    // of the frame's size, and frames that begin with them again copy that
    // picture pixel for pixel instead (on by default; the pictures are the
    // same either way).
    void setBackdropCache(bool on) { m_backdropCache = on; }

private:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    struct CompiledProgram {
        const ShaderProgram* owner = nullptr;
        unsigned id = 0;
        bool ok = false;
        int mvpLocation = -1;
        int samplerLocation = -1;
        int alphaValueLocation = -1;
        bool hasTexCoord = false;
        bool hasColor = false;
        std::unordered_map<std::string, int> locations;
        // What the GL program holds now (uniform values stay with a program).
        uint64_t projectionSerial = 0;
        bool samplerSet = false;
        float alphaValue = -1.0f;
        Uniforms values;
    };
    struct GLTexture {
        const Texture2D* owner = nullptr;
        unsigned id = 0;
        unsigned version = 0;
        bool antiAlias = true;
        uint64_t lastUsedFrame = 0;
        unsigned framebuffer = 0;  // a render target's (its texture is never uploaded or evicted)
        PictureCoverage coverage;  // of the uploaded pixels (none for a render target)
        bool covers = false;       // some tile of it covers
        bool coverageDue = false;  // uploaded, coverage not made yet
    };
    // A render target being drawn into, with what it replaced.
    struct TargetLevel {
        unsigned framebuffer = 0;
        int width = 0, height = 0;
        std::vector<Rect> scissors;
    };
    enum class BatchKind { None, Quads, Triangles };
    struct BatchState {
        BatchKind kind = BatchKind::None;
        unsigned texture = 0;
        CompiledProgram* program = nullptr;
        unsigned blendSrc = 0;
        unsigned blendDst = 0;
        Uniforms uniforms;
        bool matches(BatchKind k, unsigned t, CompiledProgram* p, unsigned src, unsigned dst, const Uniforms& u) const {
            return kind == k && texture == t && program == p && blendSrc == src && blendDst == dst &&
                   uniforms.ints == u.ints && uniforms.floats == u.floats;
        }
        bool same(const BatchState& o) const {
            return matches(o.kind, o.texture, o.program, o.blendSrc, o.blendDst, o.uniforms);
        }
    };

    // Draws every queued batch (and the open one).
    void flush();
    // Queues the open batch.
    void closeBatch();
    void hideCovered();
    void joinBatches();
    // Stages the queued batches [from, to), joined among themselves.
    void joinRun(std::size_t from, std::size_t to);
    // Opens a draw of the batch state at the end of the stream.
    void stageDraw(const BatchState& state);
    // Adds queued vertices to the open draw.
    void stagePart(std::size_t first, std::size_t count);
    void drawStaged();
    // Draws `count` vertices that lie in the bound vertex buffer from `bufferFirst` on.
    void drawBatch(const BatchState& batch, const Vertex* vertices, std::size_t count, std::size_t bufferFirst);
    double coveredPixels(BatchKind kind, const Vertex* vertices, std::size_t count) const;
    void startBatch(BatchKind kind, unsigned texture, CompiledProgram* program, const BlendFunc& blend,
                    const Uniforms& uniforms);
    CompiledProgram* compiled(const ShaderProgram* program);
    CompiledProgram* compile(const ShaderProgram* program);
    CompiledProgram* standardProgram(const char* name);
    // A program of the renderer's own, linked at its first use.
    CompiledProgram* internalProgram(const char* key, const char* vertex, const char* fragment, bool hasColor);
    CompiledProgram* maskProgram(bool textured);
    CompiledProgram* untintedProgram();
    unsigned textureId(const Texture2D* texture);
    // The entry of a picture, uploaded when needed; null without pixels.
    GLTexture* textureEntry(const Texture2D* texture);
    // Makes the coverage tiles of an uploaded picture that has none yet.
    void makeCoverage(GLTexture& entry, const Texture2D* texture);
    // Whether the quad of corners bl, br, tl, tr, in design space, can reach
    // a pixel of the view (the current scissor rectangle, the render target).
    static bool inView(const Vertex* corners, const Rect& view);
    // That area: the current scissor rectangle within the design area, or the render target.
    Rect viewRect() const;
    unsigned whiteTexture();
    void applyScissor();
    void applyStencil();
    void applyViewport();
    void applyTarget();
    void evictIdleTextures();
    Rect designToFrame(const Rect& r) const;
    GLView* view() const;

    int m_frameWidth = 1280;
    int m_frameHeight = 720;
    GLView* m_view = nullptr;
    Color4F m_clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_projection[16] = {};

    std::vector<Vertex> m_vertices;  // of the queued batches, then the open one's
    BatchState m_batch;
    struct Queued {
        BatchState state;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Queued> m_queue;
    // The draws of a flush, in order, and their vertices.
    struct Staged {
        const BatchState* state;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Staged> m_draws;
    std::vector<Vertex> m_stream;
    // What joining the queue works out, kept between flushes.
    struct Edge {
        uint32_t from, to;  // batch `to` meets the earlier `from`
    };
    // An upright rectangle in design space.
    struct Box {
        float x0, y0, x1, y1;
    };
    struct JoinWork {
        std::vector<float> x0, y0, x1, y1;  // each batch's box in design space
        std::vector<Box> pieces;            // each quad's or triangle's box, batch after batch
        std::vector<uint32_t> pieceStart;   // each batch's first piece
        std::vector<uint8_t> everywhere;    // a batch with a corner not a number
        std::vector<uint32_t> stateOf;      // each batch's state (of a run)
        std::vector<uint32_t> states;       // each state's first batch
        std::vector<uint32_t> slots;        // states by texture
        std::vector<uint8_t> hits;          // the earlier batches whose boxes meet one
        std::vector<Edge> edges;
        std::vector<uint32_t> waiting;      // earlier batches a batch meets, not drawn yet
        std::vector<uint32_t> afterStart, after, fill;  // the later batches that meet each batch
        std::vector<uint32_t> readyHead, readyTail, readyCount, nextReady, readyStates;
    };
    JoinWork m_join;
    std::size_t m_batchFirst = 0;  // the open batch's first vertex
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    int m_indexQuads = 0;
    unsigned m_boundProgram = 0;
    unsigned m_boundTexture = 0;
    unsigned m_blendSrc = ~0u;
    unsigned m_blendDst = ~0u;
    bool m_blending = true;
    bool m_trimming = true;
    bool m_untinted = true;
    bool m_joining = true;
    bool m_sharedUpload = true;
    bool m_backdropCache = true;
    std::vector<QuadPiece> m_pieces;
    std::vector<QuadPiece> m_coverPieces;
    // What quads drawn blended cover (where their picture is opaque), by
    // the first vertex of the quad, in the order drawn.
    struct CoverAt {
        std::size_t vertex;
        Box box;
    };
    std::vector<CoverAt> m_covers;
    // What hiding what is covered works with, kept between flushes.
    std::vector<Box> m_coverBoxes;
    std::vector<uint32_t> m_coverSeen;
    std::vector<std::vector<uint32_t>> m_coverCells;
    std::vector<uint32_t> m_candidates;
    int m_attributeLayout = -1;
    uint64_t m_projectionSerial = 0;

    struct StandardProgram {
        bool looked = false;
        CompiledProgram* program = nullptr;
    };
    StandardProgram m_pictureProgram, m_colourProgram;  // of this frame
    std::unordered_map<unsigned, CompiledProgram> m_programs;     // by backend handle
    std::unordered_map<std::string, CompiledProgram> m_internal;  // mask programs
    std::unordered_map<unsigned, GLTexture> m_textures;           // by backend handle
    // Entries looked up lately, by handle modulo the slots (a slot is
    // cleared when its entry goes).
    struct Recent {
        unsigned handle = 0;
        GLTexture* entry = nullptr;
    };
    static constexpr unsigned kRecentSlots = 256;
    Recent m_recent[kRecentSlots];
    void forgetRecent(unsigned handle, const GLTexture* entry);
    unsigned m_whiteTexture = 0;
    unsigned m_textureIdleFrames = 600;

    std::vector<Rect> m_scissors;
    struct StencilLevel {
        float threshold = 1.0f;
        bool inverted = false;
        bool writing = false;
    };
    std::vector<StencilLevel> m_stencil;
    bool m_warnedStencilDepth = false;
    int m_stencilLevels = 8;  // nested masks that clip (one stencil bit each)
    bool m_warnedRenderTarget = false;
    int m_renderTargetDepth = 0;
    std::vector<TargetLevel> m_targets;
    int m_frameFramebuffer = 0;  // the framebuffer the frame draws to (0 unless a toolkit binds its own)

    // The kept backdrop: the draws it was made of (as bytes) and the picture.
    struct Backdrop {
        std::vector<unsigned char> key;
        unsigned texture = 0, framebuffer = 0, buffer = 0;
        int width = 0, height = 0;
        bool filled = false;
    };
    Backdrop m_backdrop;
    std::vector<unsigned char> m_backdropCandidate;  // the last frame's backdrop draws
    bool m_backdropBroken = false;  // the picture could not be made: never tried again
    int m_frameColourBits = -1;     // 1: 8 bits a channel; 0: otherwise; -1: not asked yet
    bool m_frameUntouched = false;  // nothing drawn on the frame since its clear
    int m_viewport[4] = {0, 0, 0, 0};
    // When each GL texture's pixels last changed (a serial).
    std::unordered_map<unsigned, uint64_t> m_textureChanges;
    uint64_t m_textureChangeSerial = 0;
    void noteTextureChange(unsigned id) { m_textureChanges[id] = ++m_textureChangeSerial; }
    static bool mayMakeBackdrop(const BatchState& b, const CompiledProgram* pictures);
    std::size_t backdropLength();
    std::vector<unsigned char> backdropKey(std::size_t count) const;
    std::size_t drawBackdrop(bool shared);
    bool fillBackdrop(std::size_t count, bool shared);
    void copyBackdrop();
    void issueStaged(const Staged& d, bool shared);
    void releaseBackdrop();

    bool m_inFrame = false;
    uint64_t m_frame = 0;
    Stats m_stats;
    Stats m_lastStats;
    bool m_captureRequested = false;
    std::vector<unsigned char> m_capture;
    int m_captureWidth = 0;
    int m_captureHeight = 0;
};

}  // namespace engine
