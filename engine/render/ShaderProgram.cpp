/*
 * Keeps shader source texts with their attribute indices and uniform names, and shares programs
 * through a registry looked up by name. Uniform names are found by scanning both sources when a
 * program is made. The registry is built on first use with three built-in programs, and it holds a
 * reference to each program in it.
 */
#include "engine/render/ShaderProgram.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

const char* kPositionTextureColorVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_mvpMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_mvpMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kPositionTextureColorFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

const char* kAlphaTestFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform mediump float u_alphaThreshold;
void main() {
    lowp vec4 texColor = texture2D(u_texture, v_texCoord);
    if (texColor.a <= u_alphaThreshold) discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* kPositionColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_mvpMatrix;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = u_mvpMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* kPositionColorFragment = R"(
varying lowp vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

// Uniform names declared in a source text ("uniform <type> <name>;").
std::vector<std::string> uniformNamesIn(const std::string& source) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while ((pos = source.find("uniform", pos)) != std::string::npos) {
        // Accepts the keyword only as a whole word: "myuniform" fails here, and "uniforms" fails
        // the whitespace test below. The unsigned char casts are needed because the character
        // functions are undefined for negative values.
        bool wordStart = pos == 0 || !(std::isalnum(static_cast<unsigned char>(source[pos - 1])) || source[pos - 1] == '_');
        pos += 7;
        if (!wordStart || pos >= source.size() || !std::isspace(static_cast<unsigned char>(source[pos]))) continue;
        std::size_t end = source.find(';', pos);
        if (end == std::string::npos) break;
        // For "uniform mat4 u_mvpMatrix;" this is " mat4 u_mvpMatrix", and the text after its last
        // space gives u_mvpMatrix.
        std::string decl = source.substr(pos, end - pos);
        // The name is the last word of the declaration (array sizes dropped).
        std::size_t bracket = decl.find('[');
        // Cut before trailing spaces are trimmed, so that "u_list [4]" also ends in its name.
        if (bracket != std::string::npos) decl = decl.substr(0, bracket);
        while (!decl.empty() && std::isspace(static_cast<unsigned char>(decl.back()))) decl.pop_back();
        std::size_t start = decl.find_last_of(" \t\r\n");
        std::string name = start == std::string::npos ? decl : decl.substr(start + 1);
        if (!name.empty()) names.push_back(name);
        // Goes on from the semicolon, so the declaration just read is not searched again.
        pos = end;
    }
    return names;
}

// Maps a name to a program and owns one reference per entry. The built-in programs come from
// createOwned without autorelease, so their initial reference becomes the registry's.
struct Registry {
    std::map<std::string, ShaderProgram*> programs;
    Registry() {
        add(ShaderProgram::createOwned(ShaderProgram::kPositionTextureColor, kPositionTextureColorVertex,
                                       kPositionTextureColorFragment),
            true);
        add(ShaderProgram::createOwned(ShaderProgram::kPositionTextureColorAlphaTest, kPositionTextureColorVertex,
                                       kAlphaTestFragment),
            true);
        add(ShaderProgram::createOwned(ShaderProgram::kPositionColor, kPositionColorVertex,
                                       kPositionColorFragment),
            false);
    }
    void add(ShaderProgram* p, bool textured) {
        p->addAttribute("a_position", ShaderProgram::kVertexAttribPosition);
        p->addAttribute("a_color", ShaderProgram::kVertexAttribColor);
        // The position-colour program has no a_texCoord in its vertex source, so it gets no index
        // for it.
        if (textured) p->addAttribute("a_texCoord", ShaderProgram::kVertexAttribTexCoords);
        // Shared for the whole process: the registry keeps the one reference.
        programs[p->getName()] = p;
    }
};

Registry& registry() {
    // Built once, at the first call, and never deleted, so programs remain reachable even while
    // other static objects are being destroyed at exit.
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

ShaderProgram* ShaderProgram::create(const std::string& name, const std::string& vertexSource,
                                     const std::string& fragmentSource) {
    ShaderProgram* p = createOwned(name, vertexSource, fragmentSource);
    // The caller must retain the program, or add it to the registry, to keep it beyond the
    // autorelease.
    p->autorelease();
    return p;
}

ShaderProgram* ShaderProgram::createOwned(const std::string& name, const std::string& vertexSource,
                                          const std::string& fragmentSource) {
    auto* p = new ShaderProgram();
    p->m_name = name;
    p->m_vertexSource = vertexSource;
    p->m_fragmentSource = fragmentSource;
    // Vertex names come first, then the fragment names not yet listed.
    for (const auto& n : uniformNamesIn(vertexSource)) p->addUniformName(n);
    for (const auto& n : uniformNamesIn(fragmentSource)) p->addUniformName(n);
    return p;
}

// The pointer is lent without a retain: replacing or removing the entry may destroy the program,
// so retain it to hold it longer. An unknown name gives null.
ShaderProgram* ShaderProgram::getProgram(const std::string& name) {
    auto& programs = registry().programs;
    auto it = programs.find(name);
    return it == programs.end() ? nullptr : it->second;
}

void ShaderProgram::addProgram(ShaderProgram* program, const std::string& name) {
    if (!program) return;
    auto& programs = registry().programs;
    // Retained before the old entry is released, because both may be the same program. Held only
    // by the registry, it goes from 1 to 2 and back to 1; in the opposite order it would reach 0
    // and be destroyed before being stored.
    program->retain();
    auto it = programs.find(name);
    if (it != programs.end()) it->second->release();
    programs[name] = program;
}

void ShaderProgram::removeProgram(const std::string& name) {
    auto& programs = registry().programs;
    auto it = programs.find(name);
    if (it == programs.end()) return;
    // Gives up the registry's reference only, so a program retained elsewhere lives on. Built-in
    // programs can be removed too, after which lookups of that name give null until one is added
    // again.
    it->second->release();
    programs.erase(it);
}

void ShaderProgram::addAttribute(const std::string& name, int index) { m_attributes[name] = index; }

void ShaderProgram::addUniformName(const std::string& name) {
    // A uniform declared in both sources is listed once, at its first place.
    if (!hasUniform(name)) m_uniformNames.push_back(name);
}

bool ShaderProgram::hasUniform(const std::string& name) const {
    return std::find(m_uniformNames.begin(), m_uniformNames.end(), name) != m_uniformNames.end();
}

}  // namespace engine
