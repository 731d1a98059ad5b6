// The history files' reader, writer and remover on any bytes: the reader lists only
// records that parse, at their places; an append after any damage is found again whole
// with every whole record before it; removing it gives back just those whole records.
// Input: one byte choosing the kind (a page or an address-book entry), then the file.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/book/book_history.h"
#include "store/diary/page_history.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Moves the process into a scratch directory for one input, because the history names are relative
// paths. The destructor restores the old working directory on each normal return; a failed
// FUZZ_CHECK aborts, so neither it nor the final removal runs then.
class InScratch {
  public:
    InScratch() : previous_(std::filesystem::current_path()) {
        // Initialised once per process, so the directory and both hooks are shared by all inputs.
        static const std::string dir = [] {
            char tmpl[] = "/tmp/velmora-fuzz-history-XXXXXX";
            if (!mkdtemp(tmpl)) std::abort();
            setCriticalErrorHook(onCriticalError);
            setFreeSpaceHook([]() -> int64_t { return int64_t{1} << 40; });
            return std::string(tmpl);
        }();
        // Constructed after dir and therefore destroyed before it, so the path is still valid when
        // the removal runs.
        static const struct Removal {
            ~Removal() { std::filesystem::remove_all(dir); }
        } removal;
        std::filesystem::current_path(dir);
        // The directory outlives the input, so records left by the previous one must go before
        // this one is written.
        std::filesystem::remove_all("ARKIV");
        std::filesystem::create_directory("ARKIV");
    }
    ~InScratch() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// Damage is no error here: whatever the bytes, listing must return 0 and just give fewer entries.
std::vector<history::Entry> list(std::string_view file, const history::Kind& kind) {
    std::vector<history::Entry> entries;
    FUZZ_CHECK(history::listRecords(file, kind, entries) == 0);
    return entries;
}

// The records that are whole: listed, and their bytes read back.
std::vector<history::Entry> whole(std::string_view file, const history::Kind& kind) {
    std::vector<history::Entry> out;
    std::vector<uint8_t> payload(kind.payloadBytes);
    for (const auto& e : list(file, kind))
        if (history::readPayload(file, kind, e, payload.data()) == 0) out.push_back(e);
    return out;
}

// The offset is left out on purpose: parseHeader sees only the header's bytes, and a removal may
// leave a record at another place.
bool sameRecord(const history::Entry& a, const history::Entry& b) {
    return a.subject == b.subject && a.when == b.when && a.origin == b.origin &&
           a.payloadCrc == b.payloadCrc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no kind to choose, and the payload fill below would take a
    // remainder by zero.
    if (size == 0) return 0;
    InScratch scratch;
    clearFileFaults();
    clearErrorState();
    const bool page = data[0] % 2 == 0;
    const history::Kind kind = page ? diary::kPageHistoryKind : kBookHistoryKind;
    const std::string_view name = page ? diary::kPageHistoryName : kBookHistoryName;
    const std::string_view fresh = page ? diary::kPageHistoryFresh : kBookHistoryFresh;
    const std::string host = page ? "ARKIV/120ASD12.VER" : "ARKIV/120asd12.cnc";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the listing opens the file.
    std::ofstream(host, std::ios::binary) << bytes;

    const int64_t recordSize = static_cast<int64_t>(history::kHeaderBytes + kind.payloadBytes);
    const std::vector<history::Entry> listed = list(name, kind);
    int64_t last = -1;
    for (const auto& e : listed) {
        // Records sit on a grid of recordSize and are listed in strictly rising order; starting
        // last at -1 lets offset 0 pass.
        FUZZ_CHECK(e.offset % recordSize == 0 && e.offset > last);
        // A record cut short by the end of the file must not be listed. This also keeps the
        // parseHeader call below inside bytes.
        FUZZ_CHECK(e.offset + recordSize <= static_cast<int64_t>(bytes.size()));
        history::Entry again;
        FUZZ_CHECK(history::parseHeader(reinterpret_cast<const uint8_t*>(bytes.data()) + e.offset,
                                        kind, again));
        FUZZ_CHECK(sameRecord(again, e));
        last = e.offset;
    }
    const std::vector<history::Entry> before = whole(name, kind);

    std::vector<uint8_t> payload(kind.payloadBytes);
    // Spreads the input over the payload, wrapping round: with size 3 the indexes run 0, 1, 2, 0.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = data[(i * 7) % size];
    const history::Item item{
        page ? "05091997.dat" : "", {1997, 9, 5, 12, 0, 0}, "fuzz", payload.data()};
    FUZZ_CHECK(history::appendRecords(name, kind, {&item, 1}) == history::AppendResult::appended);
    const std::vector<history::Entry> after = whole(name, kind);
    FUZZ_CHECK(after.size() == before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i) FUZZ_CHECK(after[i] == before[i]);
    std::vector<uint8_t> back(kind.payloadBytes);
    FUZZ_CHECK(history::readPayload(name, kind, after.back(), back.data()) == 0);
    FUZZ_CHECK(back == payload);

    FUZZ_CHECK(history::removeRecord(name, fresh, kind, after.back()) == 0);
    // Uses list, not whole: with three records listed but two whole, the removal must leave
    // exactly two listed, the damaged one gone as well.
    const std::vector<history::Entry> removed = list(name, kind);
    FUZZ_CHECK(removed.size() == before.size());
    for (size_t i = 0; i < before.size(); ++i) FUZZ_CHECK(sameRecord(removed[i], before[i]));
    // The same entry a second time is no longer there, which must be answered with 1, not 0.
    FUZZ_CHECK(history::removeRecord(name, fresh, kind, after.back()) == 1);
    return 0;
}
