// Loading and saving the whole book. A save goes to a new file beside the old one, which
// is replaced only when every byte reached the disk, so a failure never loses the book.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "addressbook/book.h"
#include "errors/disk_space.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "screen/dialogs.h"

namespace {

constexpr std::string_view kDataDir = "ARKIV";
constexpr std::string_view kNewFileName = "arkiv\\120asd12.new";

ReplaceFileHook gReplace = nullptr;

int replaceFile(const std::string& from, const std::string& to) {
    if (gReplace) return gReplace(from.c_str(), to.c_str());
    return std::rename(from.c_str(), to.c_str());
}

void startAttempt() {
    errorState.hardError = 0;
    errorState.errorNumber = 0;
    errorState.failedFile = std::string(kAddressFileName);
}

// 1 opened, 0 absent (an empty book), -1 failed.
int openForLoad(DosFile& file) {
    addressBook.freeBytes = diskFreeBytes();
    if (addressBook.freeBytes == -1 || errorState.hardError) return -1;
    if (file.open(kAddressFileName, FileMode::readBinary) == 0) return 1;
    errorState.errorNumber = static_cast<int16_t>(lastDosError());
    if (errorState.errorNumber == kDosFileNotFound && !errorState.hardError) {
        errorState.errorNumber = 0;
        return 0;
    }
    return -1;
}

// A write that failed: a hardware error keeps its own report, anything else is error 24.
int writeFailed() {
    if (!errorState.hardError) errorState.errorNumber = kDosWriteError;
    return -1;
}

int trySaveBook() {
    startAttempt();
    if (probeDataDir() != 0) return -1;
    DirLock lock;
    lock.lock(kDataDir, true);  // advisory; a save goes on without it
    DosFile out;
    if (out.open(kNewFileName, FileMode::writeBinary) != 0) {
        errorState.errorNumber = static_cast<int16_t>(lastDosError());
        return -1;
    }
    auto abandon = [&out] {
        out.close();
        int16_t number = errorState.errorNumber;
        deleteFile(kNewFileName);
        errorState.errorNumber = number;
        return -1;
    };
    for (int p = 1; p <= addressBook.count; ++p) {
        AddressRecord record = recordAt(p);
        clearLink(record);
        if (writeRecord(out, record) != 0) {
            writeFailed();
            return abandon();
        }
    }
    if (out.flush() != 0 || fsync(fileno(out.handle())) != 0) {
        writeFailed();
        return abandon();
    }
    if (out.close() != 0) {
        writeFailed();
        return abandon();
    }
    const std::string from = hostPath(kNewFileName), to = hostPath(kAddressFileName);
    errno = 0;
    if (replaceFile(from, to) != 0) {
        errorState.errorNumber =
            errno ? static_cast<int16_t>(dosErrorFromHost(errno, true)) : kDosWriteError;
        return abandon();
    }
    return 0;
}

}  // namespace

void setReplaceFileHook(ReplaceFileHook hook) {
    gReplace = hook;
}

void loadBook() {
    addressBook.modified = false;
    addressBook.partial = false;
    DosFile file;
    DirLock lock;
    for (;;) {
        startAttempt();
        lock.lock(kDataDir, false);
        int opened = openForLoad(file);
        if (opened == 1) break;
        lock.unlock();
        if (opened == 0) return;
        if (askRetry()) continue;
        addressBook.partial = true;
        return;
    }
    long loaded = 0;
    bool outOfMemory = false;
    for (;;) {
        if (loaded >= kMaxLoadedRecords) {
            // Full: more to come is what memory running out would have left unread.
            AddressRecord more;
            int got = readRecord(file, more);
            if (got != 0) {
                outOfMemory = true;
                addressBook.partial = true;
            }
            break;
        }
        RecordBlock block = allocateRecord();
        if (!block.record) {
            outOfMemory = true;
            break;
        }
        int got = readRecord(file, *block.record);
        if (got == 1) {
            insertFirst(std::move(block));
            ++loaded;
            continue;
        }
        if (got < 0) addressBook.partial = true;
        break;
    }
    if (outOfMemory) {
        long size = file.size();
        if (size < 0 || size / static_cast<long>(kRecordSize) > loaded) addressBook.partial = true;
    }
    file.close();
    lock.unlock();
    clearErrorState();
    if (outOfMemory) showMessage("Errore!", "memoria insufficiente...", "");
    sortBook();
}

void saveBook() {
    while (trySaveBook() != 0)
        if (!askRetry()) return;
}
