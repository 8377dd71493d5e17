// The view: frame (window) size and the design resolution mapping.
#pragma once

#include "engine/base/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    // Fills the frame keeping the aspect ratio; the parts of the design area
    // that do not fit are cut off (scale = the larger of frame/design).
    NO_BORDER,
    // Whole design area visible (scale = the smaller of frame/design).
    SHOW_ALL,
    // Stretched on each axis.
    EXACT_FIT,
};

class GLView {
public:
    GLView();
    virtual ~GLView() = default;

    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    // Under NO_BORDER: a centred part of the design area that always stays in
    // the frame (the scale is lowered until it fits, leaving bars beside the
    // design area when the frame's shape differs a lot). Zero size: none.
    void setKeptSize(const Size& size);
    const Size& getKeptSize() const { return m_keptSize; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Part of the design area that shows in the frame.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Rectangle of the design area in frame pixels (may exceed the frame).
    Rect getViewPortRect() const;
    // Frame pixel (origin top-left, y down) to design space (origin bottom-left, y up).
    Vec2 frameToDesign(const Vec2& framePoint) const;
    // Design-space rectangle to frame pixels with origin bottom-left (GL scissor order).
    Rect designToFrameRect(const Rect& designRect) const;

private:
    void update();
    Size m_frameSize;
    Size m_designSize;
    Size m_keptSize;
    ResolutionPolicy m_policy = ResolutionPolicy::NO_BORDER;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
};

}  // namespace engine
