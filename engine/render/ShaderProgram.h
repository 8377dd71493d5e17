// Shader programs by name. Only the desktop back end compiles them; the
// headless renderer records the name and the uniforms.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"

namespace engine {

class ShaderProgram : public Ref {
public:
    static constexpr const char* kPositionTextureColor = "PositionTextureColor";
    static constexpr const char* kPositionColor = "PositionColor";
    static constexpr const char* kPositionTextureColorAlphaTest = "PositionTextureColorAlphaTest";

    // Standard attribute slots.
    static constexpr int kVertexAttribPosition = 0;
    static constexpr int kVertexAttribColor = 1;
    static constexpr int kVertexAttribTexCoords = 2;

    // A program from vertex and fragment source texts (autoreleased).
    static ShaderProgram* create(const std::string& name, const std::string& vertexSource,
                                 const std::string& fragmentSource);
    // The same, not autoreleased: the caller owns the one reference.
    static ShaderProgram* createOwned(const std::string& name, const std::string& vertexSource,
                                      const std::string& fragmentSource);

    // Registry of shared programs. The standard programs are always present.
    static ShaderProgram* getProgram(const std::string& name);
    static void addProgram(ShaderProgram* program, const std::string& name);
    static void removeProgram(const std::string& name);

    const std::string& getName() const { return m_name; }
    const std::string& getVertexSource() const { return m_vertexSource; }
    const std::string& getFragmentSource() const { return m_fragmentSource; }

    void addAttribute(const std::string& name, int index);
    const std::map<std::string, int>& getAttributes() const { return m_attributes; }
    // Uniform names the program declares (found in the sources, or added).
    void addUniformName(const std::string& name);
    bool hasUniform(const std::string& name) const;
    const std::vector<std::string>& getUniformNames() const { return m_uniformNames; }

    void setUniformInt(const std::string& name, int value) { m_uniforms.setInt(name, value); }
    void setUniformFloat(const std::string& name, float value) { m_uniforms.setFloat(name, value); }
    const Uniforms& getUniforms() const { return m_uniforms; }

    // Set by a back end that compiled the program (false after a link failure).
    bool isLinked() const { return m_linked; }
    void setLinked(bool linked) { m_linked = linked; }
    // Opaque handle a back end may keep (e.g. a GL program id).
    unsigned getBackendHandle() const { return m_backendHandle; }
    void setBackendHandle(unsigned handle) { m_backendHandle = handle; }

private:
    std::string m_name;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::map<std::string, int> m_attributes;
    std::vector<std::string> m_uniformNames;
    Uniforms m_uniforms;
    bool m_linked = true;
    unsigned m_backendHandle = 0;
};

}  // namespace engine
