// Native web views laid over the game's drawing surface: create a view, show
// it, place it (rectangle in the surface's pixels), load an address, destroy
// it. One implementation is current at a time.
//
// The default opens the page in the user's browser through the host
// (Host::openUrl) and refuses every address that is not http or https; its
// views are only handles. Tests install a RecordingWebView.
#pragma once

#include <string>
#include <vector>

namespace engine {
namespace host {

class WebView {
public:
    // Handle of a view; 0 is no view.
    using ViewId = int;

    virtual ~WebView() = default;
    // A new hidden view, or 0 when none can be made.
    virtual ViewId createView() = 0;
    virtual void setVisible(ViewId view, bool visible) = 0;
    virtual void setRect(ViewId view, int x, int y, int width, int height) = 0;
    virtual void loadUrl(ViewId view, const std::string& url) = 0;
    // Removes the view from the screen at once; unknown handles are ignored.
    virtual void destroyView(ViewId view) = 0;

    // The implementation in use; never null.
    static WebView* current();
    // Not owned; null restores the default.
    static void setCurrent(WebView* webView);

    // True for "http://..." and "https://..." (scheme in any case).
    static bool isWebAddress(const std::string& url);
};

// Opens http and https pages in the browser through the current host.
class BrowserWebView : public WebView {
public:
    ViewId createView() override;
    void setVisible(ViewId view, bool visible) override {}
    void setRect(ViewId view, int x, int y, int width, int height) override {}
    // Refused (logged) unless the address is http or https.
    void loadUrl(ViewId view, const std::string& url) override;
    void destroyView(ViewId view) override {}

private:
    ViewId m_next = 1;
};

// Records every call (tests).
class RecordingWebView : public WebView {
public:
    struct Call {
        std::string name;  // "create", "visible", "rect", "load", "destroy"
        ViewId view = 0;
        std::vector<int> numbers;  // visible: {0|1}; rect: {x, y, width, height}
        std::string url;           // load
    };

    ViewId createView() override;
    void setVisible(ViewId view, bool visible) override;
    void setRect(ViewId view, int x, int y, int width, int height) override;
    void loadUrl(ViewId view, const std::string& url) override;
    void destroyView(ViewId view) override;

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsNamed(const std::string& name) const;
    // Views created and not yet destroyed.
    const std::vector<ViewId>& liveViews() const { return m_live; }
    void clear() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
    std::vector<ViewId> m_live;
    ViewId m_next = 1;
};

}  // namespace host
}  // namespace engine
