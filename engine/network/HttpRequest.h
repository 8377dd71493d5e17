// One HTTP exchange as the game asks for it: method, URL, header lines, body,
// tag, the (target, selector) that receives the answer, and for file
// downloads the local file, a completion (target, selector) and user data.
// Built and read on the main thread; the HTTP worker only reads it while the
// transfer runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {
namespace network {

class HttpClient;
class HttpResponse;

// Answer callback: (client, response). The transport passes a null client on.
using SEL_HttpResponse = void (Ref::*)(HttpClient*, HttpResponse*);
template <class T>
SEL_HttpResponse httpresponse_selector(void (T::*f)(HttpClient*, HttpResponse*)) {
    return static_cast<SEL_HttpResponse>(f);
}

class HttpRequest : public Ref {
public:
    enum class Type { GET = 0, POST = 1, PUT = 2, DELETE_ = 3, DOWNLOAD = 4, UNKNOWN = 5 };

    HttpRequest() = default;

    void setRequestType(Type type) { m_type = type; }
    Type getRequestType() const { return m_type; }
    // "GET", "POST", "PUT", "DELETE" (downloads are GETs).
    const char* methodName() const;

    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }

    // Body bytes; for a download the local file path.
    void setRequestData(const char* data, std::size_t size) { m_data.assign(data, data + size); }
    void setRequestData(const std::string& data) { m_data.assign(data.begin(), data.end()); }
    const std::vector<char>& getRequestData() const { return m_data; }
    std::string getRequestDataText() const { return std::string(m_data.begin(), m_data.end()); }

    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }

    // Whole header lines ("Name:value").
    void setHeaders(std::vector<std::string> headers) { m_headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

    // Receiver of the answer; held weakly (the answer is dropped once it is gone).
    void setResponseCallback(Ref* target, SEL_HttpResponse selector) {
        m_target.reset(target);
        m_selector = selector;
    }
    Ref* getTarget() const { return m_target.get(); }
    bool hasTarget() const { return m_target.wasSet() && m_selector != nullptr; }
    SEL_HttpResponse getSelector() const { return m_selector; }

    // Completion of a file download, held weakly as well.
    void setCompletionCallback(Ref* target, SEL_HttpResponse selector) {
        m_completionTarget.reset(target);
        m_completionSelector = selector;
    }
    Ref* getCompletionTarget() const { return m_completionTarget.get(); }
    bool hasCompletion() const { return m_completionTarget.wasSet() && m_completionSelector != nullptr; }
    SEL_HttpResponse getCompletionSelector() const { return m_completionSelector; }

    // Free text the caller keeps with the request (the download's checksum).
    void setUserText(const std::string& text) { m_userText = text; }
    const std::string& getUserText() const { return m_userText; }
    // A number the caller keeps with the request (the transport's serial).
    void setUserNumber(uint64_t n) { m_userNumber = n; }
    uint64_t getUserNumber() const { return m_userNumber; }

    // Milliseconds when the request was made (caller's clock).
    void setCreatedTimeMs(uint32_t ms) { m_createdMs = ms; }
    uint32_t getCreatedTimeMs() const { return m_createdMs; }

private:
    Type m_type = Type::UNKNOWN;
    std::string m_url;
    std::vector<char> m_data;
    std::string m_tag;
    std::vector<std::string> m_headers;
    WeakRef<Ref> m_target;
    SEL_HttpResponse m_selector = nullptr;
    WeakRef<Ref> m_completionTarget;
    SEL_HttpResponse m_completionSelector = nullptr;
    std::string m_userText;
    uint64_t m_userNumber = 0;
    uint32_t m_createdMs = 0;
};

inline const char* HttpRequest::methodName() const {
    switch (m_type) {
        case Type::POST: return "POST";
        case Type::PUT: return "PUT";
        case Type::DELETE_: return "DELETE";
        default: return "GET";
    }
}

}  // namespace network
}  // namespace engine
