/*
 * Checks the desktop host against a real throwaway folder: ids, digests, storage, secrets, links,
 * and the store and video calls. A test builds a DesktopHost on a data folder below its own
 * temporary root, then looks at the files and permission bits it left. What has to outlast a run
 * is read back through a second host on the same folder, so the answer must come from disk and not
 * from memory. Links are caught by a launcher set on the host and event reports by a scope, so no
 * browser or player is needed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "engine/base/Log.h"
#include "engine/host/Digest.h"
#include "engine/host/desktop/DesktopHost.h"

namespace {

namespace fs = std::filesystem;
using engine::host::DesktopHost;
using engine::host::Host;

class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/desktophost-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // Only named here, not created: the host makes the folder when it needs it, or a test does
        // so beforehand. The trailing slash is needed because file names are appended directly.
        data = root + "/data/";
    }
    void TearDown() override { fs::remove_all(root); }
    // Keeps the nine permission bits. A failed stat gives 0xFFFF, which is above 0777 and so can
    // never match an expected mode.
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
        return st.st_mode & 0777;
    }
    std::string root;
    std::string data;
};

TEST_F(DesktopHostTest, VendorIdIsMadeOnceAndKept) {
    std::string id;
    {
        // The block ends this host before the next one opens the same folder.
        DesktopHost host(data);
        id = host.vendorId();
        EXPECT_EQ(id.size(), 32u);
        // npos means that no character lies outside the lower-case hex digits.
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(host.vendorId(), id);
    }
    EXPECT_EQ(modeOf(data + "vendor_id"), 0600u);
    DesktopHost again(data);
    EXPECT_EQ(again.vendorId(), id);
    // Another folder gets another id, so the id belongs to the data folder and not to the machine.
    DesktopHost other(root + "/other/");
    EXPECT_NE(other.vendorId(), id);
}

TEST_F(DesktopHostTest, DamagedVendorIdIsReplaced) {
    // No host has run yet, so the test makes the folder itself before it can plant the bad file.
    fs::create_directories(data);
    std::ofstream(data + "vendor_id") << "not an id";
    DesktopHost host(data);
    std::string id = host.vendorId();
    EXPECT_EQ(id.size(), 32u);
    // Reads the replacement back, which shows that it was written over the bad text and not just
    // handed out once.
    DesktopHost again(data);
    EXPECT_EQ(again.vendorId(), id);
}

TEST_F(DesktopHostTest, FactsDigestsAndStorage) {
    DesktopHost host(data);
    EXPECT_EQ(host.bundleVersion(), DesktopHost::kBundleVersion);
    EXPECT_EQ(host.userAgent(), DesktopHost::kUserAgent);
    EXPECT_EQ(host.sha1OfText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::string path = host.externalStoragePath();
    EXPECT_EQ(path, data + "external/");
    EXPECT_TRUE(fs::is_directory(path));
    std::ofstream(path + "f.bin") << "abc";
    EXPECT_EQ(host.sha256OfFile(path + "f.bin"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file gives an empty text, which cannot be mistaken for a digest.
    EXPECT_EQ(host.sha256OfFile(path + "none"), "");
    EXPECT_GT(host.externalStorageSpace(path), 0);
    EXPECT_EQ(host.externalStorageSpace(root + "/does/not/exist"), 0);
    // The storage kinds the game names (or none) mean the external folder.
    for (const char* kind : {"", "sdcard", "rom"}) EXPECT_GT(host.externalStorageSpace(kind), 0) << kind;
    // Makes the missing folder in between as well; both levels are checked for their mode below.
    EXPECT_TRUE(host.createExternalFolder(path + "Db/a/"));
    EXPECT_TRUE(fs::is_directory(path + "Db/a"));
    // The game's folders are the player's alone.
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_EQ(modeOf(path + "Db"), 0700u);
    EXPECT_EQ(modeOf(path + "Db/a"), 0700u);
    std::ofstream(path + "plain") << "x";
    // A plain file stands where the parent folder would have to be, so the call reports failure.
    EXPECT_FALSE(host.createExternalFolder(path + "plain/sub"));
}

TEST_F(DesktopHostTest, DefaultDataFolderFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the text that getenv points to. The pointer
    // itself later tells only whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    EXPECT_EQ(DesktopHost::defaultDataFolder(), root + "/robolane/");
    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    EXPECT_NE(DesktopHost::defaultDataFolder(), "relative/path/robolane/");
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        // A variable that was unset is removed again and not left empty, so later tests see the
        // environment as it was.
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(DesktopHostTest, SecretsLiveInAUserOnlyFile) {
    engine::Log::Capture log;
    // A space, a line break, a control byte and a byte beyond ASCII: the store must give back
    // arbitrary bytes and not just printable text.
    std::string secret = "pa ss\nword\x01\xff";
    {
        DesktopHost host(data);
        std::string value = "unchanged";
        EXPECT_FALSE(host.loadSecret("user_password", value));
        // A failed load empties the value, so a caller cannot go on with what was there before.
        EXPECT_EQ(value, "");
        ASSERT_TRUE(host.storeSecret("user_password", secret));
        // A second key, to show later that erasing one secret leaves the other.
        ASSERT_TRUE(host.storeSecret("other", "2"));
        EXPECT_TRUE(host.loadSecret("user_password", value));
        EXPECT_EQ(value, secret);
    }
    EXPECT_EQ(modeOf(data + "credentials"), 0600u);
    // Nothing but the store itself is left in the folder.
    for (const auto& entry : fs::directory_iterator(data)) {
        // No vendor id was asked for in this test, so not even that file may be here.
        EXPECT_TRUE(entry.path().filename() == "credentials") << entry.path();
    }
    std::ifstream raw(data + "credentials");
    std::string content((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // The secret must not stand in the file in its plain form.
    EXPECT_EQ(content.find("pa ss"), std::string::npos);

    DesktopHost again(data);
    std::string value;
    EXPECT_TRUE(again.loadSecret("user_password", value));
    EXPECT_EQ(value, secret);
    EXPECT_TRUE(again.eraseSecret("user_password"));
    EXPECT_FALSE(again.loadSecret("user_password", value));
    EXPECT_TRUE(again.loadSecret("other", value));
    EXPECT_EQ(value, "2");
    // The capture began before the first store, so storing, loading and erasing are all covered.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("pa ss"), std::string::npos);
}

// A credentials file that cannot be read (emptied, cut short, overwritten)
// gives no secret, so the game knows it is lost (its title says so), and the
// next secret kept is stored soundly again.
TEST_F(DesktopHostTest, ADamagedCredentialsFileGivesNoSecret) {
    // The fourth text is given its length of 4 because it begins with a zero byte, which would
    // otherwise end it at once. The last one ends in "7g", and g is no hex digit.
    const std::string damaged[] = {"", "7573 65\n", "not a store at all", std::string("\0\xff\n\n", 4),
                                   "757365725f70617373776f7264 7g\n"};
    for (const std::string& content : damaged) {
        // Each round starts without a folder, stores a good secret and then overwrites the file,
        // so the damage hits a store that had worked.
        fs::remove_all(data);
        {
            DesktopHost host(data);
            ASSERT_TRUE(host.storeSecret("user_password", "secret"));
        }
        std::ofstream(data + "credentials", std::ios::binary | std::ios::trunc) << content;
        // A new host, so the secret stored above can only be looked for in the damaged file.
        DesktopHost host(data);
        std::string value = "unchanged";
        EXPECT_FALSE(host.loadSecret("user_password", value)) << content;
        EXPECT_EQ(value, "") << content;
        ASSERT_TRUE(host.storeSecret("user_password", "new")) << content;
        EXPECT_TRUE(host.loadSecret("user_password", value)) << content;
        EXPECT_EQ(value, "new") << content;
        EXPECT_EQ(modeOf(data + "credentials"), 0600u) << content;
    }
}

TEST_F(DesktopHostTest, WidelyReadableStoreIsTightened) {
    DesktopHost host(data);
    ASSERT_TRUE(host.storeSecret("k", "v"));
    ::chmod((data + "credentials").c_str(), 0644);
    std::string value;
    // Loading alone is enough to bring the mode from 0644 back to 0600, and the secret is still
    // given.
    EXPECT_TRUE(host.loadSecret("k", value));
    EXPECT_EQ(modeOf(data + "credentials"), 0600u);
}

TEST_F(DesktopHostTest, OnlyWebLinksAreOpened) {
    DesktopHost host(data);
    std::vector<std::string> launched;
    // Takes the place of the real opener and reports success each time, so a false from openUrl
    // comes from the check of the link.
    host.setLauncher([&launched](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    // The scheme is matched without regard to case, a host name must follow it, and blanks or line
    // breaks are refused. A leading dash is refused too, as a launched program could take it for
    // an option.
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"https://example.com/help", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"nakamap://group/1", false},
        {"-https://example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host.openUrl(c.url), c.opened) << c.url;
    // Accepted links arrive unchanged, capitals included, and refused ones never reach the
    // launcher.
    EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/help", "http://example.com",
                                                  "HTTPS://EXAMPLE.COM/"}));
}

TEST_F(DesktopHostTest, StoreReportsFailureAndVideoEndsAtOnce) {
    hosttest::EventsScope scope;
    DesktopHost host(data);
    // Setting the products sends no report of its own: the two reports below belong to the
    // purchase and the video.
    host.setProductData({"a", "b"}, "p");
    host.purchaseItem("coin_120");
    host.playUrl("https://example.com/op.mp4", true);
    auto reports = scope.events.reports();
    // Must stop the test on a wrong count, since the entries are indexed next.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].kind, "purchaseFailed");
    EXPECT_FALSE(reports[0].text.empty());
    // The end is reported without anything being played, so a game waiting for it can go on.
    EXPECT_EQ(reports[1].kind, "movieFinished");
}

}  // namespace
