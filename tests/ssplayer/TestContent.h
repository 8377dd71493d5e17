// Scratch content folder for the animation and effect tests: pictures,
// animation files and particle descriptions written on the fly, with the
// file search set up to find them.
#pragma once

#include <string>
#include <vector>

#include "SsbaWriter.h"

namespace sstest {

class TestContent {
public:
    TestContent();   // fresh folder, installed as the only search path
    ~TestContent();  // restores the search paths, empties the texture cache

    const std::string& root() const { return m_root; }
    // Writes an RGBA picture (solid colour) at root + name.
    void writePng(const std::string& name, int width, int height, unsigned rgba = 0xFFFFFFFFu);
    void writeSsba(const std::string& name, const ssba_writer::Animation& animation);
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void writeText(const std::string& name, const std::string& text);
    // A gravity-mode particle description using `texture` (relative to it).
    void writeParticle(const std::string& name, const std::string& texture, float duration = 0.5f,
                       int maxParticles = 20, float life = 0.4f);

private:
    std::string m_root;
    std::vector<std::string> m_savedSearchPaths;
    std::string m_savedPackageRoot;
};

}  // namespace sstest
