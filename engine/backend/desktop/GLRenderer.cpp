#include "engine/backend/desktop/GLRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace engine {

namespace {

// Back-end handles are unique in the process, so a renderer never takes
// another renderer's (or an earlier context's) GL object for its own.
unsigned nextHandle() {
    static std::atomic<unsigned> counter{0};
    unsigned h = ++counter;
    if (h == 0) h = ++counter;
    return h;
}

constexpr int kMaxQuadsPerDraw = 16000;  // 16-bit indices
constexpr std::size_t kBackdropDraws = 16;  // the most draws a kept backdrop is made of

// A picture laid over what lies below by its own alpha: an opaque texel
// gives itself, and no alpha of the frame is read.
bool blendsOver(unsigned src, unsigned dst) {
    return (src == GL_ONE || src == GL_SRC_ALPHA) && dst == GL_ONE_MINUS_SRC_ALPHA;
}
constexpr int kStencilBits = 8;
// Quads of at least this area (design units) are cut into bands; from the
// second their covering bands are drawn apart without blending.
constexpr float kBandedQuadArea = 2048.0f;
constexpr float kCoveringQuadArea = 32768.0f;
// Quads drawn blended below this area are not looked at for what they cover.
constexpr float kCoverQuadArea = 1024.0f;

const char* kMaskVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvpMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_mvpMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Stencil masks with an alpha threshold: fragments at or below it write nothing.
const char* kMaskTexturedFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform mediump float u_alphaThreshold;
void main() {
    lowp vec4 c = texture2D(u_texture, v_texCoord) * v_fragmentColor;
    if (c.a <= u_alphaThreshold) discard;
    gl_FragColor = c;
}
)";

const char* kMaskColorFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform mediump float u_alphaThreshold;
void main() {
    if (v_fragmentColor.a <= u_alphaThreshold) discard;
    gl_FragColor = v_fragmentColor;
}
)";

// Pictures whose quads are white and opaque at every corner: the standard
// program's product with the colour is the texel itself, so it is left out
// (less work for every pixel on a software rasterizer).
const char* kUntintedVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_mvpMatrix;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_mvpMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* kUntintedFragment = R"(
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}

GLuint compileShader(GLenum type, const std::string& source, const std::string& name) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        logTag("GLRenderer", "%s shader of program \"%s\" does not compile: %s",
               type == GL_VERTEX_SHADER ? "vertex" : "fragment", name.c_str(), shaderLog(shader).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links a program with the standard attribute slots; 0 on failure.
GLuint linkProgram(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource,
                   const std::map<std::string, int>& attributes) {
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource, name);
    if (!vs) return 0;
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource, name);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, ShaderProgram::kVertexAttribPosition, "a_position");
    glBindAttribLocation(program, ShaderProgram::kVertexAttribColor, "a_color");
    glBindAttribLocation(program, ShaderProgram::kVertexAttribTexCoords, "a_texCoord");
    for (const auto& a : attributes) {
        if (a.second >= 0 && a.second <= 2) glBindAttribLocation(program, static_cast<GLuint>(a.second), a.first.c_str());
    }
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        logTag("GLRenderer", "program \"%s\" does not link: %s", name.c_str(), programLog(program).c_str());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX());
    float y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX());
    float y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

GLint roundToInt(float v) { return static_cast<GLint>(std::lround(v)); }

}  // namespace

GLRenderer::GLRenderer() {
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    m_vertexBuffer = buffers[0];
    m_indexBuffer = buffers[1];
    m_vertices.reserve(4096);
    m_stream.reserve(4096);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    m_stencilLevels = std::clamp(static_cast<int>(stencilBits), 0, kStencilBits);
}

GLRenderer::~GLRenderer() {
    GLuint buffers[2] = {m_vertexBuffer, m_indexBuffer};
    glDeleteBuffers(2, buffers);
    for (auto& t : m_textures) glDeleteTextures(1, &t.second.id);
    if (m_whiteTexture) glDeleteTextures(1, &m_whiteTexture);
    for (auto& p : m_programs) {
        if (p.second.id) glDeleteProgram(p.second.id);
    }
    for (auto& p : m_internal) {
        if (p.second.id) glDeleteProgram(p.second.id);
    }
    releaseBackdrop();
}

void GLRenderer::setFrameSize(int width, int height) {
    m_frameWidth = std::max(1, width);
    m_frameHeight = std::max(1, height);
}

GLView* GLRenderer::view() const { return m_view ? m_view : Director::getInstance()->getOpenGLView(); }

Rect GLRenderer::designToFrame(const Rect& r) const {
    GLView* v = view();
    return v ? v->designToFrameRect(r) : r;
}

void GLRenderer::applyViewport() {
    GLView* v = view();
    Size design = v ? v->getDesignResolutionSize() : Size(static_cast<float>(m_frameWidth), static_cast<float>(m_frameHeight));
    Rect vp = v ? v->getViewPortRect() : Rect(0, 0, design.width, design.height);
    m_viewport[0] = roundToInt(vp.origin.x);
    m_viewport[1] = roundToInt(vp.origin.y);
    m_viewport[2] = std::max(1, roundToInt(vp.size.width));
    m_viewport[3] = std::max(1, roundToInt(vp.size.height));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    // Design space (origin bottom-left) to clip space.
    std::memset(m_projection, 0, sizeof m_projection);
    m_projection[0] = design.width > 0 ? 2.0f / design.width : 1.0f;
    m_projection[5] = design.height > 0 ? 2.0f / design.height : 1.0f;
    m_projection[10] = -1.0f;
    m_projection[12] = -1.0f;
    m_projection[13] = -1.0f;
    m_projection[15] = 1.0f;
    ++m_projectionSerial;
}

void GLRenderer::beginFrame() {
    m_inFrame = true;
    m_pictureProgram = m_colourProgram = StandardProgram();
    m_stats = Stats();
    m_scissors.clear();
    m_stencil.clear();
    m_batch = BatchState();
    m_vertices.clear();
    m_covers.clear();
    m_queue.clear();
    m_batchFirst = 0;
    m_boundProgram = 0;
    m_boundTexture = 0;
    m_blendSrc = m_blendDst = ~0u;
    m_attributeLayout = -1;

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glViewport(0, 0, m_frameWidth, m_frameHeight);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    // The stencil buffer is not cleared here: each clipping level clears its
    // own bit before it writes its mask, and tests only the bits of the
    // levels open around what it clips (a clear of the whole buffer every
    // frame costs as much as the colour clear on a software rasterizer).
    glClear(GL_COLOR_BUFFER_BIT);
    m_frameUntouched = true;
    glStencilMask(0);
    glEnable(GL_BLEND);
    m_blending = true;
    glActiveTexture(GL_TEXTURE0);
    applyViewport();
}

void GLRenderer::endFrame() {
    flush();
    while (m_renderTargetDepth > 0 || !m_targets.empty()) {
        if (m_renderTargetDepth == 0) ++m_renderTargetDepth;
        popRenderTarget();
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (m_captureRequested) {
        m_capture = readPixels();
        m_captureWidth = m_frameWidth;
        m_captureHeight = m_frameHeight;
        m_captureRequested = false;
    }
    ++m_frame;
    if (m_frame % 60 == 0) evictIdleTextures();
    m_stats.residentTextures = static_cast<int>(m_textures.size());
    m_lastStats = m_stats;
    m_inFrame = false;
    m_pictureProgram = m_colourProgram = StandardProgram();
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) logTag("GLRenderer", "GL error 0x%x in frame %llu", error, static_cast<unsigned long long>(m_frame));
}

std::vector<unsigned char> GLRenderer::readPixels() {
    flush();
    const std::size_t stride = static_cast<std::size_t>(m_frameWidth) * 4;
    std::vector<unsigned char> bottomUp(stride * static_cast<std::size_t>(m_frameHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_frameWidth, m_frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> pixels(bottomUp.size());
    for (int y = 0; y < m_frameHeight; ++y) {
        std::memcpy(&pixels[stride * static_cast<std::size_t>(y)],
                    &bottomUp[stride * static_cast<std::size_t>(m_frameHeight - 1 - y)], stride);
    }
    return pixels;
}

void GLRenderer::evictIdleTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (!it->second.framebuffer && m_frame - it->second.lastUsedFrame > m_textureIdleFrames) {
            noteTextureChange(it->second.id);
            glDeleteTextures(1, &it->second.id);
            if (m_boundTexture == it->second.id) m_boundTexture = 0;
            forgetRecent(it->first, &it->second);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- programs ----

GLRenderer::CompiledProgram* GLRenderer::compile(const ShaderProgram* program) {
    // Programs are heap objects shared through the registry; the handle and the
    // linked flag are back-end bookkeeping on them.
    auto* mutableProgram = const_cast<ShaderProgram*>(program);
    unsigned handle = nextHandle();
    mutableProgram->setBackendHandle(handle);
    CompiledProgram& cp = m_programs[handle];
    cp.owner = program;
    cp.id = linkProgram(program->getName(), program->getVertexSource(), program->getFragmentSource(),
                        program->getAttributes());
    cp.ok = cp.id != 0;
    if (cp.ok) {
        cp.mvpLocation = glGetUniformLocation(cp.id, "u_mvpMatrix");
        cp.samplerLocation = glGetUniformLocation(cp.id, "u_texture");
        cp.alphaValueLocation = glGetUniformLocation(cp.id, "u_alphaThreshold");
        cp.hasColor = glGetAttribLocation(cp.id, "a_color") >= 0;
        cp.hasTexCoord = glGetAttribLocation(cp.id, "a_texCoord") >= 0;
        // Every uniform the game gives the program a value for must exist.
        auto check = [&](const std::string& name) {
            GLint location = glGetUniformLocation(cp.id, name.c_str());
            cp.locations[name] = location;
            if (location < 0) {
                logTag("GLRenderer", "program \"%s\" has no uniform \"%s\"", program->getName().c_str(), name.c_str());
                cp.ok = false;
            }
        };
        for (const auto& u : program->getUniforms().ints) check(u.first);
        for (const auto& u : program->getUniforms().floats) check(u.first);
    }
    if (!cp.ok) mutableProgram->setLinked(false);
    return &cp;
}

GLRenderer::CompiledProgram* GLRenderer::compiled(const ShaderProgram* program) {
    if (!program) return nullptr;
    auto it = m_programs.find(program->getBackendHandle());
    if (it != m_programs.end() && it->second.owner == program) return &it->second;
    return compile(program);
}

GLRenderer::CompiledProgram* GLRenderer::standardProgram(const char* name) {
    // Looked up once a frame (the registry may change between frames).
    const bool picture = std::strcmp(name, ShaderProgram::kPositionTextureColor) == 0;
    const bool colour = !picture && std::strcmp(name, ShaderProgram::kPositionColor) == 0;
    StandardProgram* kept = picture ? &m_pictureProgram : colour ? &m_colourProgram : nullptr;
    if (kept && kept->looked) return kept->program;
    CompiledProgram* cp = compiled(ShaderProgram::getProgram(name));
    if (cp && !cp->ok) cp = nullptr;
    if (kept && m_inFrame) *kept = StandardProgram{true, cp};
    return cp;
}

GLRenderer::CompiledProgram* GLRenderer::internalProgram(const char* key, const char* vertex, const char* fragment,
                                                         bool hasColor) {
    auto it = m_internal.find(key);
    if (it != m_internal.end()) return it->second.ok ? &it->second : nullptr;
    CompiledProgram& cp = m_internal[key];
    cp.id = linkProgram(key, vertex, fragment, {});
    cp.ok = cp.id != 0;
    if (cp.ok) {
        cp.mvpLocation = glGetUniformLocation(cp.id, "u_mvpMatrix");
        cp.samplerLocation = glGetUniformLocation(cp.id, "u_texture");
        cp.alphaValueLocation = glGetUniformLocation(cp.id, "u_alphaThreshold");
        cp.hasColor = hasColor;
        cp.hasTexCoord = glGetAttribLocation(cp.id, "a_texCoord") >= 0;
    }
    return cp.ok ? &cp : nullptr;
}

GLRenderer::CompiledProgram* GLRenderer::maskProgram(bool textured) {
    return internalProgram(textured ? "mask-textured" : "mask-color", kMaskVertex,
                           textured ? kMaskTexturedFragment : kMaskColorFragment, true);
}

GLRenderer::CompiledProgram* GLRenderer::untintedProgram() {
    return internalProgram("untinted", kUntintedVertex, kUntintedFragment, false);
}

// ---- textures ----

unsigned GLRenderer::whiteTexture() {
    if (m_whiteTexture) return m_whiteTexture;
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    noteTextureChange(m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    m_boundTexture = m_whiteTexture;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return m_whiteTexture;
}

unsigned GLRenderer::textureId(const Texture2D* texture) {
    if (!texture) return whiteTexture();
    GLTexture* entry = textureEntry(texture);
    return entry ? entry->id : 0;
}

GLRenderer::GLTexture* GLRenderer::textureEntry(const Texture2D* texture) {
    if (!texture) return nullptr;
    GLTexture* entry = nullptr;
    // The pictures of a frame come again and again: the recent ones are
    // found by their handle's slot before the map is searched.
    const unsigned found = texture->getBackendHandle();
    Recent& recent = m_recent[found % kRecentSlots];
    if (recent.entry && recent.handle == found && recent.entry->owner == texture) {
        entry = recent.entry;
    } else {
        auto it = m_textures.find(found);
        if (it != m_textures.end() && it->second.owner == texture) {
            entry = &it->second;
            recent = Recent{found, entry};
        }
    }
    if (entry) {
        if (entry->framebuffer) {
            entry->lastUsedFrame = m_frame;
            return entry;
        }
        if (entry->version == texture->getVersion()) {
            if (entry->antiAlias != texture->isAntiAlias()) {
                flush();
                entry->antiAlias = texture->isAntiAlias();
                GLint filter = entry->antiAlias ? GL_LINEAR : GL_NEAREST;
                noteTextureChange(entry->id);
                glBindTexture(GL_TEXTURE_2D, entry->id);
                m_boundTexture = entry->id;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            }
            entry->lastUsedFrame = m_frame;
            return entry;
        }
    }
    const std::vector<unsigned char>& pixels = texture->getPixels();
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        return nullptr;
    }
    // The batch may still use the GL texture about to be replaced.
    flush();
    if (!entry) {
        unsigned handle = nextHandle();
        texture->setBackendHandle(handle);
        entry = &m_textures[handle];
        entry->owner = texture;
        glGenTextures(1, &entry->id);
        m_recent[handle % kRecentSlots] = Recent{handle, entry};
    }
    entry->version = texture->getVersion();
    entry->antiAlias = texture->isAntiAlias();
    entry->lastUsedFrame = m_frame;
    noteTextureChange(entry->id);
    glBindTexture(GL_TEXTURE_2D, entry->id);
    m_boundTexture = entry->id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Top row first: texture coordinate v = 0 is the top of the picture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    GLint filter = entry->antiAlias ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ++m_stats.textureUploads;
    // Made when the picture is first drawn with the standard program (a
    // render target's never is).
    entry->coverage.clear();
    entry->coverageDue = true;
    return entry;
}

void GLRenderer::forgetRecent(unsigned handle, const GLTexture* entry) {
    Recent& recent = m_recent[handle % kRecentSlots];
    if (recent.entry == entry) recent = Recent{};
}

bool GLRenderer::prepareTexture(const Texture2D* texture) {
    if (!texture) return false;
    const int uploads = m_stats.textureUploads;
    GLTexture* entry = textureEntry(texture);
    if (!entry || entry->framebuffer) return false;
    // What its first draw with the standard program would make.
    if (m_trimming) makeCoverage(*entry, texture);
    return m_stats.textureUploads != uploads;
}

void GLRenderer::makeCoverage(GLTexture& entry, const Texture2D* texture) {
    if (!entry.coverageDue) return;
    entry.coverageDue = false;
    const std::vector<unsigned char>& pixels = texture->getPixels();
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (pixels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        entry.coverage.build(pixels.data(), w, h);
    entry.covers = false;
    for (int r = 0; r < entry.coverage.rows() && !entry.covers; ++r)
        for (int c = 0; c < entry.coverage.columns() && !entry.covers; ++c)
            entry.covers = (entry.coverage.at(c, r) & PictureCoverage::kCovers) != 0;
}

// ---- batching ----

void GLRenderer::startBatch(BatchKind kind, unsigned texture, CompiledProgram* program, const BlendFunc& blend,
                            const Uniforms& uniforms) {
    const bool same = m_batch.matches(kind, texture, program, blend.src, blend.dst, uniforms);
    if (same && !(kind == BatchKind::Quads && static_cast<int>((m_vertices.size() - m_batchFirst) / 4) >= kMaxQuadsPerDraw))
        return;
    closeBatch();
    m_batch.kind = kind;
    m_batch.texture = texture;
    m_batch.program = program;
    m_batch.blendSrc = blend.src;
    m_batch.blendDst = blend.dst;
    m_batch.uniforms = uniforms;
}

// Batches wait in the queue until something else changes GL state (a
// scissor, a mask, a render target, a texture upload) or the frame ends;
// then what later opaque pieces cover is taken out of the earlier quads and
// every batch is drawn in order.
void GLRenderer::closeBatch() {
    if (m_batch.kind == BatchKind::None || !m_batch.program) {
        m_vertices.resize(m_batchFirst);
        while (!m_covers.empty() && m_covers.back().vertex >= m_batchFirst) m_covers.pop_back();
        return;
    }
    if (m_vertices.size() > m_batchFirst) m_queue.push_back(Queued{m_batch, m_batchFirst, m_vertices.size() - m_batchFirst});
    m_batchFirst = m_vertices.size();
}

void GLRenderer::flush() {
    closeBatch();
    if (m_trimming && m_stencil.empty()) hideCovered();
    m_stream.clear();
    m_draws.clear();
    m_stats.batches += static_cast<int>(m_queue.size());
    if (m_joining && m_queue.size() > 1) {
        joinBatches();
    } else {
        for (const Queued& q : m_queue) {
            stageDraw(q.state);
            stagePart(q.first, q.count);
        }
    }
    drawStaged();
    m_queue.clear();
    m_vertices.clear();
    m_covers.clear();
    m_batchFirst = 0;
}

// A draw's vertices follow the earlier draws' in the stream; a draw of quads
// starts at a multiple of four, so that it takes its indices from the shared
// index buffer at an offset.
void GLRenderer::stageDraw(const BatchState& state) {
    if (state.kind == BatchKind::Quads) {
        while (m_stream.size() % 4 != 0) m_stream.push_back(m_stream.back());
    }
    m_draws.push_back(Staged{&state, m_stream.size(), 0});
}

void GLRenderer::stagePart(std::size_t first, std::size_t count) {
    m_stream.insert(m_stream.end(), m_vertices.begin() + static_cast<std::ptrdiff_t>(first),
                    m_vertices.begin() + static_cast<std::ptrdiff_t>(first + count));
    m_draws.back().count += count;
}

// The staged draws in order. Their vertices go to GL in one upload when the
// quads' indices reach every one of them; otherwise each draw uploads its own.
void GLRenderer::drawStaged() {
    if (m_draws.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    const bool shared = m_sharedUpload && m_stream.size() <= static_cast<std::size_t>(kMaxQuadsPerDraw) * 4;
    if (shared) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_stream.size() * sizeof(Vertex)), m_stream.data(),
                     GL_STREAM_DRAW);
        ++m_stats.vertexUploads;
    }
    std::size_t from = 0;
    if (m_targets.empty()) {
        if (m_frameUntouched && m_backdropCache && m_stencil.empty() && m_scissors.empty()) from = drawBackdrop(shared);
        m_frameUntouched = false;
    }
    for (std::size_t i = from; i < m_draws.size(); ++i) issueStaged(m_draws[i], shared);
    m_draws.clear();
}

void GLRenderer::issueStaged(const Staged& d, bool shared) {
    if (d.count == 0) return;
    if (!shared) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.count * sizeof(Vertex)), &m_stream[d.first],
                     GL_STREAM_DRAW);
        ++m_stats.vertexUploads;
    }
    drawBatch(*d.state, &m_stream[d.first], d.count, shared ? d.first : 0);
}

// ---- the kept backdrop ----
//
// A frame's first draws, up to the last opaque one among them, are its
// backdrop when they are pictures of the standard program whose blends read
// no alpha of the frame, and their opaque part covers at least a third of
// the frame. Drawn after the frame's clear into a picture of the frame's
// size (same format, viewport and projection), they leave there exactly the
// pixels they leave on the frame; drawn opaque, one texel to a pixel and
// without filtering, that picture puts the same pixels back. So a frame that
// begins with the same draws (the same vertices, states and texture pixels)
// copies the picture instead: one cheap draw in place of several filtered
// ones over most of the frame.

namespace {

const char* kBackdropVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_texCoord = a_texCoord;
}
)";

template <class T>
void appendBytes(std::vector<unsigned char>& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

// Quads of the standard picture program without uniforms, drawn opaque or
// over what lies below.
bool GLRenderer::mayMakeBackdrop(const BatchState& b, const CompiledProgram* pictures) {
    return pictures && b.kind == BatchKind::Quads && b.program == pictures && b.uniforms.empty() &&
           ((b.blendSrc == GL_ONE && b.blendDst == GL_ZERO) || blendsOver(b.blendSrc, b.blendDst));
}

std::size_t GLRenderer::backdropLength() {
    const CompiledProgram* pictures = standardProgram(ShaderProgram::kPositionTextureColor);
    if (!pictures) return 0;
    std::size_t length = 0;
    double opaque = 0.0;
    for (std::size_t i = 0; i < m_draws.size() && i < kBackdropDraws; ++i) {
        const Staged& d = m_draws[i];
        const BatchState& b = *d.state;
        if (!mayMakeBackdrop(b, pictures) || d.count == 0) break;
        if (b.blendSrc == GL_ONE && b.blendDst == GL_ZERO) {
            opaque += coveredPixels(b.kind, &m_stream[d.first], d.count);
            length = i + 1;
        }
    }
    const double frame = static_cast<double>(m_frameWidth) * static_cast<double>(m_frameHeight);
    return opaque * 3.0 >= frame ? length : 0;
}

std::vector<unsigned char> GLRenderer::backdropKey(std::size_t count) const {
    std::vector<unsigned char> key;
    appendBytes(key, m_frameWidth);
    appendBytes(key, m_frameHeight);
    appendBytes(key, m_viewport);
    appendBytes(key, m_projection);
    appendBytes(key, m_clearColor);
    appendBytes(key, m_untinted);
    for (std::size_t i = 0; i < count; ++i) {
        const Staged& d = m_draws[i];
        const BatchState& b = *d.state;
        auto changed = m_textureChanges.find(b.texture);
        appendBytes(key, b.texture);
        appendBytes(key, changed == m_textureChanges.end() ? uint64_t(0) : changed->second);
        appendBytes(key, b.program->id);
        appendBytes(key, b.blendSrc);
        appendBytes(key, b.blendDst);
        appendBytes(key, d.count);
        const auto* v = reinterpret_cast<const unsigned char*>(&m_stream[d.first]);
        key.insert(key.end(), v, v + d.count * sizeof(Vertex));
    }
    return key;
}

// Draws the frame's backdrop from the kept picture when it is the kept one
// (or keeps it now, when it came in the frame before as well); returns how
// many of the staged draws that took the place of.
std::size_t GLRenderer::drawBackdrop(bool shared) {
    if (m_backdropBroken) return 0;
    const std::size_t count = backdropLength();
    if (count == 0) {
        m_backdropCandidate.clear();
        return 0;
    }
    std::vector<unsigned char> key = backdropKey(count);
    if (m_backdrop.filled && key == m_backdrop.key) {
        copyBackdrop();
        ++m_stats.backdropCopies;
        return count;
    }
    if (key != m_backdropCandidate) {
        m_backdropCandidate = std::move(key);
        return 0;
    }
    if (m_frameColourBits < 0) {
        GLint r = 0, g = 0, b = 0, a = 0;
        glGetIntegerv(GL_RED_BITS, &r);
        glGetIntegerv(GL_GREEN_BITS, &g);
        glGetIntegerv(GL_BLUE_BITS, &b);
        glGetIntegerv(GL_ALPHA_BITS, &a);
        m_frameColourBits = r == 8 && g == 8 && b == 8 && (a == 8 || a == 0) ? 1 : 0;
    }
    if (m_frameColourBits != 1 || !fillBackdrop(count, shared)) {
        m_backdropBroken = true;
        return 0;
    }
    m_backdrop.key = std::move(key);
    m_backdrop.filled = true;
    m_backdropCandidate.clear();
    copyBackdrop();
    ++m_stats.backdropFills;
    return count;
}

bool GLRenderer::fillBackdrop(std::size_t count, bool shared) {
    GLint frame = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
    if (m_backdrop.width != m_frameWidth || m_backdrop.height != m_frameHeight) {
        releaseBackdrop();
        glGenTextures(1, &m_backdrop.texture);
        glBindTexture(GL_TEXTURE_2D, m_backdrop.texture);
        m_boundTexture = m_backdrop.texture;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_frameWidth, m_frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &m_backdrop.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_backdrop.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backdrop.texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame));
        const float corners[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};  // x, y, u, v
        glGenBuffers(1, &m_backdrop.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_backdrop.buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        if (!complete || !internalProgram("backdrop", kBackdropVertex, kUntintedFragment, false)) {
            logTag("GLRenderer", "the frame's backdrop cannot be kept; it is drawn every frame");
            releaseBackdrop();
            return false;
        }
        m_backdrop.width = m_frameWidth;
        m_backdrop.height = m_frameHeight;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_backdrop.framebuffer);
    // As for render targets: nothing else under way while it is drawn.
    glFinish();
    glClear(GL_COLOR_BUFFER_BIT);
    for (std::size_t i = 0; i < count; ++i) issueStaged(m_draws[i], shared);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame));
    return true;
}

// The kept picture over the whole frame, one texel to a pixel.
void GLRenderer::copyBackdrop() {
    CompiledProgram* cp = internalProgram("backdrop", kBackdropVertex, kUntintedFragment, false);
    if (!cp) return;
    glViewport(0, 0, m_frameWidth, m_frameHeight);
    if (m_boundProgram != cp->id) {
        glUseProgram(cp->id);
        m_boundProgram = cp->id;
    }
    if (cp->samplerLocation >= 0 && !cp->samplerSet) {
        glUniform1i(cp->samplerLocation, 0);
        cp->samplerSet = true;
    }
    glBindTexture(GL_TEXTURE_2D, m_backdrop.texture);
    m_boundTexture = m_backdrop.texture;
    if (m_blending) {
        glDisable(GL_BLEND);
        m_blending = false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_backdrop.buffer);
    glEnableVertexAttribArray(ShaderProgram::kVertexAttribPosition);
    glVertexAttribPointer(ShaderProgram::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glDisableVertexAttribArray(ShaderProgram::kVertexAttribColor);
    glEnableVertexAttribArray(ShaderProgram::kVertexAttribTexCoords);
    glVertexAttribPointer(ShaderProgram::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_attributeLayout = -1;
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    ++m_stats.drawCalls;
    const double pixels = static_cast<double>(m_viewport[2]) * static_cast<double>(m_viewport[3]);
    m_stats.pixels += pixels;
    m_stats.opaquePixels += pixels;
}

void GLRenderer::releaseBackdrop() {
    if (m_backdrop.framebuffer) glDeleteFramebuffers(1, &m_backdrop.framebuffer);
    if (m_backdrop.texture) glDeleteTextures(1, &m_backdrop.texture);
    if (m_backdrop.buffer) glDeleteBuffers(1, &m_backdrop.buffer);
    if (m_boundTexture == m_backdrop.texture) m_boundTexture = 0;
    m_backdrop = Backdrop();
}

// Stages the queue in an order that gives every pixel the draws it gets in
// the queue's order: a batch waits for every earlier batch it meets and for
// nothing else. Batches meet when a quad (or triangle) of one and a quad of
// the other do, unless their boxes lie a quarter of a pixel apart or more: a
// pixel is drawn where its centre lies inside a triangle, and the rasterizer
// places corners to far less than a quarter of a pixel (GL asks for at least
// 4 bits below the pixel, Mesa keeps 8), so batches that do not meet share
// no pixel. Quads of no area
// draw nothing and meet nothing; a corner not a number meets everything.
// Of the batches whose turn it may be, those of one state go out together
// in one draw, with those that become ready while it is made; the next draw
// takes the state with the most batches ready (of those, the first queued).
void GLRenderer::joinBatches() {
    JoinWork& w = m_join;
    const std::size_t n = m_queue.size();
    w.x0.resize(n);
    w.y0.resize(n);
    w.x1.resize(n);
    w.y1.resize(n);
    w.pieceStart.resize(n + 1);
    w.pieces.clear();
    w.everywhere.assign(n, 0);
    for (std::size_t b = 0; b < n; ++b) {
        const Queued& q = m_queue[b];
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        bool nan = false;
        const Vertex* v = &m_vertices[q.first];
        const std::size_t step = q.state.kind == BatchKind::Quads ? 4 : 3;
        w.pieceStart[b] = static_cast<uint32_t>(w.pieces.size());
        for (std::size_t i = 0; i + step <= q.count; i += step) {
            if (step == 4 && v[i].x == v[i + 1].x && v[i].x == v[i + 2].x && v[i].x == v[i + 3].x &&
                v[i].y == v[i + 1].y && v[i].y == v[i + 2].y && v[i].y == v[i + 3].y)
                continue;
            Box p{v[i].x, v[i].y, v[i].x, v[i].y};
            for (std::size_t k = i; k < i + step; ++k) {
                nan = nan || std::isnan(v[k].x) || std::isnan(v[k].y);
                p.x0 = std::min(p.x0, v[k].x);
                p.x1 = std::max(p.x1, v[k].x);
                p.y0 = std::min(p.y0, v[k].y);
                p.y1 = std::max(p.y1, v[k].y);
            }
            w.pieces.push_back(p);
            x0 = std::min(x0, p.x0);
            x1 = std::max(x1, p.x1);
            y0 = std::min(y0, p.y0);
            y1 = std::max(y1, p.y1);
        }
        w.everywhere[b] = nan;
        w.x0[b] = x0;
        w.y0[b] = y0;
        w.x1[b] = x1;
        w.y1[b] = y1;
    }
    w.pieceStart[n] = static_cast<uint32_t>(w.pieces.size());
    // Runs between batches that meet everything (each drawn alone, in its
    // place), of at most kRun batches (the meeting pairs are looked for
    // among all pairs of a run).
    constexpr std::size_t kRun = 1024;
    std::size_t from = 0;
    // The frame's first batches keep their order and their own draws while
    // they may make the kept backdrop (up to the first that cannot, which
    // ends it as in the queue's order): it is kept only while they come the
    // same frame after frame.
    if (m_targets.empty() && m_frameUntouched && m_backdropCache) {
        const CompiledProgram* pictures = standardProgram(ShaderProgram::kPositionTextureColor);
        std::size_t lead = 0;
        bool opaque = false;
        for (; lead < n && lead < kBackdropDraws && mayMakeBackdrop(m_queue[lead].state, pictures); ++lead)
            opaque = opaque || (m_queue[lead].state.blendSrc == GL_ONE && m_queue[lead].state.blendDst == GL_ZERO);
        if (lead < n && lead < kBackdropDraws) ++lead;
        for (; opaque && from < lead; ++from) {
            stageDraw(m_queue[from].state);
            stagePart(m_queue[from].first, m_queue[from].count);
        }
    }
    for (std::size_t b = from; b <= n; ++b) {
        if (b < n && !w.everywhere[b] && b - from < kRun) continue;
        if (b > from) joinRun(from, b);
        from = b;
        if (b < n && w.everywhere[b]) {
            stageDraw(m_queue[b].state);
            stagePart(m_queue[b].first, m_queue[b].count);
            from = b + 1;
        }
    }
}

void GLRenderer::joinRun(std::size_t from, std::size_t to) {
    JoinWork& w = m_join;
    const auto n = static_cast<uint32_t>(to - from);
    constexpr uint32_t kNone = ~0u;
    // The least gap between boxes that do not meet: a quarter of a frame
    // pixel (of the render target's while one is drawn into), in design units.
    float perUnit = 1.0f;  // pixels per design unit, the lesser of the two axes
    if (m_targets.empty())
        perUnit = 0.5f * std::min(m_projection[0] * static_cast<float>(m_viewport[2]),
                                  std::abs(m_projection[5]) * static_cast<float>(m_viewport[3]));
    const float kApart = perUnit > 0.0f && std::isfinite(perUnit) ? 0.25f / perUnit : 1.0f;
    constexpr uint32_t kPiecePairs = 64;  // past this many pairs of pieces, batches whose boxes meet meet
    // Each batch's state, numbered in the order first queued (the first
    // batch of each stands for it), through a table by texture.
    w.stateOf.resize(n);
    w.states.clear();
    std::size_t slots = 16;
    while (slots < 2 * static_cast<std::size_t>(n)) slots *= 2;
    w.slots.assign(slots, kNone);
    for (uint32_t b = 0; b < n; ++b) {
        const BatchState& state = m_queue[from + b].state;
        for (std::size_t slot = (state.texture * 2654435761u) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
            const uint32_t s = w.slots[slot];
            if (s == kNone) {
                w.slots[slot] = static_cast<uint32_t>(w.states.size());
                w.stateOf[b] = static_cast<uint32_t>(w.states.size());
                w.states.push_back(b);
                break;
            }
            if (m_queue[from + w.states[s]].state.same(state)) {
                w.stateOf[b] = s;
                break;
            }
        }
    }
    // Whether two batches whose boxes meet have pieces that do.
    auto piecesMeet = [&](std::size_t a, std::size_t b) {
        const uint32_t a0 = w.pieceStart[a], a1 = w.pieceStart[a + 1], b0 = w.pieceStart[b], b1 = w.pieceStart[b + 1];
        const uint32_t na = a1 - a0, nb = b1 - b0;
        if ((na == 1 && nb == 1) || na * nb > kPiecePairs) return true;
        for (uint32_t j = b0; j < b1; ++j) {
            const Box& pb = w.pieces[j];
            for (uint32_t i = a0; i < a1; ++i) {
                const Box& pa = w.pieces[i];
                if (!(pa.x1 + kApart <= pb.x0 || pb.x1 + kApart <= pa.x0 || pa.y1 + kApart <= pb.y0 ||
                      pb.y1 + kApart <= pa.y0))
                    return true;
            }
        }
        return false;
    };
    // The earlier batches each batch meets: the boxes of all of them first
    // (a plain loop the compiler runs several at a time), then the pieces of
    // those whose boxes meet.
    w.edges.clear();
    w.waiting.assign(n, 0);
    w.afterStart.assign(static_cast<std::size_t>(n) + 1, 0);
    w.hits.resize(n);
    const float* x0 = &w.x0[from];
    const float* y0 = &w.y0[from];
    const float* x1 = &w.x1[from];
    const float* y1 = &w.y1[from];
    uint8_t* hits = w.hits.data();
    for (uint32_t b = 1; b < n; ++b) {
        const float bx0 = x0[b] - kApart, by0 = y0[b] - kApart, bx1 = x1[b] + kApart, by1 = y1[b] + kApart;
        for (uint32_t a = 0; a < b; ++a)
            hits[a] = static_cast<uint8_t>((x1[a] > bx0) & (bx1 > x0[a]) & (y1[a] > by0) & (by1 > y0[a]));
        for (uint32_t a = 0; a < b; ++a) {
            if (!hits[a] || !piecesMeet(from + a, from + b)) continue;
            w.edges.push_back(Edge{a, b});
            ++w.waiting[b];
            ++w.afterStart[a + 1];
        }
    }
    for (uint32_t b = 0; b < n; ++b) w.afterStart[b + 1] += w.afterStart[b];
    w.after.resize(w.edges.size());
    w.fill.assign(w.afterStart.begin(), w.afterStart.end() - 1);
    for (const Edge& e : w.edges) w.after[w.fill[e.from]++] = e.to;
    // The batches ready to draw, a list by state in the order they became ready.
    const std::size_t states = w.states.size();
    w.readyHead.assign(states, kNone);
    w.readyTail.assign(states, kNone);
    w.readyCount.assign(states, 0);
    w.nextReady.resize(n);
    w.readyStates.clear();
    uint32_t drawing = kNone;  // the state of the draw being made (not listed while it is)
    auto ready = [&](uint32_t b) {
        const uint32_t s = w.stateOf[b];
        w.nextReady[b] = kNone;
        if (w.readyHead[s] == kNone) {
            w.readyHead[s] = b;
        } else {
            w.nextReady[w.readyTail[s]] = b;
        }
        w.readyTail[s] = b;
        if (w.readyCount[s]++ == 0 && s != drawing) w.readyStates.push_back(s);
    };
    // Batches that draw nothing (they meet none) are left out.
    for (uint32_t b = 0; b < n; ++b)
        if (w.waiting[b] == 0 && w.pieceStart[from + b] != w.pieceStart[from + b + 1]) ready(b);
    while (!w.readyStates.empty()) {
        std::size_t pick = 0;
        for (std::size_t i = 1; i < w.readyStates.size(); ++i) {
            const uint32_t s = w.readyStates[i], best = w.readyStates[pick];
            if (w.readyCount[s] > w.readyCount[best] || (w.readyCount[s] == w.readyCount[best] && s < best)) pick = i;
        }
        drawing = w.readyStates[pick];
        w.readyStates[pick] = w.readyStates.back();
        w.readyStates.pop_back();
        const BatchState& state = m_queue[from + w.states[drawing]].state;
        const std::size_t limit = static_cast<std::size_t>(kMaxQuadsPerDraw) * (state.kind == BatchKind::Quads ? 4 : 6);
        stageDraw(state);
        std::size_t vertices = 0;
        while (w.readyHead[drawing] != kNone) {
            const uint32_t b = w.readyHead[drawing];
            w.readyHead[drawing] = w.nextReady[b];
            --w.readyCount[drawing];
            const Queued& q = m_queue[from + b];
            if (vertices > 0 && vertices + q.count > limit) {
                stageDraw(state);
                vertices = 0;
            }
            stagePart(q.first, q.count);
            vertices += q.count;
            for (uint32_t e = w.afterStart[b]; e < w.afterStart[b + 1]; ++e)
                if (--w.waiting[w.after[e]] == 0) ready(w.after[e]);
        }
        drawing = kNone;
    }
}

namespace {

// Corner `p` moved along the edge to `q` to where its coordinate `axis`
// (0: x, 1: y) is `at`; the texture coordinates follow.
template <class V>
void moveAlong(V& p, const V& q, int axis, float at) {
    const float from = axis == 0 ? p.x : p.y, to = axis == 0 ? q.x : q.y;
    const float t = (at - from) / (to - from);
    p.u = p.u + t * (q.u - p.u);
    p.v = p.v + t * (q.v - p.v);
    (axis == 0 ? p.x : p.y) = at;
}

}  // namespace

// Walks the queue from the last quad back: a quad drawn before an opaque
// piece that covers it wholly is dropped (made empty); one the piece covers
// across its whole width or height is cut back to the part left showing.
// Opaque pieces are those drawn without blending and the parts of quads
// drawn blended where their picture is opaque (the blend gives the source
// itself there).
// Cut lines lie on the piece's own edges, so every pixel is drawn by the
// same last quad as before. Upright quads of one colour only are cut.
void GLRenderer::hideCovered() {
    // The covers found so far, and by cell of a grid over design space (a
    // cover is listed in every cell it reaches, the cells at the grid's
    // edges standing for all beyond): a quad is looked at against those
    // listed where its corners are, as every cover that holds a corner is.
    constexpr float kCell = 64.0f;
    constexpr int kColumns = 32, kRows = 16;
    constexpr std::size_t kMaxCovers = 1024;
    constexpr uint32_t kBlendedCover = 0x80000000u;  // in a cover's seen mark: of a quad drawn blended
    m_coverBoxes.clear();
    m_coverSeen.clear();
    m_coverCells.resize(static_cast<std::size_t>(kColumns) * kRows);
    for (auto& cell : m_coverCells) cell.clear();
    auto column = [](float x) { return static_cast<int>(std::clamp(x / kCell, 0.0f, kColumns - 1.0f)); };
    auto row = [](float y) { return static_cast<int>(std::clamp(y / kCell, 0.0f, kRows - 1.0f)); };
    auto addCover = [&](const Box& c, bool blended) {
        if (!(c.x0 <= c.x1 && c.y0 <= c.y1) || m_coverBoxes.size() >= kMaxCovers) return;
        const auto id = static_cast<uint32_t>(m_coverBoxes.size());
        m_coverBoxes.push_back(c);
        m_coverSeen.push_back(blended ? kBlendedCover : 0);
        for (int r = row(c.y0); r <= row(c.y1); ++r)
            for (int col = column(c.x0); col <= column(c.x1); ++col)
                m_coverCells[static_cast<std::size_t>(r * kColumns + col)].push_back(id);
    };
    // What a quad drawn blended covers leaves the frame's first batches as
    // they are (they may make the kept backdrop, which is kept only while
    // they come the same, and those covers move with what is drawn over it).
    const std::size_t untouched =
        m_targets.empty() && m_frameUntouched && m_backdropCache ? std::min(m_queue.size(), kBackdropDraws) : 0;
    uint32_t stamp = 0;
    // Only quads of the standard programs: they land where their corners
    // say and discard no fragment.
    const CompiledProgram* pictures = standardProgram(ShaderProgram::kPositionTextureColor);
    const CompiledProgram* colours = standardProgram(ShaderProgram::kPositionColor);
    std::size_t kept = m_covers.size();  // what quads drawn blended cover, from the last on
    for (std::size_t qi = m_queue.size(); qi-- > 0;) {
        const Queued& q = m_queue[qi];
        if (q.state.kind != BatchKind::Quads) continue;
        if (!q.state.program || (q.state.program != pictures && q.state.program != colours)) continue;
        const bool opaque = q.state.blendSrc == GL_ONE && q.state.blendDst == GL_ZERO;
        for (std::size_t i = q.first + q.count; i >= q.first + 4; i -= 4) {
            while (kept > 0 && m_covers[kept - 1].vertex > i - 4) --kept;  // of quads left out
            Vertex* v = &m_vertices[i - 4];  // bl, br, tl, tr
            float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x}), x1 = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
            float y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y}), y1 = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
            if (!(x0 < x1) || !(y0 < y1)) continue;  // empty (or not a number)
            const int positions = rectangleAxes(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y);
            const bool acrossX = positions == 1;  // bl->br runs along x
            // The texture rectangle along the picture's axes too (bl->br changes u or v only).
            const int texels = rectangleAxes(v[0].u, v[0].v, v[1].u, v[1].v, v[2].u, v[2].v, v[3].u, v[3].v);
            const bool upright = positions != 0 && texels != 0 && std::memcmp(&v[0].r, &v[1].r, 4) == 0 &&
                                 std::memcmp(&v[0].r, &v[2].r, 4) == 0 && std::memcmp(&v[0].r, &v[3].r, 4) == 0;
            // The covers listed where its corners are, the last drawn first.
            ++stamp;
            m_candidates.clear();
            const int c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
            auto cell = [&](int c, int r) { return &m_coverCells[static_cast<std::size_t>(r * kColumns + c)]; };
            const std::vector<uint32_t>* candidates = cell(c0, r0);
            if (c0 != c1 || r0 != r1) {
                // The corners' cells, each once, their covers merged in order.
                const std::vector<uint32_t>* cells[4] = {cell(c0, r0), c0 != c1 ? cell(c1, r0) : cell(c0, r1),
                                                         cell(c0, r1), cell(c1, r1)};
                const int distinct = (c0 != c1 ? 2 : 1) * (r0 != r1 ? 2 : 1);
                for (int k = 0; k < distinct; ++k)
                    for (uint32_t id : *cells[k])
                        if ((m_coverSeen[id] & ~kBlendedCover) != stamp) {
                            m_coverSeen[id] = (m_coverSeen[id] & kBlendedCover) | stamp;
                            m_candidates.push_back(id);
                        }
                std::sort(m_candidates.begin(), m_candidates.end());
                candidates = &m_candidates;
            }
            bool hidden = false;
            for (uint32_t id : *candidates) {
                if (qi < untouched && (m_coverSeen[id] & kBlendedCover)) continue;
                const Box& c = m_coverBoxes[id];
                if (!upright) {
                    // Strictly inside: no pixel on an edge of both.
                    if (x0 > c.x0 && x1 < c.x1 && y0 > c.y0 && y1 < c.y1) hidden = true;
                    if (hidden) break;
                    continue;
                }
                const bool spansX = c.x0 <= x0 && c.x1 >= x1, spansY = c.y0 <= y0 && c.y1 >= y1;
                if (spansX && spansY) {
                    hidden = true;
                    break;
                }
                // The edge pairs along the cut axis: bl-tl and br-tr run along y
                // when bl->br runs along x, bl-br and tl-tr otherwise.
                auto cut = [&](int axis, bool low, float at) {
                    const int pairs[2][2] = {{0, acrossX == (axis == 1) ? 2 : 1}, {acrossX == (axis == 1) ? 1 : 2, 3}};
                    for (const auto& pair : pairs) {
                        Vertex& a = v[pair[0]];
                        Vertex& b = v[pair[1]];
                        const float ca = axis == 0 ? a.x : a.y, cb = axis == 0 ? b.x : b.y;
                        // The corner on the covered side moves to the cover's edge.
                        if ((ca < cb) == low) {
                            moveAlong(a, b, axis, at);
                        } else {
                            moveAlong(b, a, axis, at);
                        }
                    }
                };
                if (spansX && c.y0 <= y0 && c.y1 > y0 && c.y1 < y1) {
                    cut(1, true, c.y1);
                    y0 = c.y1;
                } else if (spansX && c.y1 >= y1 && c.y0 > y0 && c.y0 < y1) {
                    cut(1, false, c.y0);
                    y1 = c.y0;
                } else if (spansY && c.x0 <= x0 && c.x1 > x0 && c.x1 < x1) {
                    cut(0, true, c.x1);
                    x0 = c.x1;
                } else if (spansY && c.x1 >= x1 && c.x0 > x0 && c.x0 < x1) {
                    cut(0, false, c.x0);
                    x1 = c.x0;
                }
            }
            if (hidden) {
                for (int k = 1; k < 4; ++k) v[k] = v[0];  // no area: no pixel
                ++m_stats.quadsSkipped;
                continue;
            }
            if (opaque && upright) addCover(Box{x0, y0, x1, y1}, false);
            for (; kept > 0 && m_covers[kept - 1].vertex == i - 4; --kept) addCover(m_covers[kept - 1].box, true);
        }
    }
}

void GLRenderer::drawBatch(const BatchState& b, const Vertex* vertices, std::size_t count, std::size_t bufferFirst) {
    CompiledProgram* cp = b.program;
    if (m_untinted && b.kind == BatchKind::Quads && cp == standardProgram(ShaderProgram::kPositionTextureColor)) {
        bool white = true;
        for (std::size_t i = 0; i < count && white; ++i) {
            const Vertex& v = vertices[i];
            white = (v.r & v.g & v.b & v.a) == 255;
        }
        if (white) {
            if (CompiledProgram* untinted = untintedProgram()) {
                cp = untinted;
                ++m_stats.untintedDraws;
            }
        }
    }
    if (m_boundProgram != cp->id) {
        glUseProgram(cp->id);
        m_boundProgram = cp->id;
    }
    if (cp->mvpLocation >= 0 && cp->projectionSerial != m_projectionSerial) {
        glUniformMatrix4fv(cp->mvpLocation, 1, GL_FALSE, m_projection);
        cp->projectionSerial = m_projectionSerial;
    }
    if (cp->samplerLocation >= 0 && !cp->samplerSet) {
        glUniform1i(cp->samplerLocation, 0);
        cp->samplerSet = true;
    }
    const bool maskThreshold = !m_stencil.empty() && m_stencil.back().writing && m_stencil.back().threshold < 1.0f;
    if (cp->alphaValueLocation >= 0 && maskThreshold && cp->alphaValue != m_stencil.back().threshold) {
        cp->alphaValue = m_stencil.back().threshold;
        glUniform1f(cp->alphaValueLocation, cp->alphaValue);
    }
    for (const auto& u : b.uniforms.ints) {
        auto known = cp->values.ints.find(u.first);
        if (known != cp->values.ints.end() && known->second == u.second) continue;
        auto it = cp->locations.find(u.first);
        if (it != cp->locations.end() && it->second >= 0) glUniform1i(it->second, u.second);
        cp->values.ints[u.first] = u.second;
    }
    for (const auto& u : b.uniforms.floats) {
        auto known = cp->values.floats.find(u.first);
        if (known != cp->values.floats.end() && known->second == u.second) continue;
        auto it = cp->locations.find(u.first);
        if (it != cp->locations.end() && it->second >= 0) glUniform1f(it->second, u.second);
        cp->values.floats[u.first] = u.second;
    }
    if (b.texture && m_boundTexture != b.texture) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        m_boundTexture = b.texture;
    }
    // (ONE, ZERO) is drawing without blending.
    const bool blending = !(b.blendSrc == GL_ONE && b.blendDst == GL_ZERO);
    if (blending != m_blending) {
        if (blending) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        m_blending = blending;
    }
    if (blending && (m_blendSrc != b.blendSrc || m_blendDst != b.blendDst)) {
        glBlendFunc(b.blendSrc, b.blendDst);
        m_blendSrc = b.blendSrc;
        m_blendDst = b.blendDst;
    }

    // One stream buffer (filled by the caller); the attribute pointers refer
    // to it by name, so they hold across refills and only change with the
    // program's attributes.
    const int layout = (cp->hasColor ? 1 : 0) | (cp->hasTexCoord ? 2 : 0);
    if (layout != m_attributeLayout) {
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(ShaderProgram::kVertexAttribPosition);
        glVertexAttribPointer(ShaderProgram::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        if (cp->hasColor) {
            glEnableVertexAttribArray(ShaderProgram::kVertexAttribColor);
            glVertexAttribPointer(ShaderProgram::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, r)));
        } else {
            glDisableVertexAttribArray(ShaderProgram::kVertexAttribColor);
        }
        if (cp->hasTexCoord) {
            glEnableVertexAttribArray(ShaderProgram::kVertexAttribTexCoords);
            glVertexAttribPointer(ShaderProgram::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, u)));
        } else {
            glDisableVertexAttribArray(ShaderProgram::kVertexAttribTexCoords);
        }
        m_attributeLayout = layout;
    }

    const double pixels = coveredPixels(b.kind, vertices, count);
    m_stats.pixels += pixels;
    if (!blending) m_stats.opaquePixels += pixels;
    if (b.kind == BatchKind::Quads) {
        int quads = static_cast<int>(count / 4);
        const int firstQuad = static_cast<int>(bufferFirst / 4);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        if (firstQuad + quads > m_indexQuads) {
            int capacity = std::min(kMaxQuadsPerDraw, std::max(firstQuad + quads, m_indexQuads * 2));
            std::vector<GLushort> indices(static_cast<std::size_t>(capacity) * 6);
            for (int q = 0; q < capacity; ++q) {
                auto base = static_cast<GLushort>(q * 4);
                // Corners bl, br, tl, tr.
                GLushort* i = &indices[static_cast<std::size_t>(q) * 6];
                i[0] = base;
                i[1] = static_cast<GLushort>(base + 1);
                i[2] = static_cast<GLushort>(base + 2);
                i[3] = static_cast<GLushort>(base + 1);
                i[4] = static_cast<GLushort>(base + 3);
                i[5] = static_cast<GLushort>(base + 2);
            }
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                         indices.data(), GL_STATIC_DRAW);
            m_indexQuads = capacity;
        }
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(firstQuad) * 6 * sizeof(GLushort)));
        m_stats.quads += quads;
    } else {
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(bufferFirst), static_cast<GLsizei>(count));
        m_stats.triangles += static_cast<int>(count / 3);
    }
    ++m_stats.drawCalls;
}

// The area of the batch's quads (corners bl, br, tl, tr) or triangles, each
// clipped to the design rectangle corner by corner (exact for upright
// quads), in frame pixels.
double GLRenderer::coveredPixels(BatchKind kind, const Vertex* vertices, std::size_t count) const {
    GLView* v = view();
    Size design = v ? v->getDesignResolutionSize() : Size(static_cast<float>(m_frameWidth), static_cast<float>(m_frameHeight));
    Rect vp = v ? v->getViewPortRect() : Rect(0, 0, design.width, design.height);
    if (design.width <= 0 || design.height <= 0) return 0.0;
    const double scale = (vp.size.width / design.width) * (vp.size.height / design.height);
    auto at = [&](std::size_t i, double& x, double& y) {
        x = std::clamp(static_cast<double>(vertices[i].x), 0.0, static_cast<double>(design.width));
        y = std::clamp(static_cast<double>(vertices[i].y), 0.0, static_cast<double>(design.height));
    };
    double twice = 0.0;
    if (kind == BatchKind::Quads) {
        for (std::size_t q = 0; q + 3 < count; q += 4) {
            double x[4], y[4];
            const std::size_t ring[4] = {q, q + 1, q + 3, q + 2};  // bl, br, tr, tl
            for (int k = 0; k < 4; ++k) at(ring[k], x[k], y[k]);
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += x[k] * y[(k + 1) % 4] - x[(k + 1) % 4] * y[k];
            twice += std::abs(sum);
        }
    } else {
        for (std::size_t t = 0; t + 2 < count; t += 3) {
            double x[3], y[3];
            for (int k = 0; k < 3; ++k) at(t + static_cast<std::size_t>(k), x[k], y[k]);
            twice += std::abs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
        }
    }
    return twice * 0.5 * scale;
}

void GLRenderer::drawQuads(const Texture2D* texture, const V3F_C4B_T2F_Quad* quads, int count,
                           const AffineTransform& world, const BlendFunc& blend, const ShaderProgram* program,
                           const Uniforms& uniforms) {
    if (!quads || count <= 0) return;
    GLTexture* picture = texture ? textureEntry(texture) : nullptr;
    const unsigned tex = texture ? (picture ? picture->id : 0) : whiteTexture();
    if (!tex) return;  // no pixels to show

    CompiledProgram* cp = nullptr;
    Uniforms merged;
    const bool writingMask = !m_stencil.empty() && m_stencil.back().writing;
    if (writingMask && m_stencil.back().threshold < 1.0f) {
        cp = maskProgram(true);
    } else {
        const ShaderProgram* chosen = program;
        if (chosen && chosen->getName() == ShaderProgram::kPositionTextureColor) chosen = nullptr;
        if (chosen) {
            cp = compiled(chosen);
            if (cp && cp->ok) {
                merged = uniforms;
                for (const auto& u : chosen->getUniforms().ints) merged.ints.insert(u);
                for (const auto& u : chosen->getUniforms().floats) merged.floats.insert(u);
                auto present = [&](const std::string& name) {
                    auto it = cp->locations.find(name);
                    if (it == cp->locations.end()) {
                        it = cp->locations.emplace(name, glGetUniformLocation(cp->id, name.c_str())).first;
                    }
                    return it->second >= 0;
                };
                bool complete = true;
                for (const auto& u : merged.ints) complete = present(u.first) && complete;
                for (const auto& u : merged.floats) complete = present(u.first) && complete;
                if (!complete) {
                    cp = nullptr;
                    merged = Uniforms();
                }
            } else {
                cp = nullptr;
            }
        }
        if (!cp) cp = standardProgram(ShaderProgram::kPositionTextureColor);
    }
    if (!cp) return;

    m_vertices.reserve(m_vertices.size() + static_cast<std::size_t>(count) * 4);

    // Pictures of the standard program are cut down to what can change a
    // pixel: texels (0,0,0,0) change nothing when the destination is kept
    // as it is under a zero source (its factor is ONE, ONE_MINUS_SRC_ALPHA or
    // ONE_MINUS_SRC_COLOR); pieces that cover are drawn without blending
    // when the blend gives the source itself under alpha 1.
    // The same holds for a quad whose corners are all (0,0,0,0): the
    // program's product is zero at every pixel, whatever the texels.
    const bool keepsUnderZero =
        m_trimming && cp == standardProgram(ShaderProgram::kPositionTextureColor) && !writingMask &&
        (blend.dst == GL_ONE || blend.dst == GL_ONE_MINUS_SRC_ALPHA || blend.dst == GL_ONE_MINUS_SRC_COLOR);
    const GLTexture* entry = nullptr;
    if (keepsUnderZero && picture && !picture->framebuffer) {
        makeCoverage(*picture, texture);
        if (picture->coverage.isBuilt()) entry = picture;
    }
    const bool coversOpaque = blendsOver(blend.src, blend.dst);
    const BlendFunc opaque{GL_ONE, GL_ZERO};
    const Rect view = viewRect();  // no scissor or target changes within the call
    bool started = false;  // the batch holds this call's texture, program and uniforms
    auto push = [&](const Vertex* corners, const BlendFunc& state) {
        if (!started || m_batch.blendSrc != state.src || m_batch.blendDst != state.dst ||
            static_cast<int>((m_vertices.size() - m_batchFirst) / 4) >= kMaxQuadsPerDraw) {
            startBatch(BatchKind::Quads, tex, cp, state, merged);
            started = true;
        }
        m_vertices.insert(m_vertices.end(), corners, corners + 4);
    };
    for (int i = 0; i < count; ++i) {
        const V3F_C4B_T2F* corners[4] = {&quads[i].bl, &quads[i].br, &quads[i].tl, &quads[i].tr};
        Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            const V3F_C4B_T2F* c = corners[k];
            Vec2 p = world.apply(c->vertices.toVec2());
            v[k] = Vertex{p.x, p.y, c->colors.r, c->colors.g, c->colors.b, c->colors.a, c->texCoords.u, c->texCoords.v};
        }
        if (m_trimming && !inView(v, view)) {
            ++m_stats.quadsSkipped;
            continue;
        }
        if (keepsUnderZero && (v[0].r | v[0].g | v[0].b | v[0].a | v[1].r | v[1].g | v[1].b | v[1].a | v[2].r |
                               v[2].g | v[2].b | v[2].a | v[3].r | v[3].g | v[3].b | v[3].a) == 0) {
            ++m_stats.quadsSkipped;
            continue;
        }
        if (!entry) {
            push(v, blend);
            continue;
        }
        QuadCorner qc[4];
        for (int k = 0; k < 4; ++k) qc[k] = QuadCorner{v[k].x, v[k].y, v[k].u, v[k].v};
        const bool oneColour = std::memcmp(&v[0].r, &v[1].r, 4) == 0 && std::memcmp(&v[0].r, &v[2].r, 4) == 0 &&
                               std::memcmp(&v[0].r, &v[3].r, 4) == 0;
        // Small quads are only narrowed (more pieces and a blend change
        // would cost more than they save); large ones are cut into bands and
        // their covering bands drawn without blending.
        const float area = std::abs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x));
        const bool large = area >= kBandedQuadArea, separate = area >= kCoveringQuadArea;
        if (!splitQuad(entry->coverage, qc, m_pieces, large ? kMaxSplitBands : 1, separate)) {
            push(v, blend);
            continue;
        }
        if (m_pieces.empty()) {
            ++m_stats.quadsSkipped;
            continue;
        }
        if (!oneColour) {
            // Colours blend across the quad's own triangles: drawn whole.
            push(v, blend);
            continue;
        }
        const std::size_t first = m_vertices.size();  // of this quad's pieces
        for (const QuadPiece& piece : m_pieces) {
            Vertex w[4];
            for (int k = 0; k < 4; ++k) {
                w[k] = v[0];
                w[k].x = piece.corners[k].x;
                w[k].y = piece.corners[k].y;
                w[k].u = piece.corners[k].u;
                w[k].v = piece.corners[k].v;
            }
            if (!inView(w, view)) continue;
            push(w, piece.covers && coversOpaque && v[0].a == 255 ? opaque : blend);
        }
        // A quad too small to have its covering parts drawn apart covers what
        // lies below it all the same where its picture is opaque: kept (by its
        // first piece) for hiding what it is drawn over, when it is large
        // enough to hide much and some tile of its picture covers.
        if (separate || !entry->covers || area < kCoverQuadArea || !coversOpaque || v[0].a != 255 ||
            m_vertices.size() == first)
            continue;
        if (!splitQuad(entry->coverage, qc, m_coverPieces, kMaxSplitBands, true)) continue;
        for (const QuadPiece& cover : m_coverPieces) {
            if (!cover.covers) continue;
            Box box{cover.corners[0].x, cover.corners[0].y, cover.corners[0].x, cover.corners[0].y};
            for (const QuadCorner& c : cover.corners) {
                box.x0 = std::min(box.x0, c.x);
                box.x1 = std::max(box.x1, c.x);
                box.y0 = std::min(box.y0, c.y);
                box.y1 = std::max(box.y1, c.y);
            }
            m_covers.push_back(CoverAt{first, box});
        }
    }
}

// Quads wholly outside the frame (or the render target) and the scissor
// rectangle reach no pixel.
bool GLRenderer::inView(const Vertex* corners, const Rect& view) {
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, corners[k].x);
        x1 = std::max(x1, corners[k].x);
        y0 = std::min(y0, corners[k].y);
        y1 = std::max(y1, corners[k].y);
    }
    // NaN corners fail every test and are drawn as before.
    return !(x1 <= view.getMinX() || x0 >= view.getMaxX() || y1 <= view.getMinY() || y0 >= view.getMaxY());
}

Rect GLRenderer::viewRect() const {
    Rect view;
    if (!m_targets.empty()) {
        view = Rect(0, 0, static_cast<float>(m_targets.back().width), static_cast<float>(m_targets.back().height));
    } else {
        GLView* v = this->view();
        Size design = v ? v->getDesignResolutionSize()
                        : Size(static_cast<float>(m_frameWidth), static_cast<float>(m_frameHeight));
        view = Rect(0, 0, design.width, design.height);
        if (!m_scissors.empty()) view = intersect(view, m_scissors.back());
    }
    return view;
}

void GLRenderer::drawTriangles(const Vec2* vertices, const Color4B* colors, int vertexCount,
                               const AffineTransform& world, const BlendFunc& blend, const ShaderProgram* program) {
    if (!vertices || vertexCount < 3) return;
    vertexCount -= vertexCount % 3;
    CompiledProgram* cp = nullptr;
    Uniforms merged;
    const bool writingMask = !m_stencil.empty() && m_stencil.back().writing;
    if (writingMask && m_stencil.back().threshold < 1.0f) {
        cp = maskProgram(false);
    } else {
        const ShaderProgram* chosen = program;
        if (chosen && chosen->getName() == ShaderProgram::kPositionColor) chosen = nullptr;
        if (chosen) {
            cp = compiled(chosen);
            if (cp && cp->ok) {
                merged = chosen->getUniforms();
            } else {
                cp = nullptr;
            }
        }
        if (!cp) cp = standardProgram(ShaderProgram::kPositionColor);
    }
    if (!cp) return;
    // Textured custom programs sample the white texture.
    unsigned tex = cp->samplerLocation >= 0 ? whiteTexture() : 0;
    startBatch(BatchKind::Triangles, tex, cp, blend, merged);
    m_vertices.reserve(m_vertices.size() + static_cast<std::size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        Vec2 p = world.apply(vertices[i]);
        Color4B c = colors ? colors[i] : Color4B(255, 255, 255, 255);
        m_vertices.push_back(Vertex{p.x, p.y, c.r, c.g, c.b, c.a, 0.0f, 0.0f});
    }
}

// ---- scissor ----

void GLRenderer::applyScissor() {
    if (m_scissors.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    Rect f = designToFrame(m_scissors.back());
    GLint x0 = roundToInt(f.getMinX()), y0 = roundToInt(f.getMinY());
    GLint x1 = roundToInt(f.getMaxX()), y1 = roundToInt(f.getMaxY());
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void GLRenderer::pushScissor(const Rect& worldRect) {
    flush();
    Rect effective = m_scissors.empty() ? worldRect : intersect(m_scissors.back(), worldRect);
    m_scissors.push_back(effective);
    applyScissor();
}

void GLRenderer::popScissor() {
    flush();
    if (!m_scissors.empty()) m_scissors.pop_back();
    applyScissor();
}

// ---- stencil ----

void GLRenderer::applyStencil() {
    GLuint ref = 0, mask = 0;
    const int levels = std::min(static_cast<int>(m_stencil.size()), m_stencilLevels);
    for (int i = 0; i < levels; ++i) {
        if (m_stencil[static_cast<std::size_t>(i)].writing) continue;
        GLuint bit = 1u << i;
        mask |= bit;
        if (!m_stencil[static_cast<std::size_t>(i)].inverted) ref |= bit;
    }
    if (mask == 0) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(ref), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void GLRenderer::beginStencilMask(float alphaThreshold, bool inverted) {
    flush();
    StencilLevel level;
    level.threshold = alphaThreshold;
    level.inverted = inverted;
    level.writing = true;
    m_stencil.push_back(level);
    const int index = static_cast<int>(m_stencil.size()) - 1;
    if (index >= m_stencilLevels) {
        if (!m_warnedStencilDepth) {
            if (m_stencilLevels == 0) {
                logTag("GLRenderer", "no stencil buffer (DesktopOptions::stencil): masks do not clip");
            } else {
                logTag("GLRenderer", "more than %d nested clipping levels; the deeper ones do not clip", m_stencilLevels);
            }
            m_warnedStencilDepth = true;
        }
        // Mask drawing still must not show.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return;
    }
    const GLuint bit = 1u << index;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Every fragment of the mask sets its bit (discarded ones do not).
    glStencilFunc(GL_NEVER, static_cast<GLint>(bit), bit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void GLRenderer::endStencilMask() {
    flush();
    if (m_stencil.empty() || !m_stencil.back().writing) return;
    m_stencil.back().writing = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    applyStencil();
}

void GLRenderer::popStencil() {
    flush();
    if (m_stencil.empty()) return;
    bool wasWriting = m_stencil.back().writing;
    m_stencil.pop_back();
    if (wasWriting) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    applyStencil();
}

// ---- render targets ----
//
// A render target is a framebuffer bound to the GL texture of its Texture2D.
// Its projection turns y round, so that its first pixel row holds the top of
// what was drawn, like every uploaded picture (v = 0 is the top).

void GLRenderer::applyTarget() {
    if (m_targets.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_frameFramebuffer));
        applyViewport();
        applyScissor();
        return;
    }
    const TargetLevel& t = m_targets.back();
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    // What was drawn before is finished before the target's drawing starts.
    // Mesa's software rasterizer keeps a finished batch of work, with the
    // framebuffer it drew into, until it takes that batch's slot again, and
    // it takes the lowest free slot; a target drawn while other work was
    // still going on lands in a higher slot that may never be taken again,
    // so every later draw that shows the target's picture would wait for
    // all work queued before it, frame after frame. Started with nothing
    // else under way, the target's drawing takes the first slot, which the
    // next frame takes over. Targets are drawn rarely (when a picture is
    // made), so the wait costs little.
    glFinish();
    glViewport(0, 0, t.width, t.height);
    std::memset(m_projection, 0, sizeof m_projection);
    m_projection[0] = 2.0f / static_cast<float>(t.width);
    m_projection[5] = -2.0f / static_cast<float>(t.height);
    m_projection[10] = -1.0f;
    m_projection[12] = -1.0f;
    m_projection[13] = 1.0f;
    m_projection[15] = 1.0f;
    ++m_projectionSerial;
    glDisable(GL_SCISSOR_TEST);
}

void GLRenderer::pushRenderTarget(const void* target, const Size& size) {
    flush();
    ++m_renderTargetDepth;
    const auto* texture = static_cast<const Texture2D*>(target);
    if (m_targets.empty()) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        m_frameFramebuffer = bound;
        if (!m_inFrame) {
            // Drawn between frames (a picture made ahead): the state a frame starts with.
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_BLEND);
            m_blending = true;
            glActiveTexture(GL_TEXTURE0);
            m_blendSrc = m_blendDst = ~0u;
        }
    }
    TargetLevel level;
    level.width = texture ? texture->getPixelsWide() : static_cast<int>(size.width);
    level.height = texture ? texture->getPixelsHigh() : static_cast<int>(size.height);
    level.scissors = m_scissors;
    unsigned id = texture ? textureId(texture) : 0;
    GLTexture* entry = nullptr;
    if (texture) {
        auto it = m_textures.find(texture->getBackendHandle());
        if (it != m_textures.end() && it->second.owner == texture) entry = &it->second;
    }
    if (entry && id && !entry->framebuffer) {
        entry->coverage.clear();  // what is drawn into it is not known here
        entry->coverageDue = false;
        glGenFramebuffers(1, &entry->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, entry->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            logTag("GLRenderer", "a render target's framebuffer is not complete; it stays empty");
            glDeleteFramebuffers(1, &entry->framebuffer);
            entry->framebuffer = 0;
        }
    }
    if (!entry || !entry->framebuffer) {
        if (!m_warnedRenderTarget) {
            logTag("GLRenderer", "a render target could not be made; its drawing is dropped");
            m_warnedRenderTarget = true;
        }
        // Drawing into a missing target must not reach the frame: draw nowhere.
        level.framebuffer = 0;
        level.width = 0;
        level.height = 0;
    } else {
        level.framebuffer = entry->framebuffer;
        noteTextureChange(id);  // what it shows is drawn anew
    }
    m_scissors.clear();
    m_targets.push_back(level);
    if (level.width > 0) {
        applyTarget();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_frameFramebuffer));
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
    }
}

void GLRenderer::popRenderTarget() {
    flush();
    if (m_renderTargetDepth > 0) --m_renderTargetDepth;
    if (m_targets.empty()) return;
    m_scissors = m_targets.back().scissors;
    m_targets.pop_back();
    applyTarget();
}

void GLRenderer::clearRenderTarget(const Color4F& color) {
    flush();
    if (!m_targets.empty() && m_targets.back().width == 0) return;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    if (m_targets.empty()) {
        m_frameUntouched = false;
        applyScissor();
    }
}

void GLRenderer::releaseRenderTarget(const void* target) {
    const auto* texture = static_cast<const Texture2D*>(target);
    if (!texture) return;
    auto it = m_textures.find(texture->getBackendHandle());
    if (it == m_textures.end() || it->second.owner != texture) return;
    flush();
    if (it->second.framebuffer) glDeleteFramebuffers(1, &it->second.framebuffer);
    noteTextureChange(it->second.id);
    glDeleteTextures(1, &it->second.id);
    if (m_boundTexture == it->second.id) m_boundTexture = 0;
    forgetRecent(it->first, &it->second);
    m_textures.erase(it);
}

}  // namespace engine
