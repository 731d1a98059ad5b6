#include "store/diary/page_store.h"

#include <algorithm>

#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/save_guard.h"
#include "store/diary/index_map.h"
#include "store/diary/page_history.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "store/store_lock.h"

namespace diary {
namespace {

constexpr std::size_t kArchiveBufferBytes = 800;  // a quarter of a record
constexpr std::size_t kIndexBufferBytes = 135;
constexpr int kInvalidValue = 13;  // "valore non valido"

// The index's open failed because there is none (or no ARKIV): an empty store. Anything
// else in its place (a directory, a FIFO, a symlink loop) is said, not taken for no page.
bool indexIsMissing() {
    int e = lastDosError();
    return e == kDosFileNotFound || e == kDosPathNotFound;
}

// Looks key up in the open index through the kept map, the line it names read back. 0, or
// -1 on a read error.
int lookUp(DosFile& index, std::string_view key, IndexLookup& lookup) {
    return lookUpChecked(index, keptIndex(), key, lookup);
}

// Why the index could not be looked up: a read error, or more than memory holds.
int lookUpError() {
    return lastDosError() == kDosNoMemory ? kDosNoMemory : kDosReadError;
}

int noMemory() {
    errorState.errorNumber = kDosNoMemory;
    return -1;
}

// Where a save of key goes, looked up in the index again so that a save can never land
// on another day's record whatever happened to the last load.
struct SaveTarget {
    IndexLookup lookup;
    int64_t indexLength = 0;
    int64_t archiveLength = 0;  // 0 when there is no archive yet
    bool indexExists = false;
    bool archiveExists = false;
    std::string closing;  // what ends the index's last line when a new page closes it
    // The line a new page takes. A record past the index's last line may hold a page a
    // damaged index no longer names: a new page goes after every record, the index given
    // empty lines up to it, and never over one of them.
    int64_t newLine() const {
        return std::max(lookup.lines, (archiveLength + kPageRecordBytes - 1) / kPageRecordBytes);
    }
    int64_t offset() const { return recordOffset(lookup.found ? lookup.line : newLine()); }
};

int findSaveTarget(std::string_view key, SaveTarget& target) {
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readBinary) != 0) {
        // A missing index in ARKIV is an empty store; without ARKIV the index's open is the
        // failure to report, not the archive's that would come next.
        if (errorState.hardError || lastDosError() != kDosFileNotFound)
            return recordFileFailure(kDiaryIndexName, lastDosError());
    } else {
        target.indexExists = true;
        if (errorState.hardError) return recordFileFailure(kDiaryIndexName, lastDosError());
        // A byte that could not be read is a failure, never a line end or a line's end.
        if (lookUp(index, key, target.lookup) != 0 || errorState.hardError)
            return recordFileFailure(kDiaryIndexName, lookUpError());
        // The map is a hint: that no line holds the key is confirmed in the file itself,
        // under the lock, before a second line could be added for it.
        if (!target.lookup.found &&
            (confirmAbsent(index, keptIndex(), key, target.lookup) != 0 || errorState.hardError))
            return recordFileFailure(kDiaryIndexName, lookUpError());
        target.indexLength = index.size();
        if (target.indexLength < 0 ||
            (!target.lookup.found && target.lookup.endsOpen &&
             closeOpenLine(index, target.indexLength, target.closing) != 0))
            return recordFileFailure(kDiaryIndexName, kDosReadError);
        index.close();
    }
    if (fileLength(kDiaryArchiveName, target.archiveLength) == 0)
        target.archiveExists = true;
    else if (errorState.hardError || lastDosError() != kDosFileNotFound)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    return errorState.hardError ? recordFileFailure(kDiaryArchiveName, lastDosError()) : 0;
}

// The index bytes this save adds: a new page's line, the end of an open last line and
// empty lines up to its own.
int64_t indexBytesToAdd(const SaveTarget& target) {
    return target.lookup.found ? 0
                               : kPageKeyLength + 2 + static_cast<int64_t>(target.closing.size()) +
                                     2 * (target.newLine() - target.lookup.lines);
}

// The bytes this save adds to the disk: the index's, blank records that fill a short
// archive up to the record, and the record itself where it lies past the end. Replacing a
// record the archive holds needs none.
int64_t bytesToAdd(const SaveTarget& target) {
    int64_t end = target.offset() + kPageRecordBytes;
    int64_t archiveBytes = end > target.archiveLength ? end - target.archiveLength : 0;
    return archiveBytes + indexBytesToAdd(target);
}

// Writes the key's line at the index's end and puts it on the device. The index is
// updated at the length the save found (no append mode: the save knows where the line
// goes, and the journal holds that length).
int appendIndexLine(std::string_view key, const SaveTarget& target) {
    DosFile index;
    FileMode mode = target.indexExists ? FileMode::updateBinary : FileMode::createExclusive;
    if (index.open(kDiaryIndexName, mode) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, lastDosError());
    if (index.setBuffer(kIndexBufferBytes) != 0) return noMemory();
    if (index.seek(target.indexLength) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, lastDosError());
    std::string line = target.closing;
    for (int64_t n = target.lookup.lines; n < target.newLine(); ++n) line += "\r\n";
    line.append(key);
    line += "\r\n";
    for (char c : line) {
        if (index.putByte(static_cast<unsigned char>(c)) != 0 || errorState.hardError ||
            index.error())
            return recordFileFailure(kDiaryIndexName, kDosWriteError);
    }
    if (index.sync() != 0 || errorState.hardError || index.close() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, kDosWriteError);
    return 0;
}

// Opens the archive for updating, without touching it yet (an archive that is not there
// is created by openArchiveAt).
int openArchive(DosFile& archive, FileMode mode) {
    if (archive.open(kDiaryArchiveName, mode) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    if (archive.setBuffer(kArchiveBufferBytes) != 0) return noMemory();
    return 0;
}

// Opens the archive for writing a record at offset (unless already open): an existing
// archive is updated in place; one shorter than offset is filled up with blank records first.
int openArchiveAt(DosFile& archive, const SaveTarget& target) {
    FileMode mode = target.archiveExists ? FileMode::updateBinary : FileMode::writeBinary;
    if (!archive.isOpen() && openArchive(archive, mode) != 0) return -1;
    const int64_t offset = target.offset();
    int64_t start = std::min(target.archiveLength, offset);
    if (archive.seek(start) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    for (int64_t at = start; at < offset; ++at) {
        int blank = at % 2 == 0 ? kBlankChar : kBlankAttr;
        if (archive.putByte(blank) != 0 || errorState.hardError || archive.error())
            return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    }
    return 0;
}

// Writes the record and puts it on the device before the save may report success.
int writeRecord(DosFile& archive, const uint8_t* record) {
    for (int i = 0; i < kPageRecordBytes; ++i) {
        if (archive.putByte(record[i]) != 0 || errorState.hardError || archive.error())
            return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    }
    if (archive.flush() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    if (archive.sync() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    if (archive.close() != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, kDosWriteError);
    return 0;
}

// Reads the record at offset as a load shows it: what the archive does not hold (a record
// cut short at its end) becomes blank page cells. 0, or -1 with errorState set.
int readStoredRecord(int64_t offset, PageRecord& record) {
    DosFile archive;
    if (archive.open(kDiaryArchiveName, FileMode::readBinary) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, lastDosError());
    long count = readRecord(archive, offset, record.data());
    if (count < 0 || errorState.hardError)
        return recordFileFailure(kDiaryArchiveName, kDosReadError);
    blankRecord(record.data(), static_cast<int>(count));
    return 0;
}

// The store's record for the day is not the one the visit loaded, or one appeared where
// the visit found none. stored: the record read, when there is one.
int changedSinceLoad(const SaveTarget& target, const PageVersion& expected, bool& changed,
                     PageVersion& stored) {
    changed = target.lookup.found != expected.stored;
    if (changed || !target.lookup.found) return 0;
    if (readStoredRecord(target.offset(), stored.record) != 0) return -1;
    stored.stored = true;
    changed = stored.record != expected.record;
    return 0;
}

constexpr int64_t kPageVersionBytes = history::kHeaderBytes + kPageRecordBytes;

// What the save replaces and must keep first: nothing for a new page or one the archive
// does not hold, the same content or a blank page. 1 keep it, 0 nothing to keep, -1 it
// could not be read. Read through archive, opened here, which the save then writes.
int replacedToKeep(const SaveTarget& target, const PageRecord& record, PageVersion& stored,
                   DosFile& archive) {
    if (!target.lookup.found || !target.archiveExists || target.archiveLength <= target.offset())
        return 0;
    if (!stored.stored) {
        if (openArchive(archive, FileMode::updateBinary) != 0) return -1;
        long count = readRecord(archive, target.offset(), stored.record.data());
        if (count < 0 || errorState.hardError)
            return recordFileFailure(kDiaryArchiveName, kDosReadError);
        blankRecord(stored.record.data(), static_cast<int>(count));
        stored.stored = true;
    }
    return stored.record != record && !recordIsBlankPage(stored.record.data()) ? 1 : 0;
}

// The intent of a save for the journal: both lengths, where the record goes and what of
// the archive it replaces (stored: the record as read, when the save read it already).
int describeSave(std::string_view key, const SaveTarget& target, PageVersion& stored,
                 SaveIntent& intent) {
    intent.key = std::string(key);
    intent.indexLength = target.indexLength;
    intent.archiveLength = target.archiveLength;
    intent.indexExisted = target.indexExists;
    intent.archiveExisted = target.archiveExists;
    intent.indexLimit = target.indexLength + indexBytesToAdd(target);
    intent.recordOffset = target.offset();
    const int64_t held = target.archiveLength - intent.recordOffset;
    intent.replacedBytes = static_cast<int>(std::clamp<int64_t>(held, 0, kPageRecordBytes));
    if (intent.replacedBytes == 0) return 0;
    if (!stored.stored) {
        if (readStoredRecord(intent.recordOffset, stored.record) != 0) return -1;
        stored.stored = true;
    }
    std::copy(stored.record.begin(), stored.record.end(), intent.replaced);
    return 0;
}

// The store's writes of a save, each file on the device before the next one is touched.
int writeStore(std::string_view key, const SaveTarget& target, const PageRecord& record,
               DosFile& archive) {
    if (!target.lookup.found && appendIndexLine(key, target) != 0) return -1;
    if (openArchiveAt(archive, target) != 0 || writeRecord(archive, record.data()) != 0) return -1;
    // A file created by this save: its name reaches the device too.
    if ((!target.indexExists || !target.archiveExists) &&
        (syncDirectory(kDataDirName) != 0 || errorState.hardError))
        return recordFileFailure(kDataDirName, kDosWriteError);
    return 0;
}

// Undoes a failed save: the failure told stays the save's own.
void takeBack(const SaveIntent& intent) {
    const ErrorState failure = errorState;
    clearErrorState();
    undoSave(intent);
    errorState = failure;
}

}  // namespace

int tryLoadRecord(std::string_view key, PageRecord& record, PageFound& found) {
    found = PageFound{};
    clearErrorState();
    DirLock lock;
    lockStore(lock, kDataDirName, false);  // advisory: no ARKIV, nothing to share
    // A save cut short is taken back before anything of it is read.
    if (settleStore(lock, false) != 0) return -1;

    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readText) != 0 || errorState.hardError) {
        index.close();
        if (errorState.hardError || !indexIsMissing())
            return recordFileFailure(kDiaryIndexName, lastDosError());
        errorState.errorNumber = 0;  // no index: the day has no page
        return -1;
    }
    IndexLookup lookup;
    if (lookUp(index, key, lookup) != 0 || errorState.hardError)
        return recordFileFailure(kDiaryIndexName, lookUpError());
    index.close();
    found.stored = lookup.found;
    found.offset = recordOffset(lookup.found ? lookup.line : lookup.lines);
    if (!found.stored) return -1;
    return readStoredRecord(found.offset, record);
}

SaveOutcome saveAfterKeeping(history::AppendResult appended) {
    switch (appended) {
        case history::AppendResult::appended:
            return SaveOutcome::saved;
        case history::AppendResult::noSpace:
            errorState.errorNumber = 23;  // "spazio disco insufficiente"
            return SaveOutcome::failed;
        case history::AppendResult::failed:
            break;
    }
    return SaveOutcome::historyUnwritable;
}

SaveOutcome trySaveRecord(std::string_view key, const PageRecord& record,
                          const PageVersion* expected, KeepReplaced keep) {
    clearErrorState();
    // A key of another length (a year past 9999) could never be found again: every save
    // would add one more line and record.
    if (key.size() != kPageKeyLength) {
        errorState.errorNumber = kInvalidValue;
        return SaveOutcome::failed;
    }

    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;  // nothing is written without the lock
        return SaveOutcome::failed;
    }
    // From here an end signal waits until the save is whole (the wait for the lock above
    // wrote nothing and may be cut).
    SaveGuard whole;
    // A save cut short before this one is taken back first.
    if (finishInterruptedSave() != 0) return SaveOutcome::failed;
    SaveTarget target;
    if (findSaveTarget(key, target) != 0) return SaveOutcome::failed;
    PageVersion stored;
    if (expected) {
        bool changed = false;
        if (changedSinceLoad(target, *expected, changed, stored) != 0) return SaveOutcome::failed;
        if (changed) return SaveOutcome::changedElsewhere;
    }
    DosFile archive;
    int keeping = 0;
    if (keep == KeepReplaced::yes) {
        keeping = replacedToKeep(target, record, stored, archive);
        if (keeping < 0) return SaveOutcome::failed;
    }
    // The journal needs its room while the save runs, even where the save adds nothing.
    const bool replaces = target.archiveLength > target.offset();  // as describeSave sees it
    const KeptIn keptIn = !replaces ? KeptIn::nowhere
                          : keeping ? KeptIn::pageHistory
                                    : KeptIn::journal;
    if (checkRoomForSave(bytesToAdd(target) + (keeping ? kPageVersionBytes : 0),
                         journalBytes(keptIn)) != 0)
        return SaveOutcome::failed;
    if (probeDataDir() != 0) return SaveOutcome::failed;
    if (keeping) {
        const SaveOutcome afterKeeping =
            saveAfterKeeping(appendPageVersionLocked(key, stored.record, {}, history::now()));
        if (afterKeeping != SaveOutcome::saved) return afterKeeping;
    }

    // What the save is about to change goes to the journal first; the history's copy of
    // the replaced record stands for it when there is one.
    SaveIntent intent;
    if (describeSave(key, target, stored, intent) != 0) return SaveOutcome::failed;
    if (intent.replacedBytes > 0) intent.keptIn = keeping ? KeptIn::pageHistory : KeptIn::journal;
    if (beginSave(intent) != 0) return SaveOutcome::failed;
    if (writeStore(key, target, record, archive) != 0 || endSave() != 0) {
        archive.close();
        takeBack(intent);
        return SaveOutcome::failed;
    }
    return SaveOutcome::saved;
}

}  // namespace diary
