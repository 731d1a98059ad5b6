#include "diary/store/page_store.h"

#include "diary/store/store_format.h"
#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/input.h"

bool pageStored = false;
int32_t pageOffset = 0;

namespace {

constexpr std::size_t kArchiveBufferBytes = 800;  // a quarter of a record
constexpr std::size_t kIndexBufferBytes = 135;
constexpr int kInvalidValue = 13;  // "valore non valido"

// Records a failed file call: a critical error stays for askRetry, anything else
// becomes the call's DOS error number.
int fileFailure(std::string_view name, int number = 0) {
    if (!errorState.hardError) errorState.errorNumber = number ? number : lastDosError();
    errorState.failedFile = std::string(name);
    return -1;
}

// The index's open failed because there is none (or no ARKIV): an empty store. Anything
// else in its place (a directory, a FIFO, a symlink loop) is said, not taken for no page.
bool indexIsMissing() {
    int e = lastDosError();
    return e == kDosFileNotFound || e == kDosPathNotFound;
}

int noMemory() {
    errorState.errorNumber = kDosNoMemory;
    return -1;
}

// Where a save of key goes, looked up in the index again so that a save can never land
// on another day's record whatever happened to the last load.
struct SaveTarget {
    IndexLookup lookup;
    long indexLength = 0;
    bool indexEndsOpen = false;  // the last line has no line end (a damaged index)
};

int findSaveTarget(std::string_view key, SaveTarget& target) {
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readBinary) != 0) {
        // A missing index is an empty store.
        if (!errorState.hardError && indexIsMissing()) return 0;
        return fileFailure(kDiaryIndexName);
    }
    if (errorState.hardError) return fileFailure(kDiaryIndexName);
    if (findKey(index, key, target.lookup) != 0) return fileFailure(kDiaryIndexName, kDosReadError);
    if (!target.lookup.found) {
        target.indexLength = index.size();
        if (target.indexLength < 0) return fileFailure(kDiaryIndexName, kDosReadError);
        if (target.indexLength > 0) {
            if (index.seek(target.indexLength - 1) != 0) return fileFailure(kDiaryIndexName);
            target.indexEndsOpen = index.getByte() != '\n';
        }
    }
    index.close();
    return errorState.hardError ? fileFailure(kDiaryIndexName) : 0;
}

// Appends the key's line; a line that could not be written whole is taken back.
int appendIndexLine(std::string_view key, const SaveTarget& target) {
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::appendText) != 0 || errorState.hardError)
        return fileFailure(kDiaryIndexName);
    if (index.setBuffer(kIndexBufferBytes) != 0) return noMemory();
    std::string line = target.indexEndsOpen ? "\r\n" : "";
    line.append(key);
    line += "\r\n";
    bool failed = false;
    for (char c : line) {
        if (index.putByte(static_cast<unsigned char>(c)) != 0 || errorState.hardError ||
            index.error()) {
            failed = true;
            break;
        }
    }
    if (index.close() != 0 || errorState.hardError) failed = true;
    if (!failed) return 0;
    DosFile undo;
    if (undo.open(kDiaryIndexName, FileMode::updateBinary) == 0) undo.truncate(target.indexLength);
    return fileFailure(kDiaryIndexName, kDosWriteError);
}

// Puts the index and the archive back to their lengths before a failed add.
void takeBackAdd(const SaveTarget& target, long archiveLength) {
    uint16_t hard = errorState.hardError;
    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::updateBinary) == 0)
        index.truncate(target.indexLength);
    index.close();
    if (archiveLength >= 0) {
        DosFile archive;
        if (archive.open(kDiaryArchiveName, FileMode::updateBinary) == 0)
            archive.truncate(archiveLength);
        archive.close();
    }
    errorState.hardError = hard;
}

// Opens the archive for writing a record at offset: an existing archive is updated in
// place; one shorter than offset is filled up with blank records first.
int openArchiveAt(DosFile& archive, int32_t offset, long& formerLength) {
    formerLength = -1;
    bool exists = fileExists(kDiaryArchiveName);
    FileMode mode = exists ? FileMode::updateBinary : FileMode::writeBinary;
    if (archive.open(kDiaryArchiveName, mode) != 0 || errorState.hardError)
        return fileFailure(kDiaryArchiveName);
    if (archive.setBuffer(kArchiveBufferBytes) != 0) return noMemory();
    formerLength = exists ? archive.size() : 0;
    if (formerLength < 0) return fileFailure(kDiaryArchiveName);
    long start = formerLength < offset ? formerLength : offset;
    if (archive.seek(start) != 0 || errorState.hardError) return fileFailure(kDiaryArchiveName);
    for (long at = start; at < offset; ++at) {
        int blank = at % 2 == 0 ? kBlankChar : kBlankAttr;
        if (archive.putByte(blank) != 0 || errorState.hardError || archive.error())
            return fileFailure(kDiaryArchiveName, kDosWriteError);
    }
    return 0;
}

int writeRecord(DosFile& archive, const uint8_t* record) {
    for (int i = 0; i < kPageRecordBytes; ++i) {
        if (archive.putByte(record[i]) != 0 || errorState.hardError || archive.error())
            return fileFailure(kDiaryArchiveName, kDosWriteError);
    }
    if (archive.flush() != 0 || errorState.hardError)
        return fileFailure(kDiaryArchiveName, kDosWriteError);
    if (archive.close() != 0 || errorState.hardError)
        return fileFailure(kDiaryArchiveName, kDosWriteError);
    return 0;
}

}  // namespace

int tryLoadPage(std::string_view key) {
    pageStored = false;
    pageOffset = 0;
    clearErrorState();
    DirLock lock;
    lock.lock(kDataDirName, false);  // advisory: no ARKIV, nothing to share

    DosFile index;
    if (index.open(kDiaryIndexName, FileMode::readText) != 0 || errorState.hardError) {
        index.close();
        if (errorState.hardError || !indexIsMissing()) return fileFailure(kDiaryIndexName);
        errorState.errorNumber = 0;  // no index: the day has no page
        return -1;
    }
    IndexLookup lookup;
    if (findKey(index, key, lookup) != 0) return fileFailure(kDiaryIndexName, kDosReadError);
    index.close();
    pageStored = lookup.found;
    pageOffset = recordOffset(lookup.found ? lookup.line : lookup.lines);
    if (!pageStored) return -1;

    DosFile archive;
    if (archive.open(kDiaryArchiveName, FileMode::readBinary) != 0 || errorState.hardError)
        return fileFailure(kDiaryArchiveName);
    if (archive.seek(pageOffset) != 0 || errorState.hardError)
        return fileFailure(kDiaryArchiveName);
    Buffer record = obtainBuffer(kPageRecordBytes);
    if (!record) return noMemory();
    int count = 0;
    while (count < kPageRecordBytes) {
        int byte = archive.getByte();
        if (errorState.hardError) return fileFailure(kDiaryArchiveName);
        if (byte < 0) {
            if (lastDosError() != 0) return fileFailure(kDiaryArchiveName, kDosReadError);
            break;  // the archive ends inside the record
        }
        record[count++] = static_cast<uint8_t>(byte);
    }
    // What the archive does not hold shows as blank page cells.
    blankRecord(record.get(), count);
    restoreRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.get());
    archive.close();
    return 0;
}

int trySavePage(std::string_view key) {
    clearErrorState();
    int32_t freeBytes = diskFreeBytes();
    if (freeBytes == -1 || errorState.hardError) return -1;
    if (freeBytes < minimumFreeBytes) {
        errorState.errorNumber = 23;
        return -1;
    }
    if (probeDataDir() != 0) return -1;
    // A key of another length (a year past 9999) could never be found again: every save
    // would add one more line and record.
    if (key.size() != kPageKeyLength) {
        errorState.errorNumber = kInvalidValue;
        return -1;
    }

    DirLock lock;
    lock.lock(kDataDirName, true);
    SaveTarget target;
    if (findSaveTarget(key, target) != 0) return -1;
    const bool replace = target.lookup.found;
    const int32_t offset = recordOffset(replace ? target.lookup.line : target.lookup.lines);

    Buffer record = obtainBuffer(kPageRecordBytes);
    if (!record) return noMemory();
    saveRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, record.get());

    if (!replace && appendIndexLine(key, target) != 0) return -1;
    DosFile archive;
    long archiveLength = -1;
    int result = openArchiveAt(archive, offset, archiveLength);
    if (result == 0) result = writeRecord(archive, record.get());
    if (result != 0) {
        archive.close();
        if (!replace) takeBackAdd(target, archiveLength);
        return -1;
    }
    // pageStored and pageOffset stay the editor's: it marks the page stored itself.
    return 0;
}

namespace {

int withRetry(int (*attempt)(std::string_view), std::string_view key) {
    for (;;) {
        mouseHide();
        int result = attempt(key);
        mouseShow();
        if (result != -1) return result;
        // Only a plain SI repeats: a dialog that could not open must not loop.
        if (askRetry() != 1) return -1;
    }
}

}  // namespace

int loadPage(std::string_view key) {
    return withRetry(tryLoadPage, key);
}
int savePage(std::string_view key) {
    return withRetry(trySavePage, key);
}
