/*
 * Plays back scripted answers in place of a server and keeps a log of what was asked. Rules, log
 * and last options share one mutex, so a test thread can script and inspect while the worker
 * thread runs perform. A transfer is logged and its rule picked, counted down and copied under the
 * lock; the response and any file are then produced from the copy without it.
 */
#include "engine/network/FakeHttpBackend.h"

#include <algorithm>
#include <cstdio>

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace network {

// Returns the first match. The compare is case-sensitive and the value keeps its leading blank:
// "X-Id: 7" gives " 7". The colon check stops "Host" from matching "Hostname: a", and the length
// check keeps that index inside the line.
std::string FakeHttpBackend::Recorded::header(const std::string& name) const {
    for (const auto& line : headers) {
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return line.substr(name.size() + 1);
    }
    return std::string();
}

void FakeHttpBackend::answer(const std::string& method, const std::string& url, long status,
                             const std::string& body, int times, std::vector<std::string> headers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Rule r;
    r.method = method;
    r.url = url;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    r.times = times;
    m_rules.push_back(std::move(r));
}

// The rule's status and body stay at their defaults and are not used, because perform returns
// before reading them.
void FakeHttpBackend::noAnswer(const std::string& method, const std::string& url, bool afterSend, int times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Rule r;
    r.method = method;
    r.url = url;
    r.noAnswer = true;
    r.afterSend = afterSend;
    r.times = times;
    m_rules.push_back(std::move(r));
}

void FakeHttpBackend::clearRules() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.clear();
}

// Returns a copy, so the caller can walk it while further requests are recorded.
std::vector<FakeHttpBackend::Recorded> FakeHttpBackend::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t FakeHttpBackend::requestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void FakeHttpBackend::clearRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

TransferOptions FakeHttpBackend::lastOptions() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastOptions;
}

void FakeHttpBackend::perform(const HttpRequest& request, HttpResponse& response, const TransferOptions& options,
                              TransferProgress* progress) {
    // A copy, since a reference into m_rules would dangle if another thread added or cleared rules
    // after the lock is released.
    Rule rule;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastOptions = options;
        Recorded rec;
        rec.method = request.methodName();
        rec.url = request.getUrl();
        rec.headers = request.getHeaders();
        rec.body = request.getRequestDataText();
        rec.download = options.download;
        m_requests.push_back(rec);
        for (auto& r : m_rules) {
            // Used-up rules stay in the list and are passed over, which lets a later rule for the
            // same URL take its turn: first 500 once, then 200 for ever.
            if (r.times == 0) continue;
            if (!r.method.empty() && r.method != rec.method) continue;
            bool match = (!r.url.empty() && r.url.back() == '*')
                             ? rec.url.compare(0, r.url.size() - 1, r.url, 0, r.url.size() - 1) == 0
                             : rec.url == r.url;
            if (!match) continue;
            // Negative counts are left alone and never run out; 2 goes to 1, then to 0, where the
            // rule stops matching.
            if (r.times > 0) --r.times;
            rule = r;
            found = true;
            break;
        }
    }
    if (!found) {
        // A fresh Rule carries status 200, so the miss has to be written in.
        rule.status = 404;
    }
    if (rule.noAnswer) {
        response.setResponseCode(-1);
        response.setErrorBuffer(rule.afterSend ? "Operation timed out" : "Could not connect");
        response.setRequestSent(rule.afterSend);
        return;
    }
    response.setRequestSent(true);
    std::string head = "HTTP/1.1 " + std::to_string(rule.status) + "\r\n";
    // Scripted header lines are given without line ends; they are added here.
    for (const auto& h : rule.headers) head += h + "\r\n";
    response.setResponseHeader(std::vector<char>(head.begin(), head.end()));
    response.setResponseCode(rule.status);
    if (options.download) {
        std::FILE* f = FileUtils::openForWriting(request.getRequestDataText());
        if (!f) {
            response.setResponseCode(-1);
            response.setErrorBuffer("cannot open the local file");
            return;
        }
        std::size_t total = rule.body.size();
        std::size_t done = 0;
        // Announces the size before any data, with 0 bytes received.
        if (progress) progress->onProgress(static_cast<int64_t>(total), 0);
        while (done < total) {
            // Pieces of 65536 bytes give several progress calls: a body of 150000 reports 65536,
            // 131072 and 150000. An empty body skips the loop and leaves an empty file.
            std::size_t n = std::min<std::size_t>(64 * 1024, total - done);
            std::fwrite(rule.body.data() + done, 1, n, f);
            done += n;
            if (progress && !progress->onProgress(static_cast<int64_t>(total), static_cast<int64_t>(done))) {
                // The part written so far stays on disk; removing it is left to the caller, as
                // with the libcurl back end.
                std::fclose(f);
                response.setResponseCode(-1);
                response.setErrorBuffer("aborted by progress callback");
                return;
            }
        }
        std::fclose(f);
    } else {
        response.setResponseData(std::vector<char>(rule.body.begin(), rule.body.end()));
    }
}

}  // namespace network
}  // namespace engine
