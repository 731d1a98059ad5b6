// The diary store at 1,000, 10,000, 36,500 and 100,000 pages (a page a day up to the end
// of 2026), on the headless console. Every figure is also given as a ratio against the
// floor measured in the same run: a tight reader that finds the last page with one read
// of the index (memmem) and one pread of its record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "date/date_walk.h"
#include "diary/editor/page_retry.h"
#include "diary/monthview/month_view.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/diary/store_format.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 10000, 36500, 100000};
fs::path gScratch;
std::map<int, double> gFloorNs;  // per store size

fs::path storeDir(int pages) {
    return gScratch / ("store-" + std::to_string(pages));
}

// The floor: the last page found with one read of the index and one pread of its record.
bool floorLoad(const std::string& key, std::vector<char>& index, diary::PageRecord& record) {
    int fd = ::open("ARKIV/120ASD12.IND", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    fstat(fd, &st);
    index.resize(static_cast<size_t>(st.st_size));
    ssize_t got = pread(fd, index.data(), index.size(), 0);
    ::close(fd);
    if (got != st.st_size) return false;
    void* at = memmem(index.data(), index.size(), key.data(), key.size());
    if (!at) return false;
    int64_t line = (static_cast<char*>(at) - index.data()) / 14;
    fd = ::open("ARKIV/120ASD12.DAT", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    got = pread(fd, record.data(), record.size(), line * kPageRecordBytes);
    ::close(fd);
    return got == kPageRecordBytes;
}

double measureFloorNs() {
    const std::string key = bench::lastPageKey();
    std::vector<char> index;
    diary::PageRecord record;
    std::vector<double> runs;
    for (int i = 0; i < 201; ++i) {
        auto start = Clock::now();
        if (!floorLoad(key, index, record)) return -1;
        runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + 100, runs.end());
    return runs[100];
}

// Runs a benchmark body in the store of state.range(0) pages, with the ratio of its mean
// iteration time to that store's floor as a counter.
class InStore {
  public:
    explicit InStore(benchmark::State& state)
        : state_(state), pages_(static_cast<int>(state.range(0))) {
        fs::current_path(storeDir(pages_));
        start_ = Clock::now();
    }
    ~InStore() {
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - start_).count();
        if (state_.iterations() > 0)
            state_.counters["x_floor"] =
                ns / static_cast<double>(state_.iterations()) / gFloorNs[pages_];
        state_.counters["pages"] = pages_;
    }
    int pages() const { return pages_; }

  private:
    benchmark::State& state_;
    int pages_;
    Clock::time_point start_;
};

// What the editor hands the store: rows 4 to 23, a changed line on blank cells.
diary::PageRecord editedPage(int seed) {
    diary::PageRecord record;
    diary::blankRecord(record.data());
    char line[32];
    int n = std::snprintf(line, sizeof line, "Appunto numero %d", seed);
    for (int i = 0; i < n; ++i)
        record[static_cast<size_t>(2 * (2 + i))] = static_cast<uint8_t>(line[i]);
    return record;
}

void BM_Floor_OneReadScan(benchmark::State& state) {
    InStore in(state);
    const std::string key = bench::lastPageKey();
    std::vector<char> index;
    diary::PageRecord record;
    for (auto _ : state)
        if (!floorLoad(key, index, record)) state.SkipWithError("floor load failed");
}

// The store's last page: a reader that scans finds it last.
void BM_LoadPage_Last(benchmark::State& state) {
    InStore in(state);
    const std::string key = bench::lastPageKey();
    diary::PageRecord record;
    diary::PageFound found;
    for (auto _ : state) {
        if (diary::loadRecord(key, record, found) != 0 || !found.stored) {
            state.SkipWithError("loading the last page failed");
            break;
        }
    }
}

void BM_SavePage_Existing(benchmark::State& state) {
    InStore in(state);
    const std::string key = bench::lastPageKey();
    const auto archiveBytes = fs::file_size(fs::path("ARKIV") / "120ASD12.DAT");
    int seed = 0;
    for (auto _ : state) {
        if (diary::saveRecord(key, editedPage(++seed)) != diary::SaveOutcome::saved) {
            state.SkipWithError("saving an existing page failed");
            break;
        }
    }
    if (fs::file_size(fs::path("ARKIV") / "120ASD12.DAT") != archiveBytes)
        state.SkipWithError("a save of an existing page changed the archive's length");
}

// A new day each time, after the store's last: the index only grows, as in use.
void BM_SavePage_New(benchmark::State& state) {
    InStore in(state);
    static std::map<int, int> added;  // days added to each store so far
    int& n = added[in.pages()];
    for (auto _ : state) {
        state.PauseTiming();
        std::string key = bench::keyAfterStore(++n);
        state.ResumeTiming();
        if (diary::saveRecord(key, editedPage(n)) != diary::SaveOutcome::saved) {
            state.SkipWithError("saving a new page failed");
            break;
        }
    }
}

// December 2026, the store's last month: every day marked.
void BM_MonthView_Open(benchmark::State& state) {
    InStore in(state);
    CalendarDate date = dateFromReference(TargetDate{2026, 11, 31});
    for (auto _ : state) {
        // The view drops keys typed before it is drawn; a mouse state lets Esc through.
        headless::mouseAt(1, 1, 0);
        headless::key(key::esc);
        try {
            showMonthView(date);
        } catch (const headless::ScriptExhausted&) {
            state.SkipWithError("the month view did not leave on Esc");
            break;
        }
        if (!headless::backend().script.empty()) {
            state.SkipWithError("the month view left before reading Esc");
            break;
        }
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int pages : kSizes) b->Arg(pages);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Floor_OneReadScan)->Apply(sizes);
BENCHMARK(BM_LoadPage_Last)->Apply(sizes);
BENCHMARK(BM_SavePage_Existing)->Apply(sizes);
BENCHMARK(BM_SavePage_New)->Apply(sizes);
BENCHMARK(BM_MonthView_Open)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchDir scratch;
    gScratch = scratch.path();
    return bench::runBenchmarks(argc, argv, [&] {
        for (int pages : kSizes) {
            if (bench::writeDiaryStore(storeDir(pages), pages) != 0) {
                std::fprintf(stderr, "could not write the store in %s\n", storeDir(pages).c_str());
                return 1;
            }
            fs::current_path(storeDir(pages));
            gFloorNs[pages] = measureFloorNs();
            if (gFloorNs[pages] <= 0) {
                std::fprintf(stderr, "the floor reader failed in %s\n", storeDir(pages).c_str());
                return 1;
            }
        }
        fs::current_path(gScratch);
        headless::install();
        mouseActive = false;
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        return 0;
    });
}
