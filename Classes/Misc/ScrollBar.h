// A nine-slice scroll bar that follows a scroll view: the bar itself is the
// moving thumb, with a track beside it; both live in the scroll view's
// container (content coordinates). Kinds 1 and 2 are vertical bars at the
// right edge, 3 and 4 horizontal bars at the bottom.
//
// The bar is hidden while the content is shorter than the view (or empty);
// content exactly as long as the view shows it. Sizes and places stay finite
// in every case. It fades out 1 s after creation and reappears on the first
// refresh (scroll), staying visible afterwards.
#pragma once

#include "engine/base/Ref.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {
class ScrollView;
}

extern const char* const VERTICAL_TEXTUREBG_PATH;
extern const char* const VERTICAL_TEXTURE_PATH;
extern const char* const HORIZONTAL_TEXTUREBG_PATH;
extern const char* const HORIZONTAL_TEXTURE_PATH;

class ScrollBar : public engine::Scale9Sprite {
public:
    static constexpr int kTrackTag = 9;
    static constexpr int kThumbTag = 10;
    static constexpr float kFadeSeconds = 0.1f;

    static ScrollBar* create(engine::ScrollView* view, int kind);
    ~ScrollBar() override;
    bool initWithScrollView(engine::ScrollView* view, int kind);

    void Refresh();
    void RefreshScale();
    void RefreshPosition();
    void FadeIn(float dt);
    void FadeOut(float dt);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isVertical() const { return m_kind == 1 || m_kind == 2; }
    int getKind() const { return m_kind; }
    float getViewLength() const { return m_viewLength; }
    float getContentLength() const { return m_contentLength; }
    float getThumbLength() const { return m_thumbLength; }
    float getRatio() const { return m_ratio; }
    engine::Scale9Sprite* getTrack() const { return m_track; }

private:
    static engine::Scale9Sprite* makeSprite(const char* path, const engine::Rect& rect, const engine::Rect& insets);

    int m_kind = 1;
    float m_fadeOutDelay = 1.0f;
    float m_viewLength = 0.0f;
    float m_contentLength = 0.0f;
    float m_previousContentLength = 0.0f;
    float m_thumbLength = 0.0f;
    float m_ratio = 1.0f;
    bool m_enabled = true;
    engine::Scale9Sprite* m_track = nullptr;  // retained
    engine::WeakRef<engine::ScrollView> m_scrollView;
};
