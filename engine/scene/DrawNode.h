// Node that draws dots, segments and polygons it has been given.
#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
public:
    ENGINE_CREATE_FUNC(DrawNode)
    bool init() override;

    // Filled circle, as a triangle fan.
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    // Thick segment; radius is half the line width.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // Filled convex polygon with a border of the given width (0 = none).
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fill, float borderWidth,
                     const Color4F& border);
    void clear();

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // Triangle list built so far (node space).
    const std::vector<Vec2>& getVertices() const { return m_vertices; }
    const std::vector<Color4B>& getColors() const { return m_colors; }

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string describeSelf() const override;

    // Segments used for a full circle.
    static constexpr int kCircleSegments = 32;

private:
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color);
    std::vector<Vec2> m_vertices;
    std::vector<Color4B> m_colors;
    BlendFunc m_blendFunc = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
