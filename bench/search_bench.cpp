// The search of a century store (36,500 pages) against a floor measured in the same run:
// one read of the whole archive into memory and a memchr over it for a byte it lacks;
// the store search alone, and the whole way from Enter in the box to the results shown.
// bench/search_bench.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "diary/search/diary_search.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/diary/store_search.h"

namespace {

const std::filesystem::path kArchive = std::filesystem::path("ARKIV") / "120ASD12.DAT";

void BM_Floor_ReadAndMemchr(benchmark::State& state) {
    const auto bytes = std::filesystem::file_size(kArchive);
    std::vector<char> data(bytes);
    for (auto _ : state) {
        int fd = ::open(kArchive.c_str(), O_RDONLY);
        ssize_t got = fd < 0 ? -1 : ::read(fd, data.data(), data.size());
        if (fd >= 0) ::close(fd);
        if (got != static_cast<ssize_t>(bytes)) {
            state.SkipWithError("the archive was not read in one go");
            break;
        }
        // The pages hold no 0x01: memchr runs over every byte.
        benchmark::DoNotOptimize(std::memchr(data.data(), 0x01, data.size()));
    }
    state.counters["pages"] = bench::kCenturyPages;
}
BENCHMARK(BM_Floor_ReadAndMemchr)->Unit(benchmark::kMillisecond);

// Arg 0: a word on every page; 1: a date on one page only; 2: a word on none.
void BM_SearchStore(benchmark::State& state) {
    constexpr const char* queries[] = {"BOLLETTA della", "25/12/1999", "treno"};
    constexpr std::size_t expected[] = {bench::kCenturyPages, 1, 0};
    const auto which = static_cast<std::size_t>(state.range(0));
    PageQuery query = makePageQuery(queries[which]);
    StoreSearch found;
    for (auto _ : state) {
        if (searchStore("ARKIV", query, found) != SearchResult::done ||
            found.hits.size() != expected[which]) {
            state.SkipWithError("the search did not find what the store holds");
            break;
        }
    }
    state.SetLabel(queries[which]);
    state.counters["pages"] = static_cast<double>(found.pages);
}
BENCHMARK(BM_SearchStore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the user waits for: from Enter in the box to the results window drawn (or the
// message that no page holds the text), on the headless console. Arg as above.
void BM_SearchToResults(benchmark::State& state) {
    constexpr const char* queries[] = {"BOLLETTA della", "25/12/1999", "treno"};
    const auto which = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        headless::text(queries[which]);
        headless::key(key::enter);
        headless::key(which == 2 ? key::enter : key::esc);  // OK on the message, or Esc
        try {
            if (runDiarySearch(nullptr) != 0) {
                state.SkipWithError("the search could not open");
                break;
            }
        } catch (const headless::ScriptExhausted&) {
            state.SkipWithError("the search did not end on its key");
            break;
        }
        if (!headless::backend().script.empty()) {
            state.SkipWithError("the search ended before reading its keys");
            break;
        }
    }
    state.SetLabel(queries[which]);
}
BENCHMARK(BM_SearchToResults)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchDir scratch;
    return bench::runBenchmarks(argc, argv, [&] {
        if (bench::writeCenturyStore(scratch.path()) != 0) {
            std::fprintf(stderr, "could not write the store in %s\n", scratch.path().c_str());
            return 1;
        }
        headless::install();
        mouseActive = false;
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        return 0;
    });
}
