// Scripted HTTP back end for tests: answers are chosen by method and URL
// (exact, or a prefix when the scripted URL ends with '*'), in the order the
// rules were added; each rule may be limited to a number of uses. An answer
// is a status, a body and header lines, or no answer at all (status -1),
// either before or after the request reached the "server". Every request is
// recorded (method, URL, header lines, body). Requests that match no rule get
// status 404 with an empty body. Downloads write the body into the file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/network/HttpBackend.h"

namespace engine {
namespace network {

class FakeHttpBackend : public HttpBackend {
public:
    struct Recorded {
        std::string method;  // "GET", "POST", "PUT", "DELETE"
        std::string url;
        std::vector<std::string> headers;
        std::string body;  // for downloads the local path
        bool download = false;
        std::string header(const std::string& name) const;  // value after "Name:", "" when absent
    };

    // Answers (method "" matches any method). `times` < 0: for ever.
    void answer(const std::string& method, const std::string& url, long status, const std::string& body,
                int times = -1, std::vector<std::string> headers = {});
    // No HTTP answer; `afterSend` tells whether the request went out first (a time-out).
    void noAnswer(const std::string& method, const std::string& url, bool afterSend = false, int times = -1);
    void clearRules();

    std::vector<Recorded> requests() const;
    std::size_t requestCount() const;
    void clearRequests();

    void perform(const HttpRequest& request, HttpResponse& response, const TransferOptions& options,
                 TransferProgress* progress) override;

    // Options of the last transfer (for assertions on time-outs).
    TransferOptions lastOptions() const;

private:
    struct Rule {
        std::string method;
        std::string url;
        long status = 200;
        std::string body;
        std::vector<std::string> headers;
        bool noAnswer = false;
        bool afterSend = false;
        int times = -1;
    };
    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::vector<Recorded> m_requests;
    TransferOptions m_lastOptions;
};

}  // namespace network
}  // namespace engine
