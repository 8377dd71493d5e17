// Text label drawn with a TrueType/OpenType font.
//
// The text is laid out by TextLayout (wrapping when the dimensions give a
// width; CJK text breaks between any two characters) and rasterised on
// demand into one premultiplied RGBA texture drawn as a single quad.
//
// Sizes: the content size is the measured text box (or the dimensions when
// given) and never includes the outline or the shadow; those are drawn
// around the box, so switching them on does not move any layout that reads
// the label's size. An empty text has size (0, 0) and draws nothing.
//
// Colours: the fill colour and the outline colour are baked into the
// texture; setColor() tints the whole label (fill and outline) like any node.
//
// Pictures are shared: labels whose pictures would be the same bytes (the
// same text, face, size, dimensions, alignment, outline, shadow and fill
// colour) draw one texture, held while any of them shows it. A label that
// changes any of these lets go of its share and gets a picture of its own
// look; the others keep theirs. A label's texture is therefore read-only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextLayout.h"

namespace engine {

class Texture2D;

class LabelTTF : public Node {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment = TextVAlignment::TOP);

    LabelTTF();
    ~LabelTTF() override;

    bool init() override;
    // Centred, top-aligned, sized to the text.
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize);
    // Fails for a font size that is not positive.
    virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                                const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    // Ignores sizes that are not positive.
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }
    // Width 0: no wrapping; height 0: as high as the text.
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }

    // Outline of `size` pixels around every glyph.
    void enableStroke(const Color3B& color, float size, bool update = true);
    void disableStroke(bool update = true);
    bool isStrokeEnabled() const { return m_strokeEnabled; }
    const Color3B& getStrokeColor() const { return m_strokeColor; }
    float getStrokeSize() const { return m_strokeSize; }
    // Black shadow moved by `offset` (y up). Opacity 0..1; values above 1 are
    // read on the 0..255 scale. Blur is accepted and not applied.
    void enableShadow(const Size& offset, float opacity, float blur, bool update = true);
    void disableShadow(bool update = true);
    bool isShadowEnabled() const { return m_shadowEnabled; }
    const Size& getShadowOffset() const { return m_shadowOffset; }
    float getShadowOpacity() const { return m_shadowOpacity; }
    void setFontFillColor(const Color3B& color, bool update = true);
    const Color3B& getFontFillColor() const { return m_fillColor; }

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // The face in use (the fallback or the fake face when the font is missing).
    const std::shared_ptr<FontFace>& getFontFace() const { return m_face; }
    // Line breaks and per-character positions of the current text.
    const TextLayoutResult& getLayout() const { return m_layout; }
    // The rasterised text, built on first use after a change; null for an
    // empty text. Its picture covers the content box plus the padding below.
    // It may be shared with other labels of the same look: do not change it.
    Texture2D* getTexture();
    // Node-space rectangle covered by the texture (content box + outline and
    // shadow margins).
    Rect getTextureRectInNode() const { return m_textureRect; }

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string describeSelf() const override;

    // Whether labels built from now on share pictures of the same bytes (on
    // by default). Off, every label rasterises its own, as a reference.
    static void setSharingPictures(bool on);
    static bool isSharingPictures();
    // Shared pictures held now (each counted once, however many labels
    // draw it).
    static std::size_t sharedPictureCount();

    struct SharedPicture;

protected:
    void relayout();
    void rebuildTexture();
    // Lets go of the picture (a shared one counts one holder less; the last
    // holder frees it) and builds a new one at the next use.
    void pictureChanged();
    void dropPicture();

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 0.0f;
    Size m_dimensions;
    TextHAlignment m_hAlignment = TextHAlignment::CENTER;
    TextVAlignment m_vAlignment = TextVAlignment::TOP;
    bool m_strokeEnabled = false;
    Color3B m_strokeColor = Color3B::black();
    float m_strokeSize = 0.0f;
    bool m_shadowEnabled = false;
    Size m_shadowOffset;
    float m_shadowOpacity = 0.0f;
    Color3B m_fillColor = Color3B::white();
    BlendFunc m_blendFunc = BlendFunc::alphaPremultiplied();

    std::shared_ptr<FontFace> m_face;
    TextLayoutResult m_layout;
    Texture2D* m_texture = nullptr;  // retained by the label, or held through m_shared
    SharedPicture* m_shared = nullptr;
    bool m_textureDirty = true;
    Rect m_textureRect;
};

}  // namespace engine
