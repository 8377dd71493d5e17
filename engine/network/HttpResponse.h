// Answer of one HTTP exchange as the game sees it: status code and body.
// The HTTP client fills it; game code reads it on the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {
namespace network {

class HttpResponse : public Ref {
public:
    HttpResponse() = default;

    // The body bytes as received (never null).
    virtual const std::vector<char>* getResponseData() const { return &m_data; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }

    long getResponseCode() const { return m_responseCode; }
    void setResponseCode(long code) { m_responseCode = code; }

    bool isSucceed() const { return m_succeed; }
    void setSucceed(bool succeed) { m_succeed = succeed; }

    const std::string& getErrorBuffer() const { return m_error; }
    void setErrorBuffer(const std::string& error) { m_error = error; }

private:
    std::vector<char> m_data;
    long m_responseCode = 0;
    bool m_succeed = false;
    std::string m_error;
};

}  // namespace network
}  // namespace engine
