/*
 * Draws a scroll view's position as a thumb over a track, both children of that view. Refresh is
 * the entry point after a scroll or a content change: it takes the content length, decides
 * visibility, then runs RefreshScale for the sizes and RefreshPosition for the places. The two
 * share m_ratio, which RefreshPosition lowers when the view is pulled past an end and the
 * following RefreshScale uses to shorten the thumb. Fading works by scaling the bar's thickness to
 * zero and back.
 */
#include "Misc/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "Misc/misc.h"
#include "engine/base/Log.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/ScrollView.h"

const char* const VERTICAL_TEXTUREBG_PATH = "common/bic/etc/bar2.png";
const char* const VERTICAL_TEXTURE_PATH = "common/bic/etc/barV.png";
const char* const HORIZONTAL_TEXTUREBG_PATH = "common/bic/etc/bar.png";
const char* const HORIZONTAL_TEXTURE_PATH = "common/bic/etc/barH.png";

namespace {

struct Picture {
    const char* path;
    engine::Rect rect;
    engine::Rect insets;
};

// The insets mark the stretchable middle, leaving equal fixed borders: the track's width is 12 +
// 13 + 12 = 37 and its height 12 + 63 + 12 = 87. A changed picture needs both rectangles changed.
const Picture kVerticalTrack{VERTICAL_TEXTUREBG_PATH, engine::Rect(0, 0, 37, 87), engine::Rect(12, 12, 13, 63)};
const Picture kVerticalThumb{VERTICAL_TEXTURE_PATH, engine::Rect(0, 0, 27, 69), engine::Rect(6, 14, 15, 41)};
const Picture kHorizontalTrack{HORIZONTAL_TEXTUREBG_PATH, engine::Rect(0, 0, 87, 37), engine::Rect(12, 12, 63, 13)};
const Picture kHorizontalThumb{HORIZONTAL_TEXTURE_PATH, engine::Rect(0, 0, 69, 27), engine::Rect(14, 6, 41, 15)};

// Replaces NaN and infinity, which would otherwise spread into sizes and positions.
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

engine::Scale9Sprite* ScrollBar::makeSprite(const char* path, const engine::Rect& rect, const engine::Rect& insets) {
    engine::Scale9Sprite* sprite = engine::Scale9Sprite::create(path, rect, insets);
    if (sprite) return sprite;
    engine::logTag("ScrollBar", "picture %s not found", path);
    // An empty sprite stands in for a missing picture, so the layout code still has a track to
    // work on.
    return engine::Scale9Sprite::create();
}

ScrollBar* ScrollBar::create(engine::ScrollView* view, int kind) {
    ScrollBar* bar = new ScrollBar();
    if (bar->initWithScrollView(view, kind)) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

ScrollBar::~ScrollBar() {
    // Balances the retain in initWithScrollView, which keeps the pointer usable even if the view
    // drops its children first.
    if (m_track) m_track->release();
}

bool ScrollBar::initWithScrollView(engine::ScrollView* view, int kind) {
    if (!view) return false;
    m_kind = kind;
    const bool vertical = isVertical();
    const Picture& thumb = vertical ? kVerticalThumb : kHorizontalThumb;
    const Picture& track = vertical ? kVerticalTrack : kHorizontalTrack;
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(thumb.path);
    // Without the thumb picture the bar is still set up, as an empty sprite, and the missing file
    // is logged.
    bool ok = texture ? initWithTexture(texture, thumb.rect, thumb.insets) : init();
    if (!ok) return false;
    if (!texture) engine::logTag("ScrollBar", "picture %s not found", thumb.path);
    m_track = makeSprite(track.path, track.rect, track.insets);
    if (!m_track) return false;
    m_track->retain();
    // Held weakly: the view owns the bar as a child, so a retain here would make a cycle.
    m_scrollView.reset(view);
    const engine::Size& viewSize = view->getViewSize();
    m_viewLength = vertical ? viewSize.height : viewSize.width;
    m_contentLength = vertical ? view->getContentSize().height : view->getContentSize().width;

    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_track->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Must come before scheduleOnce below, because Refresh unschedules every selector and would
    // cancel the fade-out.
    Refresh();
    // Track and thumb share z 0; the track goes in first so that the thumb is drawn over it.
    view->addChild(m_track, 0, kTrackTag);
    view->addChild(this, 0, kThumbTag);
    scheduleOnce(engine::schedule_selector(&ScrollBar::FadeOut), m_fadeOutDelay);
    return true;
}

void ScrollBar::Refresh() {
    engine::ScrollView* view = m_scrollView.get();
    if (!view) return;
    // A finished fade-out leaves one axis at exactly zero, which is the sign that the bar has to
    // be brought back.
    if (getScaleX() == 0.0f || getScaleY() == 0.0f) FadeIn(0.0f);
    unscheduleAllSelectors();
    const engine::Size& content = view->getContentSize();
    m_contentLength = isVertical() ? content.height : content.width;
    // With a view of 400, content of 399 hides the bar, while content of 400 shows it with a thumb
    // of full length.
    const bool shown = m_contentLength > 0.0f && m_contentLength >= m_viewLength;
    setVisible(shown);
    if (m_track) m_track->setVisible(shown);
    // Sizes come first, since RefreshPosition reads the content sizes of thumb and track.
    RefreshScale();
    RefreshPosition();
}

void ScrollBar::RefreshScale() {
    engine::ScrollView* view = m_scrollView.get();
    if (!view || !m_track) return;
    m_previousContentLength = m_contentLength;
    // The thumb takes the share of the view that the view takes of the content: view 400 and
    // content 1000 give 400 * 400 / 1000 = 160. Empty content gives 0 instead of a division by
    // zero.
    m_thumbLength = m_contentLength > 0.0f ? m_viewLength * m_viewLength / m_contentLength : 0.0f;
    m_thumbLength = finiteOr(m_thumbLength, 0.0f);
    // The ratio is the one left by the last RefreshPosition; the floor keeps the thumb at half its
    // length or more however far the view is pulled.
    const float ratio = std::max(m_ratio, 0.5f);
    const float w = misc::getScreenRate(40.5f);
    const engine::Size& content = view->getContentSize();
    if (isVertical()) {
        // The track spans the whole content, not just the view, so it needs no moving during a
        // normal scroll.
        m_track->setPreferredSize(engine::Size(w / 1.5f, content.height));
        setPreferredSize(engine::Size(w * 0.5f, m_thumbLength * ratio));
    } else {
        m_track->setPreferredSize(engine::Size(content.width, w / 1.5f));
        setPreferredSize(engine::Size(m_thumbLength * ratio, w * 0.5f));
    }
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_track->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
}

void ScrollBar::RefreshPosition() {
    engine::ScrollView* view = m_scrollView.get();
    if (!view || !m_track) return;
    // Positions are in content coordinates, where the visible part starts at minus the offset.
    // Adding -o therefore keeps the thumb still on screen while the content moves.
    const engine::Size& a = view->getContentSize();
    const engine::Size& v = view->getViewSize();
    const engine::Vec2 o = view->getContentOffset();
    const engine::Size& b = getContentSize();
    const engine::Size& tr = m_track->getContentSize();
    m_ratio = 1.0f;
    if (isVertical()) {
        const float room = a.height - v.height;
        // Runs from 0 at the bottom to 1 at the top: content 1000 and view 400 leave room 600, so
        // an offset of -300 gives 0.5. Without room it stays 0, avoiding a division by zero.
        const float t = room > 0.0f ? -o.y / room : 0.0f;
        const float x = v.width - b.width;
        // Pulled past the bottom: thumb and track stick to the view's lower edge.
        if (t < 0.0f) {
            m_ratio = 1.0f + t / 100.0f;
            m_track->setPosition(engine::Vec2(x, tr.height / 2 - o.y));
            setPosition(engine::Vec2(x, -o.y + b.height / 2));
        } else if (t > 1.0f) {
            m_ratio = 1.0f - t / 100.0f;
            m_track->setPosition(engine::Vec2(x, v.height - o.y - tr.height / 2));
            setPosition(engine::Vec2(x, v.height - o.y - b.height / 2));
        } else {
            m_track->setPosition(engine::Vec2(x, tr.height / 2));
            // With the thumb at 160 and the offset at -300, this gives 300 + 0.5 * 240 + 80 = 500,
            // the middle of the visible stretch from 300 to 700.
            setPosition(engine::Vec2(x, -o.y + t * (v.height - b.height) + b.height / 2));
        }
    } else {
        const float room = a.width - v.width;
        const float t = room > 0.0f ? -o.x / room : 0.0f;
        if (t < 0.0f) {
            // The horizontal thumb shrinks by the full overshoot: t = -0.1 gives 0.9, and t = 1.1
            // gives 0.9 at the other end.
            m_ratio = 1.0f + t;
            m_track->setPosition(engine::Vec2(tr.width / 2 - o.x, b.height));
            setPosition(engine::Vec2(-o.x + b.width / 2, b.height));
        } else if (t > 1.0f) {
            m_ratio = 1.0f - (t - 1.0f);
            m_track->setPosition(engine::Vec2(v.width - o.x - tr.width / 2, b.height));
            setPosition(engine::Vec2(v.width - o.x - b.width / 2, b.height));
        } else {
            m_track->setPosition(engine::Vec2(tr.width / 2, b.height));
            setPosition(engine::Vec2(-o.x + t * (v.width - b.width) + b.width / 2, b.height));
        }
    }
    m_ratio = finiteOr(m_ratio, 1.0f);
}

void ScrollBar::FadeOut(float dt) {
    if (!m_enabled) return;
    // Collapses the thickness and keeps the length: a vertical bar narrows to nothing, a
    // horizontal one flattens.
    const float sx = isVertical() ? 0.0f : 1.0f;
    const float sy = isVertical() ? 1.0f : 0.0f;
    runAction(engine::ScaleTo::create(kFadeSeconds, sx, sy));
    if (m_track) m_track->runAction(engine::ScaleTo::create(kFadeSeconds, sx, sy));
}

void ScrollBar::FadeIn(float dt) {
    if (!m_enabled) return;
    // Stops a fade-out still running, which would otherwise fight the new scaling.
    stopAllActions();
    runAction(engine::ScaleTo::create(kFadeSeconds, 1.0f, 1.0f));
    if (m_track) {
        m_track->stopAllActions();
        m_track->runAction(engine::ScaleTo::create(kFadeSeconds, 1.0f, 1.0f));
    }
}
