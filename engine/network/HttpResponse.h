// Answer of one HTTP exchange as the game sees it: success flag, HTTP status
// (-1 when no HTTP answer came), body and header bytes, and the request it
// answers. The HTTP client fills it on its worker thread; game code reads it
// on the main thread after delivery.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

namespace engine {
namespace network {

class HttpResponse : public Ref {
public:
    HttpResponse() = default;
    explicit HttpResponse(HttpRequest* request) { setHttpRequest(request); }
    ~HttpResponse() override {
        if (m_request) m_request->release();
    }

    // The body bytes as received (never null).
    virtual const std::vector<char>* getResponseData() const { return &m_data; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    std::vector<char>& responseDataBuffer() { return m_data; }
    std::string getResponseDataText() const { return std::string(m_data.begin(), m_data.end()); }

    const std::vector<char>* getResponseHeader() const { return &m_header; }
    void setResponseHeader(std::vector<char> header) { m_header = std::move(header); }
    std::vector<char>& responseHeaderBuffer() { return m_header; }

    long getResponseCode() const { return m_responseCode; }
    void setResponseCode(long code) { m_responseCode = code; }

    bool isSucceed() const { return m_succeed; }
    void setSucceed(bool succeed) { m_succeed = succeed; }

    const std::string& getErrorBuffer() const { return m_error; }
    void setErrorBuffer(const std::string& error) { m_error = error; }

    // True when the request may have reached the server (its bytes went out)
    // even though no HTTP answer came back.
    bool isRequestSent() const { return m_requestSent; }
    void setRequestSent(bool sent) { m_requestSent = sent; }

    // The request answered (retained by the response).
    HttpRequest* getHttpRequest() const { return m_request; }
    void setHttpRequest(HttpRequest* request) {
        if (request == m_request) return;
        if (request) request->retain();
        if (m_request) m_request->release();
        m_request = request;
    }

private:
    std::vector<char> m_data;
    std::vector<char> m_header;
    long m_responseCode = 0;
    bool m_succeed = false;
    bool m_requestSent = false;
    std::string m_error;
    HttpRequest* m_request = nullptr;
};

}  // namespace network
}  // namespace engine
