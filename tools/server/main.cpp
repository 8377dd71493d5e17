// robolane-server: the local game server program.
#include "GameServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Exits with status 0 without running destructors or flushing stdio buffers, so output still
// buffered at that moment is lost.
void onSignal(int) {
    // stop() is not async-signal-safe; leave quickly and let the process end.
    std::_Exit(0);
}

void usage() {
    fprintf(stderr,
            "usage: robolane-server --db FILE [--port N] [--port-file FILE] [--content DIR] [--master DB]\n"
            "                       [--content-version V] [--remove-list FILE] [--log]\n"
            "                       [--tutorial-done] [--fixture-players] [--fixture-holdings] [--tutorial-content V] [--store-key-file FILE]\n"
            "  binds 127.0.0.1 only; --port 0 (the default) picks a free port\n");
}

// Appends to both lists, so giving the option several times adds up the files' entries.
// "common:a/b.png" puts "a/b.png" in `common`.
bool readLines(const std::string& path, std::vector<std::string>& base, std::vector<std::string>& common) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    // One path a line; lines starting with "common:" go to the common manifest.
    while (std::getline(in, line)) {
        // getline leaves the carriage return of files with Windows line endings, which would
        // otherwise become part of the path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("common:", 0) == 0) common.push_back(line.substr(7));
        else base.push_back(line);
    }
    return true;
}

}  // namespace

// Exit status 2 means bad arguments or an unreadable list or key file, and 1 means the server did
// not start.
int main(int argc, char** argv) {
    robolane_server::ServerOptions opt;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves `i` past it, even when it looks like an option itself.
        // With no argument left it answers false, so the option matches no branch below and ends
        // in the usage text.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--port" && value(v)) {
            // Whole decimal numbers only; anything else is refused below.
            char* end = nullptr;
            long port = std::strtol(v.c_str(), &end, 10);
            // "80x" stops at the x and 70000 is out of range, so both become -1, which the check
            // after the loop turns into the usage text.
            opt.port = (!v.empty() && *end == '\0' && port >= 0 && port <= 65535) ? static_cast<int>(port) : -1;
        }
        else if (a == "--port-file" && value(v)) portFile = v;
        else if (a == "--db" && value(v)) opt.dbPath = v;
        else if (a == "--content" && value(v)) opt.contentDir = v;
        else if (a == "--master" && value(v)) opt.masterPath = v;
        else if (a == "--content-version" && value(v)) opt.contentVersion = v;
        else if (a == "--remove-list" && value(v)) {
            if (!readLines(v, opt.removeBase, opt.removeCommon)) {
                fprintf(stderr, "robolane-server: cannot read %s\n", v.c_str());
                return 2;
            }
        } else if (a == "--log") opt.logRequests = true;
        else if (a == "--tutorial-done") opt.tutorialDone = true;
        else if (a == "--fixture-players") opt.fixturePlayers = true;
        else if (a == "--fixture-holdings") opt.fixtureHoldings = true;
        else if (a == "--tutorial-content" && value(v)) opt.tutorialContentVersion = v;
        else if (a == "--store-key-file" && value(v)) {
            // The test store's signing key: the file's first line (kept out of logs and arguments).
            std::ifstream in(v);
            // An empty file fails getline and stops the program. Trailing spaces and carriage
            // returns are stripped, since one left over would change the key; leading spaces are
            // kept.
            std::string key;
            if (!in || !std::getline(in, key)) {
                fprintf(stderr, "robolane-server: cannot read %s\n", v.c_str());
                return 2;
            }
            while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
            opt.storeKey = key;
        }
        else {
            usage();
            return 2;
        }
    }
    if (opt.dbPath.empty() || opt.port < 0 || opt.port > 65535) {
        usage();
        return 2;
    }
    robolane_server::GameServer server(opt);
    std::string error;
    if (!server.start(error)) {
        fprintf(stderr, "robolane-server: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The port is asked for after start(), since with --port 0 the number is not known before.
    printf("listening on 127.0.0.1:%d\n", server.port());
    // Output to a pipe or file is normally held back in a buffer, so without the flush a program
    // waiting for this line might not see it.
    fflush(stdout);
    if (!portFile.empty()) {
        // The number goes to a temporary file that is then renamed, so someone polling for the
        // port file does not find it half written. The inner block closes the stream first;
        // otherwise the rename could come before the data is written out.
        std::string tmp = portFile + ".tmp";
        {
            std::ofstream out(tmp);
            out << server.port() << "\n";
        }
        std::rename(tmp.c_str(), portFile.c_str());
    }
    server.wait();
    return 0;
}
