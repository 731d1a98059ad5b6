// What the history costs, in one run on the file system of the temporary directory
// (TMPDIR; history_bench.sh runs it on tmpfs): a page save that keeps the record it
// replaces against the same save without the history, and the versions window opened on
// a history of 100,000 versions of the day against a floor that reads the same headers.
// Printed, never asserted; see history_bench.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "diary/editor/editor_state.h"
#include "diary/editor/versions_window.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/diary/page_history.h"
#include "store/diary/page_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;
constexpr int kVersions = 100000;

diary::PageRecord editedPage(int seed) {
    diary::PageRecord record;
    diary::blankRecord(record.data());
    char line[32];
    int n = std::snprintf(line, sizeof line, "Appunto numero %d", seed);
    for (int i = 0; i < n; ++i)
        record[static_cast<size_t>(2 * (2 + i))] = static_cast<uint8_t>(line[i]);
    return record;
}

// A store of kPages days; every iteration replaces the last one with a new text, so each
// save with the history appends a version.
void BM_PageSave(benchmark::State& state) {
    const bool keep = state.range(0) != 0;
    const fs::path dir = fs::current_path() / ("save-" + std::to_string(state.range(0)));
    fs::remove_all(dir);
    if (bench::writeDiaryStore(dir, kPages) != 0) {
        state.SkipWithError("could not write the store");
        return;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const std::string key = bench::lastPageKey();
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const diary::PageRecord record = editedPage(++seed);
        state.ResumeTiming();
        const auto kept = keep ? diary::KeepReplaced::yes : diary::KeepReplaced::no;
        if (diary::trySaveRecord(key, record, nullptr, kept) != diary::SaveOutcome::saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetLabel(keep ? "save keeping the replaced page" : "save without the history");
    fs::current_path(previous);
    fs::remove_all(dir);
}
BENCHMARK(BM_PageSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// kVersions versions of one day, written as the history's own writer lays them out.
const fs::path& historyDir() {
    static const fs::path dir = [] {
        const fs::path d = fs::current_path() / "versions";
        fs::create_directories(d / "ARKIV");
        const std::string key = bench::lastPageKey();
        const std::size_t size = history::kHeaderBytes + kPageRecordBytes;
        std::vector<uint8_t> chunk(1000 * size);
        int fd = ::open((d / "ARKIV" / "120ASD12.VER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int done = 0; fd >= 0 && done < kVersions; done += 1000) {
            for (int i = 0; i < 1000; ++i) {
                const diary::PageRecord page = editedPage(done + i);
                const history::Item item{key,
                                         {2026, 12, 31, 12, (done + i) / 60 % 60, (done + i) % 60},
                                         "velmora",
                                         page.data()};
                uint8_t* at = chunk.data() + i * size;
                history::formatHeader(item, diary::kPageHistoryKind, at);
                std::copy(page.begin(), page.end(), at + history::kHeaderBytes);
            }
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
        }
        if (fd >= 0) ::close(fd);
        return d;
    }();
    return dir;
}

// F7 in the editor: the day's versions listed, the window drawn with its first rows, Esc.
void BM_OpenVersions(benchmark::State& state) {
    const fs::path previous = fs::current_path();
    fs::current_path(historyDir());
    editor.visit = EditorVisit{};
    editor.visit.pageKey = bench::lastPageKey();
    for (auto _ : state) {
        headless::key(key::esc);
        showPageVersions();
    }
    state.SetLabel("versions window, 100000 versions");
    fs::current_path(previous);
}
BENCHMARK(BM_OpenVersions)->Unit(benchmark::kMillisecond);

// The floor: every header of the same file read with one pread each.
void BM_ReadHeaders(benchmark::State& state) {
    const fs::path file = historyDir() / "ARKIV" / "120ASD12.VER";
    const std::size_t size = history::kHeaderBytes + kPageRecordBytes;
    for (auto _ : state) {
        int fd = ::open(file.c_str(), O_RDONLY);
        uint8_t header[history::kHeaderBytes];
        int whole = 0;
        for (off_t at = 0; ::pread(fd, header, sizeof header, at) == sizeof header;
             at += static_cast<off_t>(size))
            ++whole;
        ::close(fd);
        benchmark::DoNotOptimize(whole);
    }
    state.SetLabel("floor: pread of every header");
}
BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);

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
