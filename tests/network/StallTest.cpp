// File downloads through libcurl against a raw socket server that stops
// sending: the stall rule (steady clock) aborts them and the partial file is
// removed. Limits are shortened for the test.
#include "NetworkTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Network/NetworkTexts.h"

using namespace nettest;

namespace {

// Answers one connection with a header promising `promised` bytes, sends `sent` bytes, then goes silent.
class SilentServer {
public:
    SilentServer(int promised, int sent) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the system picks a free one. getsockname
        // then reads it back for url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this, promised, sent] {
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            (void)::recv(c, buf, sizeof buf, 0);
            // The promised length is what keeps the client waiting: with 100000 promised and 1000
            // sent, 99000 bytes stay outstanding and the transfer cannot count as complete.
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(promised) + "\r\n\r\n";
            // With `sent` 0 the header still goes out, so the client gets a status but no byte of
            // the body.
            if (sent > 0) head += std::string(static_cast<std::size_t>(sent), 'z');
            (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            // Silent until the test ends: only the client's stall rule can end the download.
            while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(c);
        });
    }
    ~SilentServer() {
        // Order matters: the flag ends the sleep loop, and shutdown wakes an accept that no client
        // has reached. Only then can join return.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/file.zip"; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

class StallTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Without the fixture's scripted backend the requests go over a real socket to
        // SilentServer.
        client()->setBackend(nullptr);
        client()->setDownloadStallLimitMs(300);
        client()->setDownloadFirstByteLimitMs(600);
    }
    void TearDown() override {
        // The limits belong to the client, not to this fixture, so the long values are put back
        // before the base teardown.
        client()->setDownloadStallLimitMs(25000);
        client()->setDownloadFirstByteLimitMs(60000);
        NetFixture::TearDown();
    }
    // Returns on either outcome, a dialog or a callback, so each test must check which one came. A
    // failed ASSERT here leaves just this helper, not the calling test.
    void download(const std::string& url, const std::string& temp) {
        net()->NetworkRequestFile(url, temp, "x", "GetDlc", receiver, answerSel());
        ASSERT_TRUE(runUntil([this] { return !dialogs.empty() || receiver->calls > 0; }));
    }
};

TEST_F(StallTest, DownloadThatStopsAfterItsFirstBytesIsAborted) {
    SilentServer server(100000, 1000);
    std::string temp = root + "file.zip.download";
    download(server.url(), temp);
    EXPECT_EQ(receiver->calls, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_FAILED);
    EXPECT_FALSE(std::filesystem::exists(temp));
    // About 1000 of 100000 bytes arrived, so progress stays near 0.01. An aborted download must
    // not read as finished.
    EXPECT_LT(client()->getProgressOfDownload(), 1.0f);
}

TEST_F(StallTest, DownloadThatReceivesNothingEndsAtTheFirstByteLimit) {
    SilentServer server(100000, 0);
    std::string temp = root + "file.zip.download";
    download(server.url(), temp);
    EXPECT_EQ(receiver->calls, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp));
}
