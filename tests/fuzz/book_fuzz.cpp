// The address book's loader and its merge. The first byte chooses:
// - even: the rest is a book file; velmora's loader takes in every whole record (a short
//   trailing piece ignored), keeps what it read as the visit's snapshot in file order,
//   and leaves the book sorted;
// - odd: three small books (what a visit loaded, its book at the end, the disk's) made
//   from few letters so that entries meet often; the merge drops nothing on disk that the
//   visit did not remove, keeps every entry the visit added, is sorted, and checks
//   against a plain count of entries by their text bytes and identity.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addressbook/book.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "store/book/book_merge.h"
#include "store/book/entry_identity.h"
#include "store/book/record_order.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Book = std::vector<AddressRecord>;

// A scratch ARKIV, current for the whole run, removed at exit.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-book-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::create_directory(dir / "ARKIV");
        std::filesystem::current_path(dir);
        headless::install();
        mouseActive = false;
        setCriticalErrorHook(onCriticalError);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(dir, ec);
    }
};

std::string textOf(const AddressRecord& r) {
    return std::string(r.text.data(), r.text.size());
}

// Text and identity: what makes an entry.
std::string wholeOf(const AddressRecord& r) {
    return textOf(r) + std::string(r.next.begin(), r.next.end());
}

void checkSorted(const Book& b) {
    for (std::size_t i = 1; i < b.size(); ++i) FUZZ_CHECK(compareRecords(b[i - 1], b[i]) <= 0);
}

void fuzzLoader(const uint8_t* data, std::size_t size) {
    static Scratch scratch;
    {
        std::ofstream out("ARKIV/120asd12.rub", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FUZZ_CHECK(initBook() == 0);
    loadBook();
    const AddressBook& book = addressBookState.book;
    const std::size_t whole = size / kRecordSize;
    FUZZ_CHECK(!book.partial);
    FUZZ_CHECK(static_cast<std::size_t>(book.count) == whole);
    FUZZ_CHECK(book.loaded.size() == whole);
    Book inBook;
    for (int p = 1; p <= book.count; ++p) inBook.push_back(recordAt(p));
    checkSorted(inBook);
    std::map<std::string, int> file, shown;
    std::set<uint32_t> ids;
    for (std::size_t i = 0; i < whole; ++i) {
        // The snapshot is the file's records, in file order, byte for byte but for the
        // identity, which a record without one of its own is given.
        const uint8_t* raw = data + i * kRecordSize;
        FUZZ_CHECK(std::memcmp(&book.loaded[i], raw, kLinkOffset) == 0);
        const uint32_t id = entryId(book.loaded[i]);
        FUZZ_CHECK(id != 0 && ids.insert(id).second);
        AddressRecord asRead;
        decodeRecord(raw, asRead);
        if (entryId(asRead) == id) FUZZ_CHECK(asRead.next == book.loaded[i].next);
        ++file[wholeOf(book.loaded[i])];
    }
    // The book holds the snapshot's entries, identities included.
    for (const auto& r : inBook) ++shown[wholeOf(r)];
    FUZZ_CHECK(file == shown);
    freeBook();
}

// A record from three bytes: a surname and a first name from a few that differ in case
// only, and an identity from a few.
AddressRecord recordOf(const uint8_t* b) {
    static const char* const surnames[] = {"", "rossi", "ROSSI", "Rossi", "Bianchi", "b", "B", "Z"};
    static const char* const names[] = {"", "anna", "Anna", "Luca"};
    AddressRecord r = blankRecord();
    setField(r, field::surname, surnames[b[0] & 7]);
    setField(r, field::firstName, names[b[1] & 3]);
    r.next = {static_cast<uint8_t>(b[2] & 3), 0, 0, 0};
    return r;
}

void fuzzMerge(const uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t counts[2] = {data[0] % 9u, data[1] % 9u};
    std::size_t at = 2;
    Book parts[3];
    for (int part = 0; part < 3; ++part) {
        for (std::size_t n = 0; (part == 2 || n < counts[part]) && at + 3 <= size; ++n, at += 3)
            parts[part].push_back(recordOf(data + at));
    }
    const Book &loaded = parts[0], &final = parts[1], &disk = parts[2];
    MergeCounts c;
    const Book merged = mergeVisit(loaded, final, disk, &c);

    // The plain model: entries counted by their text bytes and identity.
    auto tally = [](const Book& b) {
        std::map<std::string, int> t;
        for (const auto& r : b) ++t[wholeOf(r)];
        return t;
    };
    auto S = tally(loaded), F = tally(final), D = tally(disk), M = tally(merged);
    std::map<std::string, int> want = D;
    int removed = 0, added = 0, gone = 0;
    for (const auto& [text, n] : S) {
        int extra = n - (F.count(text) ? F[text] : 0);
        if (extra <= 0) continue;
        removed += extra;
        int onDisk = want.count(text) ? want[text] : 0;
        int taken = extra < onDisk ? extra : onDisk;
        gone += extra - taken;
        want[text] = onDisk - taken;
        if (want[text] == 0) want.erase(text);
    }
    for (const auto& [text, n] : F) {
        int extra = n - (S.count(text) ? S[text] : 0);
        if (extra <= 0) continue;
        added += extra;
        want[text] += extra;
    }
    FUZZ_CHECK(M == want);
    FUZZ_CHECK(c.removed == removed && c.added == added && c.alreadyGone == gone);
    checkSorted(merged);
    // Alone on the book, the merge is the visit's own book.
    if (sameEntries(disk, loaded)) FUZZ_CHECK(M == F);
    const MergeCounts own = visitChanges(loaded, final);
    FUZZ_CHECK(own.added == added && own.removed == removed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        fuzzLoader(data + 1, size - 1);
    else
        fuzzMerge(data + 1, size - 1);
    return 0;
}
