#include "store/diary/page_batch.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/save_guard.h"
#include "store/diary/page_history.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "store/history/history_file.h"
#include "store/store_lock.h"

namespace diary {
namespace {

constexpr int kInvalidValue = 13;

// One page of a batch and where it goes.
struct Placed {
    const PageToSave* page = nullptr;
    int64_t line = -1;  // -1: a new page
    int64_t offset = 0;
    PageRecord stored{};  // what the archive holds there (blank cells beyond it)
    int storedBytes = 0;  // how many of them it holds
};

// The store as the batch finds it, read under the lock: the first line of every key of
// the batch, how many lines the index has and whether its last one is ended.
struct Found {
    bool indexExists = false, archiveExists = false;
    int64_t indexLength = 0, archiveLength = 0;
    int64_t lines = 0;
    bool endsOpen = false;
    std::string closing;  // what ends the last line when it is open
};

int scanIndex(std::vector<Placed>& placed, Found& found) {
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readBinary) != 0) {
        if (errorState.hardError || lastDosError() != kDosFileNotFound)
            return recordFileFailure(kDiaryIndexName, lastDosError());
        clearErrorState();
        return 0;
    }
    found.indexExists = true;
    found.indexLength = index.size();
    if (found.indexLength < 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, kDosReadError);
    std::unordered_map<std::string_view, Placed*> byKey;
    for (Placed& p : placed) byKey[p.page->key] = &p;
    const int result = forEachIndexLine(
        index,
        [&](std::string_view line, int64_t number) {
            found.lines = number + 1;
            if (line.size() != static_cast<std::size_t>(kPageKeyLength)) return true;
            auto it = byKey.find(line);
            if (it != byKey.end() && it->second->line < 0) it->second->line = number;
            return true;
        },
        &found.endsOpen);
    if (result != 0 || errorState.hardError ||
        (found.endsOpen && closeOpenLine(index, found.indexLength, found.closing) != 0))
        return recordFileFailure(kDiaryIndexName, kDosReadError);
    return 0;
}

// What the archive holds where each page that is in the store goes (offsets ascending).
int readStored(std::vector<Placed*>& inPlace, const Found& found) {
    if (inPlace.empty()) return 0;
    DosFile archive;
    if (archive.open(kDiaryArchiveName, FileMode::readBinary) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    if (archive.setBuffer(64 << 10) != 0) {
        errorState.errorNumber = kDosNoMemory;
        return -1;
    }
    for (Placed* p : inPlace) {
        const int64_t held =
            std::clamp<int64_t>(found.archiveLength - p->offset, 0, kPageRecordBytes);
        p->storedBytes = static_cast<int>(held);
        long got = held > 0 ? readRecord(archive, p->offset, p->stored.data()) : 0;
        if (got < 0 || errorState.hardError)
            return recordFileFailure(kDiaryArchiveName, kDosReadError);
        blankRecord(p->stored.data(), static_cast<int>(std::min<long>(got, held)));
    }
    return 0;
}

int writeIndex(const Found& found, const std::string& lines) {
    if (lines.empty()) return 0;
    DosFile index;
    const FileMode mode = found.indexExists ? FileMode::updateBinary : FileMode::createExclusive;
    if (index.open(kDiaryIndexName, mode) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, lastDosError());
    if (index.seek(found.indexLength) != 0 || index.write(lines.data(), lines.size()) != 0 ||
        errorState.hardError || index.sync() != 0 || index.close() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, kDosWriteError);
    return 0;
}

// What a batch writes past the archive's end at most at once: as much as its own records
// take, however far past the end a record lies.
constexpr int64_t kTailPiece = static_cast<int64_t>(kBatchPages) * kPageRecordBytes;

// Every record in its place: those the archive holds in place, in ascending order, then
// everything past its end (blank records between) in pieces of kTailPiece; synced once.
int writeArchive(const Found& found, const std::vector<Placed*>& byOffset, int64_t end) {
    DosFile archive;
    const FileMode mode = found.archiveExists ? FileMode::updateBinary : FileMode::writeBinary;
    if (archive.open(kDiaryArchiveName, mode) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    const int64_t length = found.archiveLength;
    for (const Placed* p : byOffset) {
        const int64_t inside = std::clamp<int64_t>(length - p->offset, 0, kPageRecordBytes);
        if (inside > 0 &&
            (archive.seek(p->offset) != 0 ||
             archive.write(p->page->record.data(), static_cast<std::size_t>(inside)) != 0 ||
             errorState.hardError))
            return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    }
    std::vector<uint8_t> piece;
    for (int64_t from = length; from < end; from += static_cast<int64_t>(piece.size())) {
        piece.resize(static_cast<std::size_t>(std::min(end - from, kTailPiece)));
        const int64_t to = from + static_cast<int64_t>(piece.size());
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = (from + static_cast<int64_t>(i)) % 2 == 0 ? kBlankChar : kBlankAttr;
        for (const Placed* p : byOffset) {
            const int64_t a = std::max(p->offset, from);
            const int64_t b = std::min(p->offset + kPageRecordBytes, to);
            if (a < b)
                std::copy(p->page->record.begin() + (a - p->offset),
                          p->page->record.begin() + (b - p->offset),
                          piece.begin() + static_cast<std::ptrdiff_t>(a - from));
        }
        if (archive.seek(from) != 0 || archive.write(piece.data(), piece.size()) != 0 ||
            errorState.hardError)
            return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    }
    if (archive.sync() != 0 || errorState.hardError || archive.close() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    return 0;
}

// One batch, under the exclusive lock: pages with distinct keys.
SaveOutcome saveBatch(std::vector<Placed>& placed, KeepReplaced keep) {
    Found found;
    if (scanIndex(placed, found) != 0) return SaveOutcome::failed;
    if (fileLength(kDiaryArchiveName, found.archiveLength) == 0)
        found.archiveExists = true;
    else if (errorState.hardError || lastDosError() != kDosFileNotFound) {
        recordFileFailure(kDiaryArchiveName, lastDosError());
        return SaveOutcome::failed;
    }
    clearErrorState();

    // New pages after every line and every record (as a single save places one).
    const int64_t firstNew =
        std::max(found.lines, (found.archiveLength + kPageRecordBytes - 1) / kPageRecordBytes);
    std::string lines;
    if (std::any_of(placed.begin(), placed.end(), [](const Placed& p) { return p.line < 0; })) {
        lines += found.closing;
        for (int64_t n = found.lines; n < firstNew; ++n) lines += "\r\n";
    }
    int64_t next = firstNew, end = found.archiveLength;
    std::vector<Placed*> byOffset, inPlace;
    for (Placed& p : placed) {
        if (p.line < 0) {
            p.offset = recordOffset(next++);
            lines.append(p.page->key);
            lines += "\r\n";
        } else {
            p.offset = recordOffset(p.line);
            inPlace.push_back(&p);
        }
        byOffset.push_back(&p);
        end = std::max(end, p.offset + kPageRecordBytes);
    }
    auto ascending = [](const Placed* a, const Placed* b) { return a->offset < b->offset; };
    std::sort(byOffset.begin(), byOffset.end(), ascending);
    std::sort(inPlace.begin(), inPlace.end(), ascending);
    if (readStored(inPlace, found) != 0) return SaveOutcome::failed;
    // A record the archive holds already as it is needs no write.
    auto same = [](const Placed* p) {
        return p->storedBytes == kPageRecordBytes && p->stored == p->page->record;
    };
    std::erase_if(byOffset, same);
    std::erase_if(inPlace, same);
    if (byOffset.empty()) return SaveOutcome::saved;

    // What the batch replaces: kept in the history (a page with text that changes), else
    // in the journal.
    BatchIntent batch;
    batch.indexLength = found.indexLength;
    batch.archiveLength = found.archiveLength;
    batch.indexExisted = found.indexExists;
    batch.archiveExisted = found.archiveExists;
    batch.indexLimit = found.indexLength + static_cast<int64_t>(lines.size());
    batch.archiveLimit = end;
    const history::Stamp when = history::now();
    std::vector<history::Item> kept;
    for (const Placed* p : inPlace) {
        if (p->storedBytes == 0) continue;
        SaveIntent r;
        r.key = p->page->key;
        r.recordOffset = p->offset;
        r.replacedBytes = p->storedBytes;
        std::copy(p->stored.begin(), p->stored.end(), r.replaced);
        const bool keepIt = keep == KeepReplaced::yes && p->stored != p->page->record &&
                            !recordIsBlankPage(p->stored.data());
        r.keptIn = keepIt ? KeptIn::pageHistory : KeptIn::journal;
        if (keepIt) kept.push_back({p->page->key, when, history::origin(), p->stored.data()});
        batch.replaced.push_back(std::move(r));
    }
    // The journal too, while the batch runs: it may hold thousands of records.
    const int64_t adding =
        static_cast<int64_t>(lines.size()) + (end - found.archiveLength) +
        static_cast<int64_t>(kept.size()) * (history::kHeaderBytes + kPageRecordBytes);
    if (checkRoomForSave(adding, batchJournalBytes(batch)) != 0 || probeDataDir() != 0)
        return SaveOutcome::failed;
    if (!kept.empty()) {
        const SaveOutcome afterKeeping =
            saveAfterKeeping(history::appendRecords(kPageHistoryName, kPageHistoryKind, kept));
        if (afterKeeping != SaveOutcome::saved) return afterKeeping;
    }

    if (beginBatchSave(batch) != 0) return SaveOutcome::failed;
    int written = writeIndex(found, lines) == 0 && writeArchive(found, byOffset, end) == 0 ? 0 : -1;
    // A file the batch created: its name reaches the device too.
    if (written == 0 && (!found.indexExists || !found.archiveExists) &&
        (syncDirectory(kDataDirName) != 0 || errorState.hardError))
        written = recordFileFailure(kDataDirName, kDosWriteError);
    if (written != 0 || endSave() != 0) {
        // Taken back; the failure told stays the batch's own.
        const ErrorState failure = errorState;
        clearErrorState();
        undoBatchSave(batch);
        errorState = failure;
        return SaveOutcome::failed;
    }
    return SaveOutcome::saved;
}

}  // namespace

PagesSaved trySaveRecords(std::span<const PageToSave> pages, KeepReplaced keep) {
    clearErrorState();
    PagesSaved result;
    for (const PageToSave& p : pages)
        if (p.key.size() != static_cast<std::size_t>(kPageKeyLength)) {
            errorState.errorNumber = kInvalidValue;
            result.outcome = SaveOutcome::failed;
            return result;
        }
    if (pages.empty()) return result;

    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;
        result.outcome = SaveOutcome::failed;
        return result;
    }
    SaveGuard whole;
    if (finishInterruptedSave() != 0) {
        result.outcome = SaveOutcome::failed;
        return result;
    }
    while (result.saved < pages.size()) {
        const std::span<const PageToSave> batch =
            pages.subspan(result.saved, std::min(kBatchPages, pages.size() - result.saved));
        // A key given twice: its last page, once.
        std::unordered_map<std::string_view, std::size_t> last;
        for (std::size_t i = 0; i < batch.size(); ++i) last[batch[i].key] = i;
        std::vector<Placed> placed;
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (last[batch[i].key] == i) placed.push_back({&batch[i]});
        clearErrorState();
        result.outcome = saveBatch(placed, keep);
        if (result.outcome != SaveOutcome::saved) return result;
        result.saved += batch.size();
    }
    return result;
}

}  // namespace diary
