/*
 * Turns text in a bitmap font into child sprites, one per character with ink, each showing a
 * rectangle of a page texture. The setters store a changed value and call rebuild(), which lays
 * the text out again and reuses sprites from a retained pool. The character list points into that
 * pool by code point index, so after a rebuild the same sprite may stand for another character. A
 * new font is loaded and checked before the current one is replaced.
 */
#include "engine/text/LabelBMFont.h"

#include <cmath>

#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/sprite/Sprite.h"

namespace engine {

namespace {

// Lets TextLayout measure with a BMFont configuration. It keeps a reference, not a copy, so it
// must not outlive the configuration; rebuild() makes one just for the layout call.
class BMFontMetrics : public FontMetrics {
public:
    explicit BMFontMetrics(const BMFontConfiguration& font) : m_font(font) {}
    float advance(char32_t code) const override {
        const BMFontChar* c = m_font.character(code);
        // A character missing from the font reports no width instead of failing the layout.
        return c ? static_cast<float>(c->xadvance) : 0.0f;
    }
    float kerning(char32_t left, char32_t right) const override {
        return static_cast<float>(m_font.kerning(left, right));
    }
    float lineHeight() const override { return static_cast<float>(m_font.lineHeight); }
    float ascender() const override { return static_cast<float>(m_font.base); }

private:
    const BMFontConfiguration& m_font;
};

// Loads every page picture; false when one is missing.
bool pagesAvailable(const BMFontConfiguration& font) {
    for (const std::string& page : font.pages)
        if (!TextureCache::getInstance()->addImage(page)) return false;
    return true;
}

}  // namespace

LabelBMFont* LabelBMFont::create() {
    auto* label = new LabelBMFont();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    auto* label = new LabelBMFont();
    if (label->initWithString(text, fntFile, width, alignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelBMFont::LabelBMFont() { m_anchorPoint = Vec2(0.5f, 0.5f); }

LabelBMFont::~LabelBMFont() {
    // Gives back the reference rebuild() took for each pooled sprite. The character list holds the
    // same pointers and must not release them again.
    for (Sprite* s : m_pool) s->release();
}

bool LabelBMFont::init() { return Node::init(); }

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    if (!Node::init()) return false;
    auto config = BMFontConfiguration::load(fntFile);
    if (!config || !pagesAvailable(*config)) return false;
    m_config = config;
    m_fntFile = fntFile;
    m_text = text;
    // NaN, infinite and negative widths all become 0, which means no wrapping.
    m_width = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    m_alignment = alignment;
    rebuild();
    return true;
}

void LabelBMFont::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    rebuild();
}

bool LabelBMFont::setFntFile(const std::string& fntFile) {
    auto config = BMFontConfiguration::load(fntFile);
    // Both checks come before any member is written, so a failed swap leaves the old font and its
    // sprites in place.
    if (!config || !pagesAvailable(*config)) return false;
    m_config = config;
    m_fntFile = fntFile;
    rebuild();
    return true;
}

void LabelBMFont::setWidth(float width) {
    // Normalised before the comparison, so setting -5 on a label that doesn't wrap returns without
    // a new layout.
    width = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    if (width == m_width) return;
    m_width = width;
    rebuild();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    rebuild();
}

Sprite* LabelBMFont::getCharacterSprite(std::size_t index) const {
    return index < m_charSprites.size() ? m_charSprites[index] : nullptr;
}

bool LabelBMFont::hasCharacter(std::uint32_t code) const { return m_config && m_config->character(code); }

void LabelBMFont::setColor(const Color3B& color) {
    Node::setColor(color);
    for (Sprite* s : m_pool) s->setColor(color);
}

void LabelBMFont::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    for (Sprite* s : m_pool) s->setOpacity(opacity);
}

// Hands out pool sprites from the front: the nth drawn glyph takes the nth sprite, and the pool
// grows when it runs out. Without a font the loop is skipped, leaving no characters, an empty
// layout and every pooled sprite hidden.
void LabelBMFont::rebuild() {
    m_charSprites.clear();
    m_layout = TextLayoutResult();
    std::size_t used = 0;
    if (m_config) {
        const BMFontConfiguration& font = *m_config;
        std::u32string text = utf8ToUtf32(m_text);
        // One empty slot per code point; glyphs skipped below keep their null.
        m_charSprites.assign(text.size(), nullptr);
        TextLayoutOptions options;
        options.dimensions = Size(m_width, 0.0f);
        options.hAlignment = m_alignment;
        options.breakAnywhere = true;
        m_layout = TextLayout::layout(text, BMFontMetrics(font), options);
        for (const GlyphPlacement& g : m_layout.glyphs) {
            const BMFontChar* c = font.character(g.code);
            // Skipped before a sprite is taken, so blanks use up nothing from the pool.
            if (!c || c->width <= 0 || c->height <= 0) continue;
            Texture2D* page = TextureCache::getInstance()->addImage(font.pages[c->page]);
            if (!page) continue;
            Sprite* sprite;
            if (used < m_pool.size()) {
                sprite = m_pool[used];
                sprite->setTexture(page);
                if (sprite->getParent() != this) {  // taken away by a caller
                    sprite->removeFromParent();
                    addChild(sprite);
                }
            } else {
                sprite = Sprite::createWithTexture(page);
                if (!sprite) continue;
                // The pool's own reference keeps the sprite alive even if a caller removes it from
                // the label.
                sprite->retain();
                m_pool.push_back(sprite);
                addChild(sprite);
            }
            ++used;
            Rect rect(static_cast<float>(c->x), static_cast<float>(c->y), static_cast<float>(c->width),
                      static_cast<float>(c->height));
            sprite->setTextureRect(rect);
            sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
            // Node y grows upwards while yoffset counts down from the line's top, and the anchor
            // is the sprite's centre. With a line top of 40, yoffset 6 and height 20, the centre
            // lies at 40 - 6 - 10 = 24.
            float lineTop = m_layout.lines[static_cast<std::size_t>(g.line)].top;
            sprite->setPosition(g.x + static_cast<float>(c->xoffset) + rect.size.width * 0.5f,
                                lineTop - static_cast<float>(c->yoffset) - rect.size.height * 0.5f);
            sprite->setVisible(true);
            // Reused sprites may carry a colour given to a single character, so a new layout also
            // resets those.
            sprite->setColor(m_color);
            sprite->setOpacity(m_opacity);
            sprite->setTag(static_cast<int>(g.index));
            m_charSprites[g.index] = sprite;
        }
    }
    // Sprites left over from a longer text stay as hidden children for later reuse, with no stale
    // character index in their tag.
    for (std::size_t i = used; i < m_pool.size(); ++i) {
        m_pool[i]->setVisible(false);
        m_pool[i]->setTag(kInvalidTag);
    }
    Node::setContentSize(m_layout.size);
}

std::string LabelBMFont::describeSelf() const { return "text=\"" + m_text + "\" fnt=" + m_fntFile; }

}  // namespace engine
