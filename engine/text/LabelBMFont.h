// Text label drawn with a bitmap font (BMFont .fnt file and its page
// pictures). Every character with ink is one child sprite, addressable by
// its character (code point) index in the UTF-8 text, so single characters
// can be coloured or moved.
//
// With a width set, lines break between any two characters (no blanks
// needed); '\n' always breaks. The content size is the laid-out text box.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/text/BMFont.h"
#include "engine/text/TextLayout.h"

namespace engine {

class Sprite;

class LabelBMFont : public Node {
public:
    // A label without font and text.
    static LabelBMFont* create();
    // Null when the font file is missing, malformed or its page picture
    // cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width = 0.0f,
                               TextHAlignment alignment = TextHAlignment::LEFT);

    LabelBMFont();
    ~LabelBMFont() override;
    bool init() override;
    bool initWithString(const std::string& text, const std::string& fntFile, float width = 0.0f,
                        TextHAlignment alignment = TextHAlignment::LEFT);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // Swaps the font; false (nothing changes) when it cannot be used.
    bool setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }
    // 0: no wrapping.
    void setWidth(float width);
    float getWidth() const { return m_width; }
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getAlignment() const { return m_alignment; }

    // Sprite of the character at `index` (code points, '\n' counted); null
    // for line breaks, blanks without ink, characters missing from the font
    // and indexes past the end.
    Sprite* getCharacterSprite(std::size_t index) const;
    std::size_t getCharacterCount() const { return m_charSprites.size(); }
    // True when the font has a glyph for this character code.
    bool hasCharacter(std::uint32_t code) const;
    const std::shared_ptr<const BMFontConfiguration>& getConfiguration() const { return m_config; }
    const TextLayoutResult& getLayout() const { return m_layout; }

    // Colour and opacity apply to every character sprite (resetting colours
    // given to single characters).
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;

    std::string describeSelf() const override;
    static void purgeCachedData() { BMFontConfiguration::purgeCache(); }

private:
    void rebuild();

    std::string m_text;
    std::string m_fntFile;
    float m_width = 0.0f;
    TextHAlignment m_alignment = TextHAlignment::LEFT;
    std::shared_ptr<const BMFontConfiguration> m_config;
    TextLayoutResult m_layout;
    std::vector<Sprite*> m_pool;         // retained; reused between layouts
    std::vector<Sprite*> m_charSprites;  // by character index (not owned)
};

}  // namespace engine
