// Heap figures for the benchmarks: every malloc-family call of the process (operator new,
// the stdio buffers, the program's own buffers) is counted while a benchmark's memory run
// is on. The allocator itself stays glibc's; these wrappers only keep the books. Under a
// sanitizer, which brings its own allocator, the benchmarks run without them.
#include "bench/heap_meter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#ifndef VELMORA_NO_HEAP_METER

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gAllocations{0};
std::atomic<int64_t> gAllocated{0};
std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gPeak{0};

bool counting() {
    return gCounting.load(std::memory_order_relaxed);
}

void noteTaken(void* pointer) {
    if (!pointer || !counting()) return;
    auto size = static_cast<int64_t>(malloc_usable_size(pointer));
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gAllocated.fetch_add(size, std::memory_order_relaxed);
    int64_t now = gInUse.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Blocks taken before counting began are subtracted too: the figure in use can go below
// zero, the peak stays that of the run.
void noteGiven(int64_t size) {
    if (size && counting()) gInUse.fetch_sub(size, std::memory_order_relaxed);
}

int64_t sizeOf(void* pointer) {
    return pointer ? static_cast<int64_t>(malloc_usable_size(pointer)) : 0;
}

class HeapMeter : public benchmark::MemoryManager {
  public:
    void Start() override {
        gAllocations = 0;
        gAllocated = 0;
        gInUse = 0;
        gPeak = 0;
        gCounting = true;
    }
    void Stop(Result& result) override {
        gCounting = false;
        result.num_allocs = gAllocations;
        result.max_bytes_used = gPeak;
        result.total_allocated_bytes = gAllocated;
        result.net_heap_growth = gInUse;
    }
    void Stop(Result* result) override { Stop(*result); }
};

HeapMeter gMeter;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    noteTaken(p);
    return p;
}

void* calloc(std::size_t count, std::size_t size) {
    void* p = __libc_calloc(count, size);
    noteTaken(p);
    return p;
}

void* realloc(void* pointer, std::size_t size) {
    int64_t before = sizeOf(pointer);
    void* p = __libc_realloc(pointer, size);
    if (p || size == 0) {  // a refused realloc leaves the old block as it was
        noteGiven(before);
        noteTaken(p);
    }
    return p;
}

void free(void* pointer) {
    noteGiven(sizeOf(pointer));
    __libc_free(pointer);
}

}  // extern "C"

#endif  // VELMORA_NO_HEAP_METER

namespace {

// The console lines with the memory run's figures as two more counters.
class HeapConsoleReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& reports) override {
        std::vector<Run> shown = reports;
        for (Run& run : shown) {
            // With repetitions this library version may hand over a result it has since
            // moved: a figure that no heap can have is left out.
            if (!run.memory_result || run.memory_result->max_bytes_used < 0 ||
                run.memory_result->max_bytes_used > (int64_t{1} << 40))
                continue;
            run.counters["heap_peak"] =
                benchmark::Counter(static_cast<double>(run.memory_result->max_bytes_used),
                                   benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
            run.counters["allocs/iter"] = run.allocs_per_iter;
        }
        ConsoleReporter::ReportRuns(shown);
    }
};

}  // namespace

namespace bench {

int runBenchmarks(int argc, char** argv, const std::function<int()>& setUp) {
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_format=") && arg != "--benchmark_format=console")
            console = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifndef VELMORA_NO_HEAP_METER
    benchmark::RegisterMemoryManager(&gMeter);
#endif
    if (int status = setUp()) return status;
    if (console) {
        auto options = benchmark::ConsoleReporter::OO_Tabular;
        if (isatty(STDOUT_FILENO)) options = benchmark::ConsoleReporter::OO_ColorTabular;
        HeapConsoleReporter reporter(options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
