/*
 * Maps between the frame in pixels and the design area, which is kept centred in the frame. The
 * setters store their input and call update, which works out the two scales; visible area,
 * viewport and point conversions are then derived from those scales on request.
 */
#include "engine/scene/GLView.h"

#include <algorithm>

namespace engine {

GLView::GLView() : m_frameSize(1280.0f, 720.0f), m_designSize(1280.0f, 720.0f) { update(); }

void GLView::setFrameSize(float width, float height) {
    m_frameSize = Size(width, height);
    update();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // An empty size would make update divide by zero; the old size and policy both stay.
    if (width <= 0.0f || height <= 0.0f) return;
    m_designSize = Size(width, height);
    m_policy = policy;
    update();
}

void GLView::setKeptSize(const Size& size) {
    m_keptSize = size;
    update();
}

void GLView::update() {
    if (m_designSize.width <= 0.0f || m_designSize.height <= 0.0f) return;
    float sx = m_frameSize.width / m_designSize.width;
    float sy = m_frameSize.height / m_designSize.height;
    switch (m_policy) {
        case ResolutionPolicy::NO_BORDER:
            // Frame 1280x960 with design 1280x720: the ratios are 1 and 1.333, so the scale is
            // 1.333 and 960 of the 1280 design units show across.
            m_scaleX = m_scaleY = std::max(sx, sy);
            if (m_keptSize.width > 0.0f && m_keptSize.height > 0.0f) {
                // Same frame with a kept size of 1200x600: min(1.067, 1.6) = 1.067 replaces 1.333.
                float fit = std::min(m_frameSize.width / m_keptSize.width, m_frameSize.height / m_keptSize.height);
                if (fit > 0.0f && fit < m_scaleX) m_scaleX = m_scaleY = fit;
            }
            break;
        case ResolutionPolicy::SHOW_ALL:
            m_scaleX = m_scaleY = std::min(sx, sy);
            break;
        case ResolutionPolicy::EXACT_FIT:
            m_scaleX = sx;
            m_scaleY = sy;
            break;
    }
}

Size GLView::getVisibleSize() const {
    if (m_policy == ResolutionPolicy::NO_BORDER && m_scaleX > 0.0f && m_scaleY > 0.0f) {
        // A scale lowered for the kept size can make the frame larger than the design area; the
        // minimum caps the result at the design size.
        return Size(std::min(m_designSize.width, m_frameSize.width / m_scaleX),
                    std::min(m_designSize.height, m_frameSize.height / m_scaleY));
    }
    return m_designSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (m_policy == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        return Vec2((m_designSize.width - visible.width) / 2.0f, (m_designSize.height - visible.height) / 2.0f);
    }
    return Vec2();
}

Rect GLView::getViewPortRect() const {
    float w = m_designSize.width * m_scaleX;
    float h = m_designSize.height * m_scaleY;
    // The origin turns negative where the design area overflows the frame, and positive where bars
    // remain.
    return Rect((m_frameSize.width - w) / 2.0f, (m_frameSize.height - h) / 2.0f, w, h);
}

Vec2 GLView::frameToDesign(const Vec2& framePoint) const {
    Rect vp = getViewPortRect();
    float fy = m_frameSize.height - framePoint.y;  // y up
    return Vec2((framePoint.x - vp.origin.x) / m_scaleX, (fy - vp.origin.y) / m_scaleY);
}

Rect GLView::designToFrameRect(const Rect& r) const {
    Rect vp = getViewPortRect();
    return Rect(r.origin.x * m_scaleX + vp.origin.x, r.origin.y * m_scaleY + vp.origin.y, r.size.width * m_scaleX,
                r.size.height * m_scaleY);
}

}  // namespace engine
