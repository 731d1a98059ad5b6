// Writes the benchmarks' data sets for the timing scripts:
//   make_bench_data store DIR   DIR/ARKIV with the century diary store
//   make_bench_data book FILE   a 255-entry address book stored in reverse order
#include <cstdio>
#include <cstring>

#include "bench/bench_data.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "store") == 0)
        return bench::writeCenturyStore(argv[2]) == 0 ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "book") == 0)
        return bench::writeBook(argv[2], bench::kBookEntries, bench::BookOrder::reverse) == 0 ? 0
                                                                                              : 1;
    std::fprintf(stderr, "usage: make_bench_data store DIR | book FILE\n");
    return 2;
}
