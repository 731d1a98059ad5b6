// Loading and saving the whole book. A save goes to a new file beside the old one, which
// is replaced only when every byte reached the disk, so a failure never loses the book.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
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
    if (file.open(kAddressFileName, FileMode::readBinary) == 0) {
        // The host opens a directory, which the system this book comes from refuses.
        struct stat st {};
        if (fstat(fileno(file.handle()), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
        file.close();
        errorState.errorNumber = kDosAccessDenied;
        return -1;
    }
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

// Where a save writes: the new file beside the book, which then replaces it. A book file
// that is a link stays one: the new file goes beside what it leads to, and a device
// behind it is written in place.
struct SaveTarget {
    std::string book;   // the file that the new one replaces
    std::string fresh;  // the new file; empty when the book is written in place
};

SaveTarget saveTarget() {
    namespace fs = std::filesystem;
    SaveTarget plain{std::string(kAddressFileName), std::string(kNewFileName)};
    std::error_code ec;
    const fs::path link = hostPath(kAddressFileName);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return plain;
    const fs::path target = fs::weakly_canonical(link, ec);
    if (ec) return plain;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return {std::string(kAddressFileName), {}};
    return {target.string(), (target.parent_path() / "120asd12.new").string()};
}

int trySaveBook() {
    startAttempt();
    if (probeDataDir() != 0) return -1;
    DirLock lock;
    lock.lock(kDataDir, true);  // advisory; a save goes on without it
    const SaveTarget target = saveTarget();
    const bool inPlace = target.fresh.empty();
    DosFile out;
    if (out.open(inPlace ? target.book : target.fresh, FileMode::writeBinary) != 0) {
        errorState.errorNumber = static_cast<int16_t>(lastDosError());
        return -1;
    }
    // The new file takes the old one's permissions: a private book stays private.
    struct stat old {};
    if (!inPlace && stat(hostPath(target.book).c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fileno(out.handle()), old.st_mode & 07777);
    auto abandon = [&out, &target, inPlace] {
        out.close();
        int16_t number = errorState.errorNumber;
        if (!inPlace) deleteFile(target.fresh);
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
    if (out.flush() != 0 || (!inPlace && fsync(fileno(out.handle())) != 0)) {
        writeFailed();
        return abandon();
    }
    if (out.close() != 0) {
        writeFailed();
        return abandon();
    }
    if (inPlace) return 0;
    const std::string from = hostPath(target.fresh), to = hostPath(target.book);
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
