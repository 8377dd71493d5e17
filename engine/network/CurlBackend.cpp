// libcurl back end of the HTTP client: one easy handle on the worker thread,
// reset between transfers so connections are reused.
//
// libcurl is opened when the first back end is made (the first transfer):
// a run that never talks to a server does not load it and the two dozen
// libraries it brings with it (TLS, Kerberos, LDAP, SSH, ...).
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "engine/base/Log.h"

#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace network {

namespace {

// The libcurl functions the back end calls, from the shared library.
struct Curl {
    // Each pointer has the exact signature of its libcurl function, so calls through it pass
    // arguments as a linked call would. easy_setopt and easy_getinfo stay variadic, which means
    // the caller must pass the exact type an option expects: 1L rather than 1, and a curl_off_t
    // for the _LARGE options.
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    // True only when every pointer above was found; the pointers may be called only then.
    bool ok = false;
};

// F is deduced from the member passed in, so the address from dlsym is cast to that member's own
// type. False means the library has no such symbol.
template <typename F>
bool load(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// Opened once for the process (and initialised) at the first call.
const Curl& curl() {
    // A function-local static is initialised once even when threads race here. A failed load is
    // kept as well: later back ends get the same ok == false without another attempt.
    static const Curl library = [] {
        Curl c;
        // RTLD_NOW resolves the library's own dependencies here, so a missing one shows up as a
        // failed open and not in the middle of a transfer. The handle is not closed after a
        // successful load, because the function pointers must stay valid for the rest of the
        // process.
        void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            log("HttpClient: libcurl cannot be opened: %s", why ? why : "?");
            return c;
        }
        c.ok = load(handle, "curl_global_init", c.global_init) && load(handle, "curl_easy_init", c.easy_init) &&
               load(handle, "curl_easy_cleanup", c.easy_cleanup) && load(handle, "curl_easy_reset", c.easy_reset) &&
               load(handle, "curl_easy_setopt", c.easy_setopt) && load(handle, "curl_easy_perform", c.easy_perform) &&
               load(handle, "curl_easy_getinfo", c.easy_getinfo) &&
               load(handle, "curl_easy_strerror", c.easy_strerror) &&
               load(handle, "curl_slist_append", c.slist_append) &&
               load(handle, "curl_slist_free_all", c.slist_free_all);
        if (!c.ok) {
            log("HttpClient: the libcurl found lacks a function it needs");
            return c;
        }
        // Has to run before the first easy_init. Inside the static's initialiser it runs once and
        // ahead of any handle.
        c.global_init(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return library;
}

// Serves both headers and body, with user naming the vector to append to. libcurl calls it
// repeatedly with pieces of the data, so it appends and never replaces; returning the full byte
// count tells libcurl to go on.
size_t writeToVector(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

// A plain write of the block into the open file.
size_t writeFileData(char* data, size_t size, size_t count, void* user) {
    // fwrite counts items, libcurl expects bytes. If only 4096 of 16384 one-byte items fit on the
    // disk, 4096 is returned, and libcurl ends the transfer with a write error because the count
    // differs from what it handed over.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// Turns the answer round: onProgress says true to go on, while libcurl goes on at 0 and aborts at
// anything else. total is 0 as long as the server has not announced a length.
int progressFunc(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* progress = static_cast<TransferProgress*>(user);
    return progress->onProgress(static_cast<int64_t>(total), static_cast<int64_t>(now)) ? 0 : 1;
}

// Holds one easy handle for its whole life. An easy handle must not be used by two threads at
// once, so transfers on one object have to follow each other, as they do on the client's single
// worker.
class CurlBackend : public HttpBackend {
public:
    CurlBackend() : m_curl(curl()) {
        // Without the library the handle stays null, and that one test then guards every later use
        // of the pointers.
        if (m_curl.ok) m_handle = m_curl.easy_init();
    }
    ~CurlBackend() override {
        if (m_handle) m_curl.easy_cleanup(m_handle);
    }

    void perform(const HttpRequest& request, HttpResponse& response, const TransferOptions& options,
                 TransferProgress* progress) override {
        if (!m_handle) {
            fail(response, "libcurl could not be started");
            return;
        }
        CURL* h = m_handle;
        // Clears all options of the previous transfer, such as its custom method, body and
        // callbacks, but keeps open connections. Every option therefore has to be set again below.
        m_curl.easy_reset(h);
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        // libcurl keeps this pointer to a local array, which is valid for this call only; the
        // reset at the start of the next transfer drops it.
        m_curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        m_curl.easy_setopt(h, CURLOPT_URL, request.getUrl().c_str());
        // Time-outs must not rely on signals, since this runs on a worker thread of a larger
        // process.
        m_curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        m_curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
        m_curl.easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
        m_curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options.verifyPeer ? 1L : 0L);
        // 2 demands that the certificate matches the host name; it is switched together with the
        // peer check.
        m_curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options.verifyPeer ? 2L : 0L);
        m_curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");

        struct curl_slist* headers = nullptr;
        for (const auto& line : request.getHeaders()) headers = m_curl.slist_append(headers, line.c_str());
        // An empty value removes the header libcurl would add by itself to larger uploads. With
        // it, libcurl would hold the body back while waiting for a "100 Continue" reply.
        headers = m_curl.slist_append(headers, "Expect:");
        m_curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers);

        std::vector<char>& header = response.responseHeaderBuffer();
        m_curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, writeToVector);
        m_curl.easy_setopt(h, CURLOPT_HEADERDATA, &header);

        const std::vector<char>& body = request.getRequestData();
        std::FILE* file = nullptr;
        switch (request.getRequestType()) {
            case HttpRequest::Type::POST:
                m_curl.easy_setopt(h, CURLOPT_POST, 1L);
                // The size must be set before COPYPOSTFIELDS, which copies that many bytes;
                // without it the body would be measured as text and cut at its first zero byte.
                m_curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                // data() of an empty vector may be null, and a null body would make libcurl ask a
                // read callback for data. The empty text gives a body of length 0.
                m_curl.easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
                break;
            case HttpRequest::Type::PUT:
            case HttpRequest::Type::DELETE_:
                // Replaces only the method word. The body options below still make libcurl send
                // the request the way it sends a POST.
                m_curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.methodName());
                m_curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                m_curl.easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
                break;
            default:
                // GET and DOWNLOAD both end here; a download differs only in where the body goes.
                m_curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
                break;
        }
        if (options.download) {
            // For a download the request data is the local path and is not sent. The file is
            // opened before the transfer, so the body of an error answer such as 404 lands in it
            // too; HttpClient::perform removes it afterwards.
            std::string path = request.getRequestDataText();
            file = FileUtils::openForWriting(path);
            if (!file) {
                m_curl.slist_free_all(headers);
                fail(response, "cannot open the local file");
                return;
            }
            m_curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, writeFileData);
            m_curl.easy_setopt(h, CURLOPT_WRITEDATA, file);
            if (progress) {
                // libcurl leaves progress calls off by default, so the callback alone would not be
                // called.
                m_curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
                m_curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressFunc);
                m_curl.easy_setopt(h, CURLOPT_XFERINFODATA, progress);
            }
        } else {
            m_curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToVector);
            m_curl.easy_setopt(h, CURLOPT_WRITEDATA, &response.responseDataBuffer());
        }

        CURLcode code = m_curl.easy_perform(h);
        bool writeFailed = false;
        if (file) {
            // The error flag has to be read before fclose ends the stream. fclose can fail on its
            // own when it flushes the last buffered bytes, for instance on a full disk.
            writeFailed = std::ferror(file) != 0;
            if (std::fclose(file) != 0) writeFailed = true;
        }
        // libcurl does not copy the header list, so it can be freed only after the transfer.
        m_curl.slist_free_all(headers);

        long requestSize = 0;
        m_curl.easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
        // Read on failure too: it separates a connection that never came about (0 bytes) from a
        // time-out after the request went out.
        response.setRequestSent(requestSize > 0);
        if (code != CURLE_OK) {
            response.setResponseCode(-1);
            // libcurl does not fill the buffer for every error; the general text for the code
            // keeps the error text from being empty.
            response.setErrorBuffer(errorBuffer[0] ? errorBuffer : m_curl.easy_strerror(code));
            return;
        }
        long status = 0;
        m_curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        response.setResponseCode(status);
        // The HTTP status stays, for example 200, but the error text makes HttpClient::perform
        // count the download as failed.
        if (writeFailed) response.setErrorBuffer("cannot write the local file");
    }

private:
    // For failures before any traffic: -1 stands for no HTTP status, and the sent flag is false
    // because nothing left the device.
    static void fail(HttpResponse& response, const char* why) {
        response.setResponseCode(-1);
        response.setErrorBuffer(why);
        response.setRequestSent(false);
    }
    const Curl& m_curl;
    CURL* m_handle = nullptr;
};

}  // namespace

std::shared_ptr<HttpBackend> makeCurlBackend() { return std::make_shared<CurlBackend>(); }

}  // namespace network
}  // namespace engine
