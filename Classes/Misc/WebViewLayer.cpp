/*
 * Builds a modal window around a native web view and tears both down together. initWithUrl places
 * the frame, creates the native view over it, loads the page and adds two buttons; onEnter then
 * registers with the back-key stack. The buttons and the back key all end in close, which removes
 * the layer, while onExit covers a scene that goes away without close. The view id and the
 * back-key token use 0 for "none", which lets the teardown steps run more than once.
 */
#include "Misc/WebViewLayer.h"

#include "Misc/BackKeyLayer.h"
#include "Misc/UiKitSupport.h"
#include "Misc/misc.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/ui/ControlButton.h"

WebViewLayer* WebViewLayer::create(const std::string& url, const std::string& second, const engine::Vec2& position,
                                   const engine::Size& size, bool offset) {
    WebViewLayer* layer = new WebViewLayer();
    if (layer->initWithUrl(url, position, size, offset)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

WebViewLayer::~WebViewLayer() { destroyWebView(); }

// Types 0, 2 and 3 take the position as the rectangle's centre: half the size comes off to get the
// corner, which is then scaled. With type 0, a frame 1136 wide, position (480, 320) and size 600
// by 400, x is 0.5 * 180 = 90, y is 0.49 * 120 = 58.8, cut to 58, and the size stays 600 by 400.
engine::Rect WebViewLayer::webViewRect(const engine::Vec2& p, const engine::Size& s, int deviceType,
                                       const engine::Size& frameSize, float viewScaleX, float viewScaleY,
                                       const engine::Size& framePicture) {
    float x = 0, y = 0, w = 0, h = 0;
    if (deviceType == 3) {
        float sx = 1.0f, sy = 1.0f;
        // Frames up to 1136 wide keep a factor of 1; a 2272 by 1280 frame gets 2 on both axes.
        if (frameSize.width > 1136.0f) {
            sx = frameSize.width / 1136.0f;
            sy = frameSize.height / 640.0f;
        }
        x = 0.8f * sx * (p.x - s.width / 2);
        y = sy * (p.y - s.height / 2);
        w = 0.92f * sx * s.width;
        h = 0.85f * sy * s.height;
    } else if (deviceType == 0) {
        float f = frameSize.width < 1136.0f ? 0.3f : 0.5f;
        x = f * (p.x - s.width / 2);
        y = 0.49f * (p.y - s.height / 2);
        w = s.width;
        h = s.height;
    } else if (deviceType == 2 && frameSize.width < 2048.0f) {
        x = 0.56f * (p.x - s.width / 2);
        y = 0.49f * (p.y - s.height / 2);
        w = 0.46f * s.width;
        h = 0.46f * s.height;
    } else if (deviceType == 2) {
        x = 0.46f * (p.x - 1.1f * s.width / 2);
        y = 0.49f * (p.y - s.height / 2);
        w = 1.1f * s.width;
        h = s.height;
    } else {
        // This row ignores the position and size passed in and centres on the screen. At scale 1
        // an 800 by 500 frame picture gives a view of 720 by 300.
        w = viewScaleX * framePicture.width * 0.9f;
        h = viewScaleY * framePicture.height * 0.6f;
        x = misc::getScreenWD(0.5f) - w / 2;
        y = misc::getScreenHT(0.5f) - h / 2;
    }
    // The casts drop fractions towards zero, so the view lands on whole pixels.
    return engine::Rect(static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y)),
                        static_cast<float>(static_cast<int>(w)), static_cast<float>(static_cast<int>(h)));
}

bool WebViewLayer::initWithUrl(const std::string& url, const engine::Vec2& position, const engine::Size& size,
                               bool offset) {
    if (!engine::Layer::init()) return false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f)));
    setContentSize(engine::Size(misc::getScreenWD(), misc::getScreenHT()));

    m_frame = uikit::pictureOrPlaceholder(kFramePicture, engine::Size(size.width, size.height));
    m_frame->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_frame->setPosition(offset ? misc::getScreenXyIgnoredBorder(215, 178)
                                : engine::Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    addChild(m_frame);

    engine::host::WebView* web = engine::host::WebView::current();
    m_webView = web->createView();
    // Without a native view the window still opens, with just its frame and buttons.
    if (m_webView) {
        web->setVisible(m_webView, true);
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        engine::Size frameSize = view ? view->getFrameSize() : engine::Size();
        float scaleX = view ? view->getScaleX() : 1.0f;
        float scaleY = view ? view->getScaleY() : 1.0f;
        engine::Rect rect =
            webViewRect(position, size, misc::getDeviceType(), frameSize, scaleX, scaleY, m_frame->getContentSize());
        web->setRect(m_webView, static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
                     static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
        web->loadUrl(m_webView, url);
    }

    // Button places are fractions of the frame's size, so they follow the picture, or the
    // placeholder when the picture is missing.
    const engine::Size& frame = m_frame->getContentSize();
    const struct {
        const char* picture;
        float x, y;
    } buttons[2] = {{kXButtonPicture, 0.967f, 0.9523f}, {kCloseButtonPicture, 0.5f, 0.15f}};
    for (const auto& b : buttons) {
        engine::ControlButton* button = misc::createControlButton(b.picture);
        if (!button) continue;
        button->setPosition(engine::Vec2(frame.width * b.x, frame.height * b.y));
        // One lower than the layer's own priority, so the buttons get a touch before the layer
        // swallows it.
        button->setTouchPriority(kButtonTouchPriority);
        button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&WebViewLayer::onPushedClose),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        m_frame->addChild(button);
    }

    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void WebViewLayer::onPushedClose(engine::Ref* sender, engine::ControlEvent event) { close(); }

void WebViewLayer::closeFromBackKey() { close(); }

void WebViewLayer::onEnter() {
    engine::Layer::onEnter();
    // The token check stops a second entry when the layer enters again, and a closed window no
    // longer registers.
    if (!m_backKeyToken && !m_closed) {
        if (BackKeyLayer* stack = BackKeyLayer::instanceFor(this, true)) {
            m_backKeyStack.reset(stack);
            m_backKeyToken = stack->pushDelegateFor(this, this, engine::callfunc_selector(&WebViewLayer::closeFromBackKey),
                                                    __FILE__, __LINE__);
        }
    }
}

void WebViewLayer::onExit() {
    // The weak reference is null if the stack went first, and then there is nothing to take off.
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegate(m_backKeyToken);
    m_backKeyToken = 0;
    m_backKeyStack.reset();
    // The native view must not stay over later scenes.
    destroyWebView();
    engine::Layer::onExit();
}

void WebViewLayer::destroyWebView() {
    if (!m_webView) return;
    engine::host::WebView::current()->destroyView(m_webView);
    m_webView = 0;
}

// Runs once; later calls return at the flag. The retain keeps the layer alive while it is taken
// from its parent, which may hold the last other reference, so no member may be touched after the
// release.
void WebViewLayer::close() {
    if (m_closed) return;
    m_closed = true;
    retain();
    misc::playSe(9001);
    destroyWebView();
    engine::Director* director = engine::Director::getInstance();
    if (director->isPaused()) director->resume();
    setTouchEnabled(false);
    // Cleared first because the frame is one of the children about to be removed.
    m_frame = nullptr;
    removeAllChildrenWithCleanup(true);
    removeFromParentAndCleanup(true);
    release();
}
