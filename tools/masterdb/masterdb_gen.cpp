// Builds the fixture master database: masterdb_gen <schema.sql> <seed.sql> <out.db>
#include <cstdio>

#include "MasterDbBuilder.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <schema.sql> <seed.sql> <out.db>\n", argv[0]);
        return 2;
    }
    masterdb::Builder builder(argv[3]);
    if (!builder.runFile(argv[1]) || !builder.runFile(argv[2]) || !builder.finish()) return 1;
    return 0;
}
