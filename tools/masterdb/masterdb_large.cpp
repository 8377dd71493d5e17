// Builds a large master database of the fixture schema:
// masterdb_large <schema.sql> <out.db> [units] [quests]
#include <cstdio>
#include <cstdlib>

#include "MasterDbBuilder.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <out.db> [units] [quests]\n", argv[0]);
        return 2;
    }
    masterdb::LargeSize size;
    if (argc > 3) size.units = std::atoi(argv[3]);
    if (argc > 4) size.quests = std::atoi(argv[4]);
    return masterdb::buildLarge(argv[1], argv[2], size) ? 0 : 1;
}
