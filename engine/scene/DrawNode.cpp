/*
 * Turns dots, thick segments and polygons into one flat triangle list in node space. The shapes
 * stay in the list until clear() empties it, so what was drawn once shows again in every frame.
 * Each shape ends up in addTriangle, which grows the vertex and colour arrays together, and draw
 * hands both to the renderer in one call, in the order they were added.
 */
#include "engine/scene/DrawNode.h"

#include <cmath>
#include <cstdio>

#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace {
Color4B toColor4B(const Color4F& c) {
    auto byte = [](float v) {
        if (v <= 0.0f) return static_cast<unsigned char>(0);
        if (v >= 1.0f) return static_cast<unsigned char>(255);
        return static_cast<unsigned char>(v * 255.0f + 0.5f);
    };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}
}  // namespace

bool DrawNode::init() { return true; }

// One colour per vertex: draw passes a single count for both arrays, so they must stay equally
// long.
void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color) {
    m_vertices.push_back(a);
    m_vertices.push_back(b);
    m_vertices.push_back(c);
    m_colors.insert(m_colors.end(), 3, color);
}

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    Color4B c = toColor4B(color);
    const float step = 2.0f * static_cast<float>(M_PI) / kCircleSegments;
    for (int i = 0; i < kCircleSegments; ++i) {
        float a0 = step * i, a1 = step * (i + 1);
        addTriangle(center, center + Vec2(std::cos(a0), std::sin(a0)) * radius,
                    center + Vec2(std::cos(a1), std::sin(a1)) * radius, c);
    }
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Vec2 d = to - from;
    float len = d.length();
    // Without a length there is no direction to divide by, so the segment becomes a dot.
    if (len <= 0.0f) {
        drawDot(from, radius, color);
        return;
    }
    // Normal scaled to radius: (0,0) to (10,0) with radius 2 gives n = (0,2), a quad from y -2 to
    // 2 with flat ends.
    Vec2 n(-d.y / len * radius, d.x / len * radius);
    Color4B c = toColor4B(color);
    addTriangle(from + n, from - n, to - n, c);
    addTriangle(from + n, to - n, to + n, c);
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    if (!vertices || count < 3) return;
    Color4B f = toColor4B(fill);
    if (f.a > 0) {
        // Fan around vertex 0: four points give triangles 0-1-2 and 0-2-3.
        for (int i = 1; i + 1 < count; ++i) addTriangle(vertices[0], vertices[i], vertices[i + 1], f);
    }
    if (borderWidth > 0.0f) {
        // The modulo closes the outline from the last point to the first. Half the border lies
        // outside the polygon.
        for (int i = 0; i < count; ++i) drawSegment(vertices[i], vertices[(i + 1) % count], borderWidth / 2.0f, border);
    }
}

void DrawNode::clear() {
    m_vertices.clear();
    m_colors.clear();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& world) {
    if (m_vertices.empty()) return;
    renderer.drawTriangles(m_vertices.data(), m_colors.data(), static_cast<int>(m_vertices.size()), world,
                           m_blendFunc, ShaderProgram::getProgram(ShaderProgram::kPositionColor));
}

std::string DrawNode::describeSelf() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "triangles=%zu", m_vertices.size() / 3);
    return buffer;
}

}  // namespace engine
