// The pictures of one animation, in the order of the file's image-name list,
// with a process-wide table of substitute textures ("hooks").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "SSPlayer/SsbaData.h"
#include "engine/base/Ref.h"

namespace engine {
class Texture2D;
}

class SSImageList : public engine::Ref {
public:
    // Loads every image name of the animation from `folder` (autoreleased).
    static SSImageList* create(const ssba::Animation* animation, const std::string& folder);
    // The same from a list of names ended by null.
    static SSImageList* create(const char* const* names, const std::string& folder);
    static SSImageList* create();
    ~SSImageList() override;

    // Appends the texture of folder + name (or the hooked texture of name).
    // A picture that cannot be loaded leaves an empty entry, so later indices
    // stay in place.
    void addTexture(const std::string& name, const std::string& folder);
    // Null when the index is out of range or the entry is empty.
    engine::Texture2D* getTexture(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_textures.size()) return nullptr;
        return m_textures[static_cast<std::size_t>(index)];
    }
    std::size_t size() const { return m_textures.size(); }
    // Drops every texture of the list; a texture nobody else holds any more
    // is also taken out of the engine's texture cache.
    void removeAll();
    // Grows with every change of the list.
    unsigned long revision() const { return m_revision; }

    // Hook table: textures used in place of pictures of that bare name, for
    // lists loaded afterwards. A name already hooked keeps its first texture.
    static void hookTexture(const std::string& name, engine::Texture2D* texture);
    static void clearHooking();
    static std::size_t hookCount();

private:
    std::vector<engine::Texture2D*> m_textures;  // retained, null for missing pictures
    unsigned long m_revision = 0;
};
