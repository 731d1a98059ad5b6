// The address book at its full size: 255 entries, on the headless console.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "addressbook/address_book.h"
#include "addressbook/book.h"
#include "bench/bench_data.h"
#include "bench/heap_meter.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/book/address_record.h"
#include "store/book/book_store.h"

namespace {

const std::filesystem::path kBook = std::filesystem::path("ARKIV") / "120asd12.rub";

bench::BookOrder orderOf(const benchmark::State& state) {
    return state.range(0) == 0 ? bench::BookOrder::reverse : bench::BookOrder::sorted;
}

// The loader takes each entry in front of the ones read before it, so a file stored in
// reverse order arrives sorted and a sorted file arrives reversed: both are measured.
void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "stored in reverse order" : "stored in sort order");
    state.counters["entries"] = bench::kBookEntries;
}

bool writeTheBook(benchmark::State& state) {
    if (bench::writeBook(kBook, bench::kBookEntries, orderOf(state)) == 0) return true;
    state.SkipWithError("could not write the book");
    return false;
}

// A whole visit: the book is read and sorted, the first entry shown, Esc leaves; nothing
// changed, so nothing is written.
void BM_AddressBook_Visit(benchmark::State& state) {
    if (!writeTheBook(state)) return;
    const auto bookBytes = std::filesystem::file_size(kBook);
    for (auto _ : state) {
        // The browse screen drops keys typed before it is drawn; a mouse state comes first.
        headless::mouseAt(1, 25, 0);
        headless::key(key::esc);
        try {
            runAddressBook();
        } catch (const headless::ScriptExhausted&) {
            state.SkipWithError("the address book did not leave on Esc");
            break;
        }
        if (!headless::backend().script.empty()) {
            state.SkipWithError("the address book left before reading Esc");
            break;
        }
    }
    if (std::filesystem::file_size(kBook) != bookBytes)
        state.SkipWithError("a visit without changes rewrote the book");
    label(state);
}
BENCHMARK(BM_AddressBook_Visit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The book functions alone: load (which sorts), sort again, save, free.
void BM_AddressBook_LoadSortSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        bool written = writeTheBook(state);  // the save leaves the file sorted
        state.ResumeTiming();
        if (!written) break;
        if (initBook() != 0) {
            state.SkipWithError("initBook failed");
            break;
        }
        loadBook();
        sortBook();
        int loaded = addressBookState.book.count;
        saveBook();
        freeBook();
        if (loaded != bench::kBookEntries ||
            std::filesystem::file_size(kBook) != kRecordSize * bench::kBookEntries) {
            state.SkipWithError("the book did not come back whole");
            break;
        }
    }
    label(state);
}
BENCHMARK(BM_AddressBook_LoadSortSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading the book into memory, which sorts it.
void BM_AddressBook_Load(benchmark::State& state) {
    if (!writeTheBook(state)) return;
    for (auto _ : state) {
        if (initBook() != 0) {
            state.SkipWithError("initBook failed");
            break;
        }
        loadBook();
        if (addressBookState.book.count != bench::kBookEntries) {
            state.SkipWithError("the book did not come in whole");
            break;
        }
        freeBook();
    }
    label(state);
}
BENCHMARK(BM_AddressBook_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Only the sort, on the book as the loader left it; the entries are put back in their
// loaded order outside the timing.
void BM_AddressBook_Sort(benchmark::State& state) {
    if (!writeTheBook(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        initBook();
        loadBook();  // sorts; undone below so that the timed sort starts from the load order
        for (int i = 1, j = addressBookState.book.count; i < j; ++i, --j)
            if (state.range(0) == 1) exchangeRecords(i, j);
        state.ResumeTiming();
        sortBook();
        state.PauseTiming();
        freeBook();
        state.ResumeTiming();
    }
    label(state);
}
BENCHMARK(BM_AddressBook_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The cost of a book save against what writing the same bytes costs, on whatever file
// system holds the temporary directory (TMPDIR): the floor writes the 255 entries to a new
// file and renames it over the book; with the file synced it is what a save cost before
// the directory was synced too; with ARKIV synced after the rename, what the sync adds;
// the save itself also reads the book on disk and merges the visit's change into it.
enum SaveVariant { floorUnsynced = 0, floorFileSynced = 1, floorBothSynced = 2, realSave = 3 };

bool syncArkiv() {
    int fd = ::open("ARKIV", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool writeAndRename(const std::vector<AddressRecord>& records, bool syncFile, bool syncDir) {
    const char* fresh = "ARKIV/120asd12.new";
    int fd = ::open(fresh, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<uint8_t> bytes(records.size() * kRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i)
        encodeRecord(records[i], bytes.data() + i * kRecordSize);
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (syncFile) ok = ok && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(fresh, kBook.c_str()) == 0;
    return ok && (!syncDir || syncArkiv());
}

void BM_AddressBook_Save(benchmark::State& state) {
    const auto variant = static_cast<SaveVariant>(state.range(0));
    if (bench::writeBook(kBook, bench::kBookEntries, bench::BookOrder::sorted) != 0) {
        state.SkipWithError("could not write the book");
        return;
    }
    std::vector<AddressRecord> loaded;
    if (readBookFile(loaded, kMaxBookFileRecords) != 1) {
        state.SkipWithError("could not read the book");
        return;
    }
    std::vector<AddressRecord> changed = loaded;
    bool flip = false;
    for (auto _ : state) {
        // One entry changed each time, so every save has something to write.
        flip = !flip;
        setField(changed[0], 2, flip ? "Anna" : "Bice");
        bool ok = true;
        if (variant == realSave) {
            BookSaveResult r = saveVisitChanges(loaded, changed);
            ok = r.status == 0 && !r.diskChanged && r.total == bench::kBookEntries;
        } else {
            ok = writeAndRename(changed, variant != floorUnsynced, variant == floorBothSynced);
        }
        if (!ok) {
            state.SkipWithError("the save failed");
            break;
        }
        loaded = changed;
    }
    const char* labels[] = {"floor: write + rename", "floor + file synced (the save before)",
                            "floor + file and ARKIV synced", "save: read + merge + both synced"};
    state.SetLabel(labels[variant]);
}
BENCHMARK(BM_AddressBook_Save)
    ->Arg(floorUnsynced)
    ->Arg(floorFileSynced)
    ->Arg(floorBothSynced)
    ->Arg(realSave)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchDir scratch;
    return bench::runBenchmarks(argc, argv, [&] {
        std::filesystem::create_directory(scratch.path() / "ARKIV");
        headless::install();
        mouseActive = false;
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        return 0;
    });
}
