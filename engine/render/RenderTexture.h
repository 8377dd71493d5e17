// A picture drawn at run time: nodes visited between begin() and end() draw
// into the texture instead of the frame, in the texture's own space (origin
// at its bottom-left, one unit a pixel). The texture can then be shown by a
// sprite or handed to anything that takes a texture.
//
// The desktop back end draws into a GL framebuffer bound to the texture; the
// headless one records the drawing (push target, the draws, pop target), so
// tests see what was drawn, in which order and with which blend functions.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Renderer;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    // Autoreleased; null for a size below 1 or above 4096.
    static RenderTexture* create(int width, int height);
    // Render textures made so far by this process (what a frame built).
    static unsigned createdCount();
    RenderTexture();
    ~RenderTexture() override;
    bool initWithSize(int width, int height);

    Texture2D* getTexture() const { return m_texture; }
    // A sprite of the texture, child of this node (shown when the node is drawn).
    Sprite* getSprite() const { return m_sprite; }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }

    // Drawing: begin(), any number of visit(node), end(). Outside a frame
    // the drawing happens at once; inside one it goes where the frame is.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    // Draws the node and its children at their positions in the texture.
    void visitNode(Node* node);
    void end();
    // Clears the whole texture (between begin and end, or on its own).
    void clear(float r, float g, float b, float a);

    // Nodes drawn into the texture so far (by visitNode).
    int drawnNodeCount() const { return m_drawnNodes; }
    bool isDrawing() const { return m_drawing; }

    std::string describeSelf() const override;

private:
    Renderer* renderer() const;

    Texture2D* m_texture = nullptr;  // retained
    Sprite* m_sprite = nullptr;      // child
    int m_width = 0;
    int m_height = 0;
    bool m_drawing = false;
    int m_drawnNodes = 0;
};

}  // namespace engine
