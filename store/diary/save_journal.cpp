#include "store/diary/save_journal.h"

#include <algorithm>
#include <array>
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
                      kHeaderCrcAt = 60;

using Header = std::array<uint8_t, kHeaderBytes>;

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
            const SaveIntent* replaced) {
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
    if (replaced && replaced->replacedBytes > 0 &&
        (file.seek(replaced->recordOffset) != 0 ||
         file.write(replaced->replaced, static_cast<std::size_t>(replaced->replacedBytes)) != 0 ||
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

// The save adds at most one index line (with the line end it may close) and one record.
bool grownSince(const StoreFiles& f, const SaveIntent& intent) {
    int64_t index = 0, archive = 0;
    const int64_t line = kPageKeyLength + 4;
    const int64_t recordEnd =
        std::max(intent.archiveLength, intent.recordOffset + kPageRecordBytes);
    return (fileLength(f.index, index) == 0 && index > intent.indexLength + line) ||
           (fileLength(f.archive, archive) == 0 && archive > recordEnd);
}

// Both files back as they were before the save, then the journal emptied.
int undoIn(const StoreFiles& f, const SaveIntent& intent) {
    if (restore(f, f.index, intent.indexExisted, intent.indexLength, nullptr) != 0) return -1;
    if (restore(f, f.archive, intent.archiveExisted, intent.archiveLength, &intent) != 0) return -1;
    return emptyJournal(f);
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
    const Header header = headerOf(intent);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    if (intent.keptIn == KeptIn::journal)
        bytes.insert(bytes.end(), intent.replaced, intent.replaced + kPageRecordBytes);
    DosFile journal;
    bool created = false;
    if (journal.open(kSaveJournalName, FileMode::updateBinary) != 0) {
        if (errorState.hardError || lastDosError() != kDosFileNotFound)
            return recordFileFailure(kSaveJournalName, lastDosError());
        if (journal.open(kSaveJournalName, FileMode::createExclusive) != 0 || errorState.hardError)
            return recordFileFailure(kSaveJournalName, lastDosError());
        created = true;
    }
    // One write at the start of an empty journal: whatever part of it reaches the disk
    // before the sync fails its CRC.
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

int endSave() {
    return emptyJournal();
}

int undoSave(const SaveIntent& intent) {
    return undoIn(dataDirStore(), intent);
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
