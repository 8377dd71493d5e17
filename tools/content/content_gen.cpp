// content_gen: writes the placeholder content pack.
//
//   content_gen --tables DIR --out DIR --db FILE --font FILE [--index FILE] [--lame PATH] [--no-sounds]
#include <cstdio>
#include <cstring>
#include <string>

#include "ContentPack.h"

// Turns the command line into a Settings object and hands it to a Pack, which does all the work.
// Arguments are read left to right, so a repeated option keeps its last value. The exit code tells
// a caller what went wrong: 2 for a bad or incomplete command line, 1 when the run fails, 0 on
// success.
int main(int argc, char** argv) {
    content_gen::Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and advances i past it, so the loop doesn't read the
        // value as an option. An option at the very end has no value and ends in the usage text.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--tables") ok = value(s.tableDir);
        else if (a == "--out") ok = value(s.outDir);
        else if (a == "--db") ok = value(s.dbPath);
        else if (a == "--font") ok = value(s.fontPath);
        else if (a == "--index") ok = value(s.indexPath);
        else if (a == "--lame") ok = value(s.lamePath);
        else if (a == "--no-sounds") s.sounds = false;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: content_gen --tables DIR --out DIR --db FILE --font FILE [--index FILE] "
                         "[--lame PATH] [--no-sounds]\n");
            return 2;
        }
    }
    if (s.tableDir.empty() || s.outDir.empty() || s.dbPath.empty() || s.fontPath.empty()) {
        std::fprintf(stderr, "content_gen: --tables, --out, --db and --font are needed\n");
        return 2;
    }
    content_gen::Pack pack(s);
    std::string error;
    if (!pack.run(&error)) {
        std::fprintf(stderr, "content_gen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
