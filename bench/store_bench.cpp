// The diary store at its full size: a page a day for a century, on the headless console.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "date/date_walk.h"
#include "diary/monthview/month_view.h"
#include "diary/store/page_store.h"
#include "diary/store/store_format.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"

namespace {

const std::filesystem::path kIndex = std::filesystem::path("ARKIV") / "120ASD12.IND";
const std::filesystem::path kArchive = std::filesystem::path("ARKIV") / "120ASD12.DAT";

// The editor's page on screen rows 4 to 23: a changed line of text on blank cells.
void showEditedPage(int seed) {
    auto& cells = videoMemory().cells;
    for (int row = kPageFirstRow; row <= kPageLastRow; ++row)
        for (Cell& cell : cells[row - 1]) cell = Cell{kBlankChar, kBlankAttr};
    char line[32];
    int n = std::snprintf(line, sizeof line, "Appunto numero %d", seed);
    for (int i = 0; i < n; ++i) cells[kPageFirstRow - 1][2 + i].ch = static_cast<uint8_t>(line[i]);
}

// What the editor hands the store: rows 4 to 23.
diary::PageRecord pageOnScreen() {
    diary::PageRecord record;
    saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.data());
    return record;
}

void addStoreCounters(benchmark::State& state) {
    state.counters["pages"] = bench::kCenturyPages;
}

void BM_SavePage_New(benchmark::State& state) {
    const auto indexBytes = std::filesystem::file_size(kIndex);
    const auto archiveBytes = std::filesystem::file_size(kArchive);
    int seed = 0;
    for (auto _ : state) {
        showEditedPage(++seed);
        if (diary::saveRecord(bench::kNewPageKey, pageOnScreen()) != diary::SaveOutcome::saved) {
            state.SkipWithError("savePage of a new page failed");
            break;
        }
        // Back to the century store, so that every save adds the same 36,501st page.
        state.PauseTiming();
        if (std::filesystem::file_size(kArchive) != archiveBytes + kPageRecordBytes) {
            state.SkipWithError("the new page was not appended");
            break;
        }
        std::filesystem::resize_file(kIndex, indexBytes);
        std::filesystem::resize_file(kArchive, archiveBytes);
        state.ResumeTiming();
    }
    addStoreCounters(state);
}
BENCHMARK(BM_SavePage_New)->Unit(benchmark::kMicrosecond);

// The store's last page: the index is read to its end to find it.
void BM_SavePage_Existing(benchmark::State& state) {
    const std::string key = bench::lastPageKey();
    const auto archiveBytes = std::filesystem::file_size(kArchive);
    int seed = 0;
    for (auto _ : state) {
        showEditedPage(++seed);
        if (diary::saveRecord(key, pageOnScreen()) != diary::SaveOutcome::saved) {
            state.SkipWithError("savePage of an existing page failed");
            break;
        }
    }
    if (std::filesystem::file_size(kArchive) != archiveBytes)
        state.SkipWithError("a save of an existing page changed the archive's length");
    addStoreCounters(state);
}
BENCHMARK(BM_SavePage_Existing)->Unit(benchmark::kMicrosecond);

void BM_LoadPage_Last(benchmark::State& state) {
    const std::string key = bench::lastPageKey();
    diary::PageRecord record;
    diary::PageFound found;
    for (auto _ : state) {
        if (diary::loadRecord(key, record, found) != 0 || !found.stored) {
            state.SkipWithError("loadPage of the last page failed");
            break;
        }
    }
    addStoreCounters(state);
}
BENCHMARK(BM_LoadPage_Last)->Unit(benchmark::kMicrosecond);

// December 2026, the store's last month: every day marked.
void BM_MonthView_Open(benchmark::State& state) {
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
    addStoreCounters(state);
}
BENCHMARK(BM_MonthView_Open)->Unit(benchmark::kMicrosecond);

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
