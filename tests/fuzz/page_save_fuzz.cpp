// The page save under injected faults, on small and damaged stores: whatever fails, a save
// changes only its own record. Every other day loads as before; a save that succeeded
// loads back as saved; a save that failed leaves its own day as it was (a new page absent),
// and no save is left for the next program to take back.
// Input: the index lines (a count, then for each a key choice and a line end), the
// archive's length, the day saved, the fault (operation, calls let through, error), then
// the bytes of the saved record and of the archive.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/diary/page_store.h"
#include "store/diary/save_journal.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::array<const char*, 6> kKeys = {"01011997.dat", "02011997.dat", "05091997.dat",
                                          "31121999.dat", "29021996.dat", "bad line"};
constexpr std::array<FileOp, 10> kOps = {
    FileOp::open,  FileOp::read, FileOp::write,  FileOp::seek,     FileOp::flush,
    FileOp::close, FileOp::sync, FileOp::buffer, FileOp::truncate, FileOp::remove};
constexpr std::array<int, 4> kErrors = {ENOSPC, EACCES, EIO, EROFS};
constexpr std::array<const char*, 4> kNames = {"120asd12.ind", "120asd12.dat", "120asd12.jnl", ""};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// The store's names are relative: each input runs in a scratch directory, and the
// fuzzer's own relative paths are given back their directory afterwards.
class InScratch {
  public:
    InScratch() : previous_(std::filesystem::current_path()) {
        static const std::string dir = [] {
            char tmpl[] = "/tmp/velmora-fuzz-save-XXXXXX";
            if (!mkdtemp(tmpl)) std::abort();
            setCriticalErrorHook(onCriticalError);
            setFreeSpaceHook([]() -> int64_t { return int64_t{1} << 40; });
            return std::string(tmpl);
        }();
        // The scratch directory goes when the run ends.
        static const struct Removal {
            ~Removal() { std::filesystem::remove_all(dir); }
        } removal;
        // Each input is a store of its own, as a fresh program would meet it: three
        // directories in turn, so the previous input's files still hold their inodes and
        // the store's kept index can never take a new index for the old one grown.
        static unsigned run = 0;
        const std::filesystem::path slot = std::filesystem::path(dir) / std::to_string(run++ % 3);
        std::filesystem::remove_all(slot);
        std::filesystem::create_directory(slot);
        std::filesystem::current_path(slot);
    }
    ~InScratch() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

struct Loaded {
    int result;
    diary::PageRecord record;
};

Loaded load(const char* key) {
    Loaded l{};
    diary::PageFound found;
    l.result = diary::tryLoadRecord(key, l.record, found);
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    clearFileFaults();
    Reader in{data, size};
    std::string index;
    std::array<bool, kKeys.size()> indexed{};
    const int lines = in.next() % 8;
    for (int i = 0; i < lines; ++i) {
        uint8_t b = in.next();
        indexed[b % kKeys.size()] = true;
        index += kKeys[b % kKeys.size()];
        if (i + 1 < lines || (b & 0x40) == 0) index += (b & 0x80) ? "\n" : "\r\n";
    }
    const size_t archiveLength = in.next() * 100u;
    const char* saved = kKeys[in.next() % 5];
    const uint8_t op = in.next(), skip = in.next(), error = in.next();
    diary::PageRecord record;
    for (auto& b : record) b = in.next();
    std::string archive(archiveLength, '\0');
    for (auto& b : archive) b = static_cast<char>(in.next());

    std::filesystem::create_directory("ARKIV");
    if (lines > 0) std::ofstream("ARKIV/120ASD12.IND", std::ios::binary) << index;
    if (archiveLength > 0) std::ofstream("ARKIV/120ASD12.DAT", std::ios::binary) << archive;

    std::array<Loaded, kKeys.size()> before;
    for (size_t k = 0; k < kKeys.size(); ++k) before[k] = load(kKeys[k]);

    constexpr unsigned kChoices = kOps.size() + 1;  // the last: no fault
    if (op % kChoices != kOps.size())
        injectFileFault({kOps[op % kChoices], kNames[(op / kChoices) % kNames.size()],
                         kErrors[error % 4], skip % 16, 1});
    clearErrorState();
    const diary::SaveOutcome outcome = diary::trySaveRecord(saved, record);
    clearFileFaults();
    clearErrorState();
    FUZZ_CHECK(outcome != diary::SaveOutcome::changedElsewhere);  // nothing was expected

    for (size_t k = 0; k < kKeys.size(); ++k) {
        const Loaded now = load(kKeys[k]);
        if (std::string_view(kKeys[k]) == saved) {
            if (outcome == diary::SaveOutcome::saved) {
                FUZZ_CHECK(now.result == 0);
                FUZZ_CHECK(now.record == record);
            } else {
                // A failed save is taken back whole: the day's page as it was.
                FUZZ_CHECK(now.result == before[k].result);
                FUZZ_CHECK(now.result != 0 || now.record == before[k].record);
                if (!indexed[k]) FUZZ_CHECK(now.result != 0);  // a failed add left no page
            }
            continue;
        }
        // A record that was there is unchanged; one that was not (the archive missing or
        // short) may now read as blank cells, the padding before the saved record.
        if (before[k].result == 0) {
            FUZZ_CHECK(now.result == 0);
            FUZZ_CHECK(now.record == before[k].record);
        } else if (now.result == 0) {
            diary::PageRecord blank;
            diary::blankRecord(blank.data());
            FUZZ_CHECK(now.record == blank);
        }
    }
    FUZZ_CHECK(!diary::interruptedSavePending());  // the loads took back what was left
    return 0;
}
