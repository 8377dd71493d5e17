/*
 * Selects the current web view and implements a browser-backed one and a recording one. The
 * browser version hands out numbers as handles and passes accepted addresses to the current host.
 * The recording version appends each operation to a list and tracks which views are still live.
 */
#include "engine/host/WebView.h"

#include <algorithm>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/host/Host.h"

namespace engine {
namespace host {

namespace {

// Returning a reference to the pointer lets current() read and setCurrent() write the same
// variable.
WebView*& installed() {
    static WebView* webView = nullptr;
    return webView;
}

// The prefix must be given in lower case, since only the text is converted before comparing.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

WebView* WebView::current() {
    static BrowserWebView fallback;
    return installed() ? installed() : &fallback;
}

void WebView::setCurrent(WebView* webView) { installed() = webView; }

bool WebView::isWebAddress(const std::string& url) {
    return (startsWithNoCase(url, "http://") && url.size() > 7) || (startsWithNoCase(url, "https://") && url.size() > 8);
}

// ---- browser ----

WebView::ViewId BrowserWebView::createView() { return m_next++; }

void BrowserWebView::loadUrl(ViewId view, const std::string& url) {
    if (!isWebAddress(url)) {
        logTag("WebView", "refused to open an address that is not http or https");
        return;
    }
    Host::current()->openUrl(url);
}

// ---- recording ----

WebView::ViewId RecordingWebView::createView() {
    ViewId view = m_next++;
    m_live.push_back(view);
    m_calls.push_back({"create", view, {}, {}});
    return view;
}

void RecordingWebView::setVisible(ViewId view, bool visible) {
    m_calls.push_back({"visible", view, {visible ? 1 : 0}, {}});
}

void RecordingWebView::setRect(ViewId view, int x, int y, int width, int height) {
    m_calls.push_back({"rect", view, {x, y, width, height}, {}});
}

void RecordingWebView::loadUrl(ViewId view, const std::string& url) { m_calls.push_back({"load", view, {}, url}); }

// An unknown handle is still recorded but leaves the live list unchanged.
void RecordingWebView::destroyView(ViewId view) {
    m_calls.push_back({"destroy", view, {}, {}});
    m_live.erase(std::remove(m_live.begin(), m_live.end(), view), m_live.end());
}

std::vector<RecordingWebView::Call> RecordingWebView::callsNamed(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.name == name) out.push_back(c);
    return out;
}

}  // namespace host
}  // namespace engine
