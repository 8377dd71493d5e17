// The modal window that shows a web page (the notices page) inside a framed
// picture: a native web view (engine::host::WebView) is laid over the game at
// a rectangle computed for the device class, with an "x" and a close button
// on the frame.
//
// The window swallows every touch below its buttons, and the back key closes
// it through the back-key stack (its own entry, taken off again when it
// closes). Leaving the scene in any way destroys the native view.
#pragma once

#include <string>

#include "engine/host/WebView.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

class BackKeyLayer;

class WebViewLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -138;
    static constexpr int kButtonTouchPriority = -139;
    static constexpr const char* kFramePicture = "bic/dialog/window/news_window.png";
    static constexpr const char* kXButtonPicture = "bic/misc/button/x_btn.png";
    static constexpr const char* kCloseButtonPicture = "bic/misc/button/close_btn.png";

    // `second` is not used. Null when the window cannot be built.
    static WebViewLayer* create(const std::string& url, const std::string& second, const engine::Vec2& position,
                                const engine::Size& size, bool offset);
    ~WebViewLayer() override;
    bool initWithUrl(const std::string& url, const engine::Vec2& position, const engine::Size& size, bool offset);

    void close();
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // The native view's rectangle in the drawing surface's pixels for a
    // position and size in design space. `framePicture` is the frame
    // picture's size (used by the tablet row).
    static engine::Rect webViewRect(const engine::Vec2& position, const engine::Size& size, int deviceType,
                                    const engine::Size& frameSize, float viewScaleX, float viewScaleY,
                                    const engine::Size& framePicture);

    engine::host::WebView::ViewId getWebView() const { return m_webView; }
    engine::Node* getFrame() const { return m_frame; }
    bool isClosed() const { return m_closed; }

private:
    void onPushedClose(engine::Ref* sender, engine::ControlEvent event);
    void closeFromBackKey();
    void destroyWebView();

    engine::host::WebView::ViewId m_webView = 0;
    engine::Node* m_frame = nullptr;  // child
    unsigned long m_backKeyToken = 0;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
    bool m_closed = false;
};
