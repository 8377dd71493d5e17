// What performs one transfer on the HTTP worker thread. The client uses the
// libcurl back end unless a test installs another (FakeHttpBackend).
#pragma once

#include <cstdint>
#include <memory>

namespace engine {
namespace network {

class HttpRequest;
class HttpResponse;

struct TransferOptions {
    long connectTimeoutSeconds = 30;
    long totalTimeoutSeconds = 60;  // 0: no limit (file downloads)
    bool verifyPeer = true;         // TLS peer and host name checked
    bool download = false;          // body goes to the file named by the request data
};

// Told how a download goes; answering false aborts the transfer.
class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    virtual bool onProgress(int64_t total, int64_t received) = 0;
};

class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    // Runs on the worker thread. Fills status, body (or the file), headers,
    // error text and the sent flag of `response`. Must not touch reference
    // counts of engine objects.
    virtual void perform(const HttpRequest& request, HttpResponse& response, const TransferOptions& options,
                         TransferProgress* progress) = 0;
};

// The libcurl back end (one easy handle reused for every transfer).
std::shared_ptr<HttpBackend> makeCurlBackend();

}  // namespace network
}  // namespace engine
