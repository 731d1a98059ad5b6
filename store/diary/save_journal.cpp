#include "store/diary/save_journal.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "errors/error_state.h"
#include "platform/save_guard.h"
#include "store/diary/page_history.h"
#include "store/history/history_file.h"
#include "store/store_lock.h"

namespace diary {
namespace {

constexpr std::size_t kHeaderBytes = 64;
constexpr std::string_view kMagic = "VJN1";
constexpr std::size_t kKeyAt = 4, kIndexAt = 16, kArchiveAt = 24, kOffsetAt = 32;
constexpr std::size_t kCountAt = 40, kRecordCrcAt = 44, kKeptAt = 48, kFilesAt = 49,
                      kIndexLimitAt = 52, kHeaderCrcAt = 60;

using Header = std::array<uint8_t, kHeaderBytes>;

constexpr std::string_view kBatchMagic = "VJB1";
constexpr std::size_t kBatchCountAt = 4, kBatchIndexAt = 8, kBatchArchiveAt = 16,
                      kBatchIndexLimitAt = 24, kBatchArchiveLimitAt = 32, kBatchFilesAt = 40;

void put(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

Header headerOf(const SaveIntent& intent) {
    Header h{};
    std::copy(kMagic.begin(), kMagic.end(), h.begin());
    std::copy_n(intent.key.begin(), std::min<std::size_t>(intent.key.size(), kPageKeyLength),
                h.begin() + kKeyAt);
    put(&h[kIndexAt], static_cast<uint64_t>(intent.indexLength), 8);
    put(&h[kArchiveAt], static_cast<uint64_t>(intent.archiveLength), 8);
    put(&h[kOffsetAt], static_cast<uint64_t>(intent.recordOffset), 8);
    put(&h[kCountAt], static_cast<uint64_t>(intent.replacedBytes), 4);
    put(&h[kRecordCrcAt], history::crc32Of(intent.replaced, kPageRecordBytes), 4);
    h[kKeptAt] = static_cast<uint8_t>(intent.keptIn);
    h[kFilesAt] =
        static_cast<uint8_t>((intent.indexExisted ? 1 : 0) | (intent.archiveExisted ? 2 : 0));
    put(&h[kIndexLimitAt], static_cast<uint64_t>(intent.indexLimit), 8);
    put(&h[kHeaderCrcAt], history::crc32Of(h.data(), kHeaderCrcAt), 4);
    return h;
}

// The intent a whole header describes; false when it is no whole header.
bool parseHeader(const Header& h, SaveIntent& intent, uint32_t& recordCrc) {
    if (!std::equal(kMagic.begin(), kMagic.end(), h.begin())) return false;
    if (get(&h[kHeaderCrcAt], 4) != history::crc32Of(h.data(), kHeaderCrcAt)) return false;
    intent.key.assign(reinterpret_cast<const char*>(&h[kKeyAt]), kPageKeyLength);
    intent.indexLength = static_cast<int64_t>(get(&h[kIndexAt], 8));
    intent.archiveLength = static_cast<int64_t>(get(&h[kArchiveAt], 8));
    intent.recordOffset = static_cast<int64_t>(get(&h[kOffsetAt], 8));
    intent.replacedBytes = static_cast<int>(get(&h[kCountAt], 4));
    recordCrc = static_cast<uint32_t>(get(&h[kRecordCrcAt], 4));
    intent.keptIn = static_cast<KeptIn>(h[kKeptAt]);
    intent.indexExisted = (h[kFilesAt] & 1) != 0;
    intent.archiveExisted = (h[kFilesAt] & 2) != 0;
    intent.indexLimit = static_cast<int64_t>(get(&h[kIndexLimitAt], 8));
    return intent.indexLength >= 0 && intent.archiveLength >= 0 && intent.recordOffset >= 0 &&
           intent.replacedBytes >= 0 && intent.replacedBytes <= kPageRecordBytes &&
           h[kKeptAt] <= static_cast<uint8_t>(KeptIn::pageHistory);
}

// The replaced record of the intent, from the page history: the last version of the day
// whose bytes have the CRC the journal names. 0, or -1 when it is not there whole.
int replacedFromHistory(const StoreFiles& f, SaveIntent& intent, uint32_t recordCrc) {
    std::vector<history::Entry> versions;
    if (history::listRecords(f.history, kPageHistoryKind, versions) != 0) return -1;
    for (auto it = versions.rbegin(); it != versions.rend(); ++it)
        if (it->subject == intent.key && it->payloadCrc == recordCrc &&
            history::readPayload(f.history, kPageHistoryKind, *it, intent.replaced) == 0)
            return 0;
    return -1;
}

// Puts one file back to length (and, for the archive, the replaced bytes back in place),
// synced. A file that is not there had nothing to take back.
int restore(const StoreFiles& f, std::string_view name, bool existed, int64_t length,
            std::span<const SaveIntent> replaced = {}) {
    if (!existed) {
        // Created by the save: it goes, and so does its name on the device.
        if (deleteFile(name) != 0 && (errorState.hardError || lastDosError() != kDosFileNotFound))
            return recordFileFailure(name, lastDosError());
        if (syncDirectory(f.directory) != 0 || errorState.hardError)
            return recordFileFailure(f.directory, kDosWriteError);
        return 0;
    }
    DosFile file;
    if (file.open(name, FileMode::updateBinary) != 0) {
        if (!errorState.hardError && lastDosError() == kDosFileNotFound) return 0;
        return recordFileFailure(name, lastDosError());
    }
    for (const SaveIntent& r : replaced)
        if (r.replacedBytes > 0 &&
            (file.seek(r.recordOffset) != 0 ||
             file.write(r.replaced, static_cast<std::size_t>(r.replacedBytes)) != 0 ||
             errorState.hardError))
            return recordFileFailure(name, kDosWriteError);
    int64_t size = file.size();
    if (size < 0) return recordFileFailure(name, kDosReadError);
    if (size > length && file.truncate(length) != 0) return recordFileFailure(name, kDosWriteError);
    if (file.sync() != 0 || file.close() != 0 || errorState.hardError)
        return recordFileFailure(name, kDosWriteError);
    return 0;
}

int emptyJournal(const StoreFiles& f = dataDirStore()) {
    DosFile journal;
    if (journal.open(f.journal, FileMode::updateBinary) != 0) {
        if (!errorState.hardError && lastDosError() == kDosFileNotFound) return 0;
        return recordFileFailure(f.journal, lastDosError());
    }
    if (journal.truncate(0) != 0 || journal.sync() != 0 || journal.close() != 0 ||
        errorState.hardError)
        return recordFileFailure(f.journal, kDosWriteError);
    return 0;
}

// A journal that never came to stand: the store was not touched, so it may go (if it
// cannot, the next program finds it and takes back what was never done). -1, with the
// failure that stopped it kept.
int dropJournal() {
    const ErrorState failed = errorState;
    clearErrorState();
    emptyJournal();
    errorState = failed;
    return -1;
}

// The save adds at most the index's lines its journal names (a journal without them: one
// line, with the line end it may close) and one record, with blank ones up to it.
bool grownSince(const StoreFiles& f, const SaveIntent& intent) {
    int64_t index = 0, archive = 0;
    const int64_t indexLimit =
        intent.indexLimit > 0 ? intent.indexLimit : intent.indexLength + kPageKeyLength + 4;
    const int64_t recordEnd =
        std::max(intent.archiveLength, intent.recordOffset + kPageRecordBytes);
    return (fileLength(f.index, index) == 0 && index > indexLimit) ||
           (fileLength(f.archive, archive) == 0 && archive > recordEnd);
}

// Both files back as they were before the save, then the journal emptied.
int undoIn(const StoreFiles& f, const SaveIntent& intent) {
    if (restore(f, f.index, intent.indexExisted, intent.indexLength) != 0) return -1;
    if (restore(f, f.archive, intent.archiveExisted, intent.archiveLength, {&intent, 1}) != 0)
        return -1;
    return emptyJournal(f);
}

int undoBatchIn(const StoreFiles& f, const BatchIntent& batch) {
    if (restore(f, f.index, batch.indexExisted, batch.indexLength) != 0) return -1;
    if (restore(f, f.archive, batch.archiveExisted, batch.archiveLength, batch.replaced) != 0)
        return -1;
    return emptyJournal(f);
}

// The journal's bytes as one write at the start of an empty journal, synced: whatever part
// of it reaches the disk before the sync fails a CRC.
int writeJournal(const std::vector<uint8_t>& bytes) {
    DosFile journal;
    bool created = false;
    if (journal.open(kSaveJournalName, FileMode::updateBinary) != 0) {
        if (errorState.hardError || lastDosError() != kDosFileNotFound)
            return recordFileFailure(kSaveJournalName, lastDosError());
        if (journal.open(kSaveJournalName, FileMode::createExclusive) != 0 || errorState.hardError)
            return recordFileFailure(kSaveJournalName, lastDosError());
        created = true;
    }
    if (journal.write(bytes.data(), bytes.size()) != 0 || errorState.hardError ||
        journal.sync() != 0 || journal.close() != 0 || errorState.hardError) {
        journal.close();
        recordFileFailure(kSaveJournalName, kDosWriteError);
        return dropJournal();
    }
    if (created && (syncDirectory(kDataDirName) != 0 || errorState.hardError)) {
        recordFileFailure(kDataDirName, kDosWriteError);
        return dropJournal();
    }
    return 0;
}

void appendEntry(std::vector<uint8_t>& bytes, const SaveIntent& intent) {
    const Header header = headerOf(intent);
    bytes.insert(bytes.end(), header.begin(), header.end());
    if (intent.keptIn == KeptIn::journal)
        bytes.insert(bytes.end(), intent.replaced, intent.replaced + kPageRecordBytes);
}

Header batchHeaderOf(const BatchIntent& batch) {
    Header h{};
    std::copy(kBatchMagic.begin(), kBatchMagic.end(), h.begin());
    put(&h[kBatchCountAt], batch.replaced.size(), 4);
    put(&h[kBatchIndexAt], static_cast<uint64_t>(batch.indexLength), 8);
    put(&h[kBatchArchiveAt], static_cast<uint64_t>(batch.archiveLength), 8);
    put(&h[kBatchIndexLimitAt], static_cast<uint64_t>(batch.indexLimit), 8);
    put(&h[kBatchArchiveLimitAt], static_cast<uint64_t>(batch.archiveLimit), 8);
    h[kBatchFilesAt] =
        static_cast<uint8_t>((batch.indexExisted ? 1 : 0) | (batch.archiveExisted ? 2 : 0));
    put(&h[kHeaderCrcAt], history::crc32Of(h.data(), kHeaderCrcAt), 4);
    return h;
}

// The batch a whole journal describes (replaced records kept in the history are read
// back from it, the history listed once); false when the journal is not whole.
bool parseBatch(const StoreFiles& f, const std::vector<uint8_t>& bytes, BatchIntent& batch) {
    if (bytes.size() < kHeaderBytes) return false;
    const uint8_t* h = bytes.data();
    if (get(&h[kHeaderCrcAt], 4) != history::crc32Of(h, kHeaderCrcAt)) return false;
    const uint64_t count = get(&h[kBatchCountAt], 4);
    batch.indexLength = static_cast<int64_t>(get(&h[kBatchIndexAt], 8));
    batch.archiveLength = static_cast<int64_t>(get(&h[kBatchArchiveAt], 8));
    batch.indexLimit = static_cast<int64_t>(get(&h[kBatchIndexLimitAt], 8));
    batch.archiveLimit = static_cast<int64_t>(get(&h[kBatchArchiveLimitAt], 8));
    batch.indexExisted = (h[kBatchFilesAt] & 1) != 0;
    batch.archiveExisted = (h[kBatchFilesAt] & 2) != 0;
    if (batch.indexLength < 0 || batch.archiveLength < 0 || count > bytes.size() / kHeaderBytes)
        return false;
    batch.replaced.resize(count);
    std::vector<uint32_t> crcs(count);
    std::size_t at = kHeaderBytes;
    for (std::size_t i = 0; i < count; ++i) {
        Header entry{};
        if (bytes.size() - at < kHeaderBytes) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kHeaderBytes, entry.begin());
        at += kHeaderBytes;
        SaveIntent& r = batch.replaced[i];
        if (!parseHeader(entry, r, crcs[i])) return false;
        if (r.keptIn != KeptIn::journal) continue;
        if (bytes.size() - at < static_cast<std::size_t>(kPageRecordBytes)) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kPageRecordBytes, r.replaced);
        at += kPageRecordBytes;
        if (history::crc32Of(r.replaced, kPageRecordBytes) != crcs[i]) return false;
    }
    if (at != bytes.size()) return false;
    // From the history: the last version of the day with the CRC named. One that is not
    // there whole (damaged since) keeps the record as the batch left it.
    std::vector<history::Entry> versions;
    bool listed = false;
    for (std::size_t i = 0; i < count; ++i) {
        SaveIntent& r = batch.replaced[i];
        if (r.keptIn != KeptIn::pageHistory) continue;
        if (!listed) {
            listed = true;
            if (history::listRecords(f.history, kPageHistoryKind, versions) != 0) {
                clearErrorState();
                versions.clear();
            }
        }
        bool found = false;
        for (auto it = versions.rbegin(); it != versions.rend() && !found; ++it)
            found = it->subject == r.key && it->payloadCrc == crcs[i] &&
                    history::readPayload(f.history, kPageHistoryKind, *it, r.replaced) == 0;
        if (!found) {
            clearErrorState();
            r.replacedBytes = 0;
        }
    }
    return true;
}

// A batch journal left behind: taken back as finishInterruptedSave takes back a save.
int finishInterruptedBatch(const StoreFiles& f, DosFile& journal) {
    const int64_t size = journal.size();
    if (size < 0 || errorState.hardError) return recordFileFailure(f.journal, kDosReadError);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (journal.seek(0) != 0 || journal.read(bytes.data(), bytes.size()) != size ||
        errorState.hardError)
        return recordFileFailure(f.journal, kDosReadError);
    journal.close();
    BatchIntent batch;
    if (!parseBatch(f, bytes, batch)) return emptyJournal(f);
    int64_t index = 0, archive = 0;
    if ((fileLength(f.index, index) == 0 && index > batch.indexLimit) ||
        (fileLength(f.archive, archive) == 0 && archive > batch.archiveLimit))
        return emptyJournal(f);
    return undoBatchIn(f, batch);
}

}  // namespace

StoreFiles storeFilesIn(std::string_view directory) {
    auto in = [directory](std::string_view file) {
        std::string name(directory);
        if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
        return name + std::string(file);
    };
    return {std::string(directory), in(kIndexFileName), in(kArchiveFileName),
            in(kSaveJournalFileName), in(kPageHistoryFileName)};
}

const StoreFiles& dataDirStore() {
    static const StoreFiles files = storeFilesIn(kDataDirName);
    return files;
}

int beginSave(const SaveIntent& intent) {
    std::vector<uint8_t> bytes;
    appendEntry(bytes, intent);
    return writeJournal(bytes);
}

int beginBatchSave(const BatchIntent& batch) {
    const Header header = batchHeaderOf(batch);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (SaveIntent entry : batch.replaced) {
        entry.indexLength = batch.indexLength;
        entry.archiveLength = batch.archiveLength;
        entry.indexExisted = batch.indexExisted;
        entry.archiveExisted = batch.archiveExisted;
        appendEntry(bytes, entry);
    }
    return writeJournal(bytes);
}

int64_t journalBytes(KeptIn keptIn) {
    return kHeaderBytes + (keptIn == KeptIn::journal ? kPageRecordBytes : 0);
}

int64_t batchJournalBytes(const BatchIntent& batch) {
    int64_t bytes = kHeaderBytes;
    for (const SaveIntent& r : batch.replaced) bytes += journalBytes(r.keptIn);
    return bytes;
}

int endSave() {
    return emptyJournal();
}

int undoSave(const SaveIntent& intent) {
    return undoIn(dataDirStore(), intent);
}

int undoBatchSave(const BatchIntent& batch) {
    return undoBatchIn(dataDirStore(), batch);
}

bool interruptedSavePending(const StoreFiles& f) {
    int64_t length = 0;
    return fileLength(f.journal, length) == 0 && length > 0;
}

int finishInterruptedSave(const StoreFiles& f) {
    if (!interruptedSavePending(f)) return 0;
    SaveGuard saving;
    DosFile journal;
    if (journal.open(f.journal, FileMode::readBinary) != 0 || errorState.hardError)
        return recordFileFailure(f.journal, lastDosError());
    Header header{};
    SaveIntent intent;
    uint32_t recordCrc = 0;
    long got = journal.read(header.data(), header.size());
    if (got < 0 || errorState.hardError) return recordFileFailure(f.journal, kDosReadError);
    if (got == static_cast<long>(header.size()) &&
        std::equal(kBatchMagic.begin(), kBatchMagic.end(), header.begin()))
        return finishInterruptedBatch(f, journal);
    bool whole = got == static_cast<long>(header.size()) && parseHeader(header, intent, recordCrc);
    if (whole && intent.keptIn == KeptIn::journal) {
        got = journal.read(intent.replaced, kPageRecordBytes);
        if (got < 0 || errorState.hardError) return recordFileFailure(f.journal, kDosReadError);
        whole = got == kPageRecordBytes &&
                history::crc32Of(intent.replaced, kPageRecordBytes) == recordCrc;
    }
    journal.close();
    // Cut short before its sync: the save had not touched the store. Files longer than
    // the save could have made them were written since by a program that did not see the
    // journal: taking it back would undo that program's pages, so it is dropped.
    if (!whole || grownSince(f, intent)) return emptyJournal(f);
    // The replaced bytes are gone from the history (damaged since): the lengths are still
    // put back, and the record stays as the save left it.
    if (intent.keptIn == KeptIn::pageHistory && replacedFromHistory(f, intent, recordCrc) != 0) {
        clearErrorState();
        intent.replacedBytes = 0;
    }
    return undoIn(f, intent);
}

int settleStore(DirLock& lock, bool exclusive, const StoreFiles& f) {
    if (!interruptedSavePending(f)) return 0;
    if (!exclusive) {
        lock.unlock();
        if (lockStore(lock, f.directory, true) == StoreLockResult::busy) {
            errorState.storeBusy = true;
            return -1;
        }
    }
    int result = finishInterruptedSave(f);
    if (!exclusive) {
        lock.unlock();
        lockStore(lock, f.directory, false);
    }
    return result;
}

}  // namespace diary
