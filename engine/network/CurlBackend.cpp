// libcurl back end of the HTTP client: one easy handle on the worker thread,
// reset between transfers so connections are reused.
#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace network {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t writeToVector(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

// A plain write of the block into the open file.
size_t writeFileData(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

int progressFunc(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* progress = static_cast<TransferProgress*>(user);
    return progress->onProgress(static_cast<int64_t>(total), static_cast<int64_t>(now)) ? 0 : 1;
}

class CurlBackend : public HttpBackend {
public:
    CurlBackend() {
        globalInit();
        m_handle = curl_easy_init();
    }
    ~CurlBackend() override {
        if (m_handle) curl_easy_cleanup(m_handle);
    }

    void perform(const HttpRequest& request, HttpResponse& response, const TransferOptions& options,
                 TransferProgress* progress) override {
        if (!m_handle) {
            fail(response, "libcurl could not be started");
            return;
        }
        CURL* h = m_handle;
        curl_easy_reset(h);
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_URL, request.getUrl().c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options.verifyPeer ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options.verifyPeer ? 2L : 0L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");

        struct curl_slist* headers = nullptr;
        for (const auto& line : request.getHeaders()) headers = curl_slist_append(headers, line.c_str());
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

        std::vector<char>& header = response.responseHeaderBuffer();
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, writeToVector);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &header);

        const std::vector<char>& body = request.getRequestData();
        std::FILE* file = nullptr;
        switch (request.getRequestType()) {
            case HttpRequest::Type::POST:
                curl_easy_setopt(h, CURLOPT_POST, 1L);
                curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
                break;
            case HttpRequest::Type::PUT:
            case HttpRequest::Type::DELETE_:
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.methodName());
                curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
                break;
            default:
                curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
                break;
        }
        if (options.download) {
            std::string path = request.getRequestDataText();
            file = FileUtils::openForWriting(path);
            if (!file) {
                curl_slist_free_all(headers);
                fail(response, "cannot open the local file");
                return;
            }
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeFileData);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, file);
            if (progress) {
                curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
                curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressFunc);
                curl_easy_setopt(h, CURLOPT_XFERINFODATA, progress);
            }
        } else {
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToVector);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.responseDataBuffer());
        }

        CURLcode code = curl_easy_perform(h);
        bool writeFailed = false;
        if (file) {
            writeFailed = std::ferror(file) != 0;
            if (std::fclose(file) != 0) writeFailed = true;
        }
        curl_slist_free_all(headers);

        long requestSize = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
        response.setRequestSent(requestSize > 0);
        if (code != CURLE_OK) {
            response.setResponseCode(-1);
            response.setErrorBuffer(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
            return;
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        response.setResponseCode(status);
        if (writeFailed) response.setErrorBuffer("cannot write the local file");
    }

private:
    static void fail(HttpResponse& response, const char* why) {
        response.setResponseCode(-1);
        response.setErrorBuffer(why);
        response.setRequestSent(false);
    }
    CURL* m_handle = nullptr;
};

}  // namespace

std::shared_ptr<HttpBackend> makeCurlBackend() { return std::make_shared<CurlBackend>(); }

}  // namespace network
}  // namespace engine
