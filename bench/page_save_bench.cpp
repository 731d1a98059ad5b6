// The cost of a page save (an existing day replaced, or a new day added) against writing
// the same bytes, on whatever file system holds the temporary directory (TMPDIR), in one
// run: the floor writes the record (and for a new day the index line) with plain calls;
// the synced floor adds fsync of each file written; "save with syncs skipped" is the store's
// own save with fsync made a no-op (what a save cost before saves were synced); "save" is
// the store's save as it stands. Printed, never asserted; see page_save_bench.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "diary/editor/page_retry.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/diary/store_format.h"

namespace {

bool gSkipSync = false;
long gSyncs = 0;

}  // namespace

// Every fsync of this program passes here (the store's libraries are linked in), so the
// same save can be measured with and without its syncs.
extern "C" int fsync(int fd) {
    ++gSyncs;
    if (gSkipSync) return 0;
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;
constexpr int64_t kLineBytes = 14;

enum Variant { floorPlain = 0, floorSynced = 1, saveSyncsSkipped = 2, save = 3 };
constexpr const char* kLabels[] = {"floor: write the bytes", "floor + fsync of each file",
                                   "save with syncs skipped (before)", "save (synced)"};

diary::PageRecord editedPage(int seed) {
    diary::PageRecord record;
    diary::blankRecord(record.data());
    char line[32];
    int n = std::snprintf(line, sizeof line, "Appunto numero %d", seed);
    for (int i = 0; i < n; ++i)
        record[static_cast<size_t>(2 * (2 + i))] = static_cast<uint8_t>(line[i]);
    return record;
}

bool writeAt(const char* path, const void* bytes, size_t size, int64_t offset, bool append,
             bool sync) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0) return false;
    bool ok = (append ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset)) ==
              static_cast<ssize_t>(size);
    if (sync) ok = ok && fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The floor of a save: the record at its line's offset, and for a new day its index line.
bool floorSave(const std::string& key, const diary::PageRecord& record, bool newDay, bool sync) {
    int64_t line = kPages - 1;
    if (newDay) {
        line = static_cast<int64_t>(fs::file_size("ARKIV/120ASD12.IND")) / kLineBytes;
        std::string text = key + "\r\n";
        if (!writeAt("ARKIV/120ASD12.IND", text.data(), text.size(), 0, true, sync)) return false;
    }
    return writeAt("ARKIV/120ASD12.DAT", record.data(), record.size(), line * kPageRecordBytes,
                   false, sync);
}

void BM_PageSave(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const bool newDay = state.range(1) != 0;
    fs::path dir = fs::current_path() / ("store-" + std::to_string(state.range(0)) + "-" +
                                         std::to_string(state.range(1)));
    fs::remove_all(dir);
    if (bench::writeDiaryStore(dir, kPages) != 0) {
        state.SkipWithError("could not write the store");
        return;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    static std::map<int64_t, int> added;  // new days taken so far, per benchmark
    int& n = added[state.range(0) * 2 + state.range(1)];
    const long syncsBefore = gSyncs;
    gSkipSync = variant == saveSyncsSkipped;
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string key = newDay ? bench::keyAfterStore(++n) : bench::lastPageKey();
        const diary::PageRecord record = editedPage(++seed);
        state.ResumeTiming();
        bool ok = variant == floorPlain || variant == floorSynced
                      ? floorSave(key, record, newDay, variant == floorSynced)
                      : diary::saveRecord(key, record) == diary::SaveOutcome::saved;
        if (!ok) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    gSkipSync = false;
    if (state.iterations() > 0)
        state.counters["fsyncs"] =
            static_cast<double>(gSyncs - syncsBefore) / static_cast<double>(state.iterations());
    state.SetLabel(kLabels[variant]);
    fs::current_path(previous);
    fs::remove_all(dir);
}
BENCHMARK(BM_PageSave)
    ->ArgsProduct({{floorPlain, floorSynced, saveSyncsSkipped, save}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchDir scratch;
    return bench::runBenchmarks(argc, argv, [&] {
        headless::install();
        mouseActive = false;
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        return 0;
    });
}
