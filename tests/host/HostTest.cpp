/*
 * Checks the digest functions, the process-wide current host, the hand-over of reports to the main
 * thread, and the in-memory host. The report tests create an EventsScope, send reports through the
 * static Host functions, sometimes from a worker thread, and drain the queue themselves, so the
 * test decides when delivery happens. The current host and the listener are static state shared by
 * the whole program, so a test that sets them also puts null back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "HostTestSupport.h"
#include "engine/host/Digest.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"

namespace {

using engine::host::FakeHost;
using engine::host::Host;

TEST(Digest, Sha1OfTextMatchesTheStandardsVectorsAndTheLibraryAtEveryBlockEdge) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::host::sha1Hex(c.text), c.digest) << c.text.size();
    // SHA-1 works on 64-byte blocks and appends one marker byte and an 8-byte length. 55 bytes
    // still fit one block (55 + 1 + 8 = 64), 56 need a second; 119 and 120 are the same edge one
    // block later.
    for (std::size_t size : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text;
        // The cast keeps the low 8 bits: i = 4 gives 159 and i = 7 gives 270, which becomes 14.
        // Bytes above 127 therefore occur, which would expose a digest that sign-extends its
        // input.
        for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(i * 37 + 11));
        EXPECT_EQ(engine::host::sha1Hex(text), engine::host::sha1HexOfLibrary(text)) << size;
    }
    EXPECT_EQ(engine::host::sha1Hex("日本語"), engine::host::sha1HexOfLibrary("日本語"));
}

TEST(Host, NullHostUntilOneIsInstalled) {
    Host::setCurrent(nullptr);
    Host* null = Host::current();
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->vendorId(), "");
    EXPECT_EQ(null->externalStorageSpace("/"), 0);
    EXPECT_FALSE(null->openUrl("https://example.com/"));
    // Starts non-empty to show that a failed load clears the caller's text.
    std::string value = "x";
    EXPECT_FALSE(null->loadSecret("k", value));
    EXPECT_EQ(value, "");
    FakeHost fake;
    Host::setCurrent(&fake);
    EXPECT_EQ(Host::current(), &fake);
    // The fake is a local object, so it has to be uninstalled before the test returns.
    Host::setCurrent(nullptr);
    EXPECT_EQ(Host::current(), null);
}

TEST(Host, ReportsOnTheMainThreadRunAtOnce) {
    hosttest::EventsScope scope;
    Host::notifySignInSucceeded("id-1");
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "id-1");
    EXPECT_EQ(scope.queue.pending(), 0u);
}

TEST(Host, ReportsFromOtherThreadsWaitForTheMainThread) {
    hosttest::EventsScope scope;
    std::thread worker([] {
        EXPECT_FALSE(Host::isMainThread());
        Host::notifyPurchaseSucceeded("r");
        Host::notifyMovieFinished();
    });
    // Joining first makes the count below final: both reports are queued, in the order sent.
    worker.join();
    EXPECT_TRUE(scope.events.reports().empty());
    ASSERT_EQ(scope.queue.pending(), 2u);
    scope.queue.drain();
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 2u);
    // The report carries the id of the thread that drained the queue, not of the worker that sent
    // it.
    EXPECT_EQ(reports[0].thread, std::this_thread::get_id());
}

TEST(Host, AListenerRemovedBeforeTheHandOverIsNotCalled) {
    hosttest::EventsScope scope;
    std::thread worker([] { Host::notifyPurchaseFailed("late"); });
    worker.join();
    // The report is already queued here, so the listener has to be looked up when the queued
    // function runs, not when it is handed over.
    Host::setEvents(nullptr);
    scope.queue.drain();
    EXPECT_TRUE(scope.events.reports().empty());
}

TEST(FakeHost, RecordsCallsAndKeepsSecretsInMemory) {
    // Declared outside the block so the path is still known after the fake is destroyed, when the
    // folder and the Db folder inside it must be gone.
    std::string folder;
    {
        FakeHost fake;
        folder = fake.storagePath;
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), '/');
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(fake.sha1OfText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
        fake.scriptSha1 = true;
        fake.sha1Value = "scripted";
        EXPECT_EQ(fake.sha1OfText("abc"), "scripted");
        EXPECT_TRUE(fake.storeSecret("user_password", "s3cret"));
        std::string value;
        EXPECT_TRUE(fake.loadSecret("user_password", value));
        EXPECT_EQ(value, "s3cret");
        // Both the computed and the scripted digest count as calls.
        EXPECT_EQ(fake.countOf("sha1OfText"), 2u);
        for (const auto& call : fake.calls()) {
            for (const auto& arg : call.args) EXPECT_NE(arg, "s3cret");
        }
        EXPECT_TRUE(fake.createExternalFolder(folder + "Db"));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "Db"));
        fake.clearCalls();
        EXPECT_TRUE(fake.calls().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
