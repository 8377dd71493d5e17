// Content download end to end: the game's download manager fetches,
// verifies (SHA-256) and unpacks a generated 50 MB content set from the local
// game server; in the same run the command-line tools curl, sha256sum and
// unzip do the same work on the same files. Both times and their ratio are
// printed. Needs the robolane-server program of the same build.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <picojson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Network/DownloadManager.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "engine/host/FakeHost.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

// Runs one fixed content set through two pipelines and compares their times. The entry point makes
// a scratch folder, generates the content and spawns the server on it, then lets Google Benchmark
// call the two timed functions. One drives the game's singletons by ticking the scheduler, the
// other runs shell commands. Both reach the server address and content size through one global
// record and append their seconds to it, and the medians are computed from those lists once the
// benchmarks have finished. The server has to be up, and its port known, before either pipeline
// starts.
extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    // Kept with a trailing slash, because sub-paths are appended to it by plain concatenation.
    std::string dir;      // scratch folder of this run
    std::string baseUrl;  // the server
    // -1 means there is no child process to stop.
    pid_t server = -1;
    std::vector<std::string> fileUrls;  // from the version document
    int64_t contentBytes = 0;
    // One entry per successful iteration; a failed iteration adds nothing.
    std::vector<double> gameSeconds, toolSeconds;
};

// Global because the benchmark functions receive only a benchmark::State, so setup in main and the
// timed code have to meet here.
Run g_run;

// 50 MB in 200 files: half of them compress well (text-like), half hardly (noise).
void makeContent(const std::string& root, int64_t& total) {
    // The fixed seed makes the noise files the same in every run. The state carries on from file
    // to file, so the noise files differ from one another.
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    total = 0;
    for (int i = 0; i < 200; ++i) {
        // For example, file 8 goes to common/se/ and file 9 to dlc/pack2/. Multiples of four are
        // even, so common/se/ receives only the compressible kind.
        std::string folder = i % 4 == 0 ? "common/se/" : "dlc/pack" + std::to_string(i % 7) + "/";
        fs::create_directories(root + folder);
        std::string bytes(256 * 1024, '\0');
        if (i % 2 == 0) {
            // The literal is 30 bytes in UTF-8 plus its terminating NUL, so an index modulo 31
            // stays inside the array and the NUL becomes part of the repeating pattern. Changing
            // the text means changing the 31 as well.
            for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = "ロボ lane battle 0123456789\n"[k % 31];
        } else {
            for (auto& c : bytes) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                c = static_cast<char>(x);
            }
        }
        std::ofstream(root + folder + "file" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
        total += static_cast<int64_t>(bytes.size());
    }
}

// Finds the folder of the running executable through the /proc link, so the server binary is
// located relative to the build tree and not the working directory. Falls back to the current
// directory if the link can't be read.
std::string selfDir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

// Builds the content before spawning, so the server finds it complete at startup. A false return
// can leave a running child behind in run.server, which is why the caller still calls stopServer
// after a failure.
bool startServer(Run& run) {
    std::string bin = selfDir() + "/tools/server/robolane-server";
    if (!fs::exists(bin)) {
        std::fprintf(stderr, "content_download: %s not found (build the robolane-server target)\n", bin.c_str());
        return false;
    }
    // Also creates the parent server/ folder, which the master file, the state database and the
    // port file need.
    fs::create_directories(run.dir + "server/content/Db");
    makeContent(run.dir + "server/content/", run.contentBytes);
    std::ofstream(run.dir + "server/master.db", std::ios::binary) << std::string(4 * 1024 * 1024, 'D');
    std::vector<std::string> args = {bin,        "--db",      run.dir + "server/state.db", "--port", "0",
                                     "--port-file", run.dir + "server/port", "--content", run.dir + "server/content",
                                     "--master", run.dir + "server/master.db"};
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so args must stay alive and unmodified until
    // the spawn call returns. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&run.server, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Waits up to 30 seconds (600 times 50 ms) for the server to write its port file.
    for (int i = 0; i < 600 && !fs::exists(run.dir + "server/port"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(run.dir + "server/port");
    int port = 0;
    in >> port;
    // If the file never appeared or holds no number, port is 0 here and the start counts as
    // failed.
    if (port <= 0) return false;
    run.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    return true;
}

// Waits for the child to exit, so no zombie remains and its files are no longer in use when the
// folder is deleted. The check above zero matters because kill with -1 would signal every process
// the user may signal. Resetting the id makes a second call do nothing.
void stopServer(Run& run) {
    if (run.server > 0) {
        kill(run.server, SIGTERM);
        int status = 0;
        waitpid(run.server, &status, 0);
        run.server = -1;
    }
}

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The game's road: version document, downloads, checks, unpacking, check of the manifests.
bool gameDownload(Run& run, double& elapsed) {
    std::string content = run.dir + "game/";
    // Each iteration starts from an empty folder, a blank stored version and reset managers, so
    // results of the previous iteration aren't reused. This happens before the clock starts.
    fs::remove_all(content);
    fs::create_directories(content);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, content);
    settings->setStringForKey(Constants::DLC_VERSION_KEY, "");
    DownloadManager::sharedManager()->resetForTests();
    NetworkManager::sharedInstance()->resetState();
    bool finished = false, failed = false;
    DownloadManager::TitleHooks hooks;
    hooks.titleRunning = [] { return true; };
    // Sticky: once state 6 has been seen, later state changes don't clear the flag.
    hooks.changeState = [&](int s) { finished = finished || s == 6; };
    DownloadManager::setTitleHooks(hooks);
    // Any dialog request counts as failure, since nobody is there to answer it.
    NetworkDialog::setPresenter([&](const NetworkDialog::Request&) { failed = true; });
    auto start = std::chrono::steady_clock::now();
    DownloadManager::sharedManager()->RequestForDLCData(false);
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    while (!finished && !failed && seconds(start) < 300) {
        // Stands in for the game's main loop. Each tick reports 1/60 s but is followed by a sleep
        // of only 200 microseconds, so scheduler time isn't wall time; the measurement and the 300
        // second limit use the steady clock.
        scheduler->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    elapsed = seconds(start);
    return finished && !failed;
}

// Text that may go between single quotes of a shell command as it is.
bool shellQuotable(const std::string& text) {
    for (char c : text)
        if (c == '\'' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The same work with the command-line tools on files this benchmark made.
bool toolDownload(Run& run, double& elapsed) {
    std::string work = run.dir + "tools/";
    if (!shellQuotable(work) || !shellQuotable(run.baseUrl)) return false;
    fs::remove_all(work);
    fs::create_directories(work + "out");
    auto start = std::chrono::steady_clock::now();
    // With -f, curl exits with an error on an HTTP error status instead of saving the error page
    // as if it were the file.
    std::string cmd = "curl -sf -o '" + work + "version.json' '" + run.baseUrl +
                      "/api/version/v0.0.1/android.json?dataversion=&appversion=1.0.0'";
    if (std::system(cmd.c_str()) != 0) return false;
    picojson::value doc;
    std::ifstream in(work + "version.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // picojson::parse returns an error message, so an empty string means success.
    if (!picojson::parse(doc, text).empty()) return false;
    std::vector<std::pair<std::string, std::string>> files;  // local name, checksum
    const picojson::value& list = doc.get("dlcversion").get("dlcfiles");
    if (!list.is<picojson::array>()) return false;
    std::string sums;
    int n = 0;
    for (const auto& e : list.get<picojson::array>()) {
        std::string url = e.get("filename").to_str();
        if (!shellQuotable(url)) return false;
        // Local names come from a counter, not from the URL: the first entry becomes f0.zip or
        // f0.json. The extension later decides what gets unpacked.
        std::string name = "f" + std::to_string(n++) + (e.get("filetype").to_str() == "zip" ? ".zip" : ".json");
        files.emplace_back(name, e.get("checksum").to_str());
        cmd = "curl -sf -o '" + work + name + "' '" + url + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        // The line format sha256sum -c reads: checksum, two spaces, path.
        sums += e.get("checksum").to_str() + "  " + work + name + "\n";
    }
    const picojson::value& game = doc.get("gameversion");
    if (game.get("filename").is<std::string>()) {
        if (!shellQuotable(game.get("filename").to_str())) return false;
        cmd = "curl -sf -o '" + work + "gamedata.db' '" + game.get("filename").to_str() + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        sums += game.get("checksum").to_str() + "  " + work + "gamedata.db\n";
    }
    // The temporary stream is closed at the end of this statement, so the list is fully on disk
    // before sha256sum opens it.
    std::ofstream(work + "sums.txt") << sums;
    cmd = "sha256sum --quiet -c '" + work + "sums.txt'";
    if (std::system(cmd.c_str()) != 0) return false;
    for (const auto& f : files) {
        if (f.first.find(".zip") == std::string::npos) continue;
        // -o overwrites without asking; a prompt would stall the run.
        cmd = "unzip -q -o '" + work + f.first + "' -d '" + work + "out'";
        if (std::system(cmd.c_str()) != 0) return false;
    }
    elapsed = seconds(start);
    return true;
}

void BM_GameDownloadVerifyUnpack(benchmark::State& state) {
    for (auto _ : state) {
        double s = 0;
        if (!gameDownload(g_run, s)) {
            state.SkipWithError("game download failed");
            return;
        }
        state.SetIterationTime(s);
        g_run.gameSeconds.push_back(s);
    }
    // Throughput counts the unpacked content, so three iterations give 150 MB. The master database
    // is downloaded as well but isn't included.
    state.SetBytesProcessed(state.iterations() * g_run.contentBytes);
}

void BM_CurlSha256sumUnzip(benchmark::State& state) {
    for (auto _ : state) {
        double s = 0;
        if (!toolDownload(g_run, s)) {
            state.SkipWithError("command-line tools failed");
            return;
        }
        state.SetIterationTime(s);
        g_run.toolSeconds.push_back(s);
    }
    state.SetBytesProcessed(state.iterations() * g_run.contentBytes);
}

// Manual time makes the library use the seconds passed to SetIterationTime, which leaves the
// folder cleanup and resets out of the result.
BENCHMARK(BM_GameDownloadVerifyUnpack)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSha256sumUnzip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Takes a copy, so sorting leaves the caller's list in run order. With an even count it picks the
// upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/robolane-dlc-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_run.dir = std::string(pattern) + "/";
    engine::host::FakeHost host;
    engine::host::Host::setCurrent(&host);
    engine::UserDefault::getInstance()->setFilePath(g_run.dir + "UserDefault.json");
    if (!startServer(g_run)) {
        stopServer(g_run);
        fs::remove_all(g_run.dir);
        return 1;
    }
    // Possible only now, since the port is chosen when the server starts.
    ServerConfig::setBaseUrl(g_run.baseUrl);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double game = median(g_run.gameSeconds), tools = median(g_run.toolSeconds);
    std::printf("\ncontent set: %.1f MB in 200 files (2 archives, 2 manifests, a 4 MB master database)\n",
                g_run.contentBytes / 1048576.0);
    std::printf("game download+verify+unpack: %.3f s (median of %zu)\n", game, g_run.gameSeconds.size());
    std::printf("curl+sha256sum+unzip:        %.3f s (median of %zu)\n", tools, g_run.toolSeconds.size());
    // A median of 0 means the tools produced no result, for instance when a benchmark filter
    // excluded them, and the division is skipped.
    if (tools > 0) std::printf("ratio game/tools: %.2f\n", game / tools);
    engine::network::HttpClient::getInstance()->setBackend(nullptr);
    stopServer(g_run);
    engine::UserDefault::getInstance()->setFilePath(std::string());
    engine::host::Host::setCurrent(nullptr);
    fs::remove_all(g_run.dir);
    return 0;
}
