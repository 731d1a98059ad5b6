#include "addressbook/book_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "addressbook/book_merge.h"
#include "platform/dosfs.h"

namespace {

ReplaceFileHook gReplace = nullptr;

int replaceFile(const std::string& from, const std::string& to) {
    if (gReplace) return gReplace(from.c_str(), to.c_str());
    return std::rename(from.c_str(), to.c_str());
}

int failWith(int number) {
    setLastDosError(number);
    return -1;
}

// Opens the book for reading: 1 open, 0 absent, -1 failed. Only a regular file is opened:
// opening a pipe would wait for a writer, and a device never ends.
int openBook(DosFile& file, const BookFiles& files) {
    struct stat st {};
    if (stat(hostPath(files.book).c_str(), &st) != 0) {
        if (errno == ELOOP) return failWith(kDosAccessDenied);
        if (errno != ENOENT) return failWith(dosErrorFromHost(errno, false));
    } else if (!S_ISREG(st.st_mode)) {
        return failWith(kDosAccessDenied);
    }
    if (file.open(files.book, FileMode::readBinary) == 0) return 1;
    if (lastDosError() == kDosFileNotFound) {
        setLastDosError(0);
        return 0;
    }
    return -1;
}

// Where a save writes: the new file beside the book, which then replaces it. A book file
// that is a link stays one: the new file goes beside what it leads to.
struct SaveTarget {
    std::string book;   // the file that the new one replaces
    std::string fresh;  // the new file
};

SaveTarget saveTarget(const BookFiles& files) {
    namespace fs = std::filesystem;
    SaveTarget plain{std::string(files.book), std::string(files.fresh)};
    std::error_code ec;
    const fs::path link = hostPath(files.book);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return plain;
    const fs::path target = fs::weakly_canonical(link, ec);
    if (ec) return plain;
    const std::string freshName = fs::path(hostPath(files.fresh)).filename().string();
    return {target.string(), (target.parent_path() / freshName).string()};
}

}  // namespace

int writeBookFile(const std::vector<AddressRecord>& records, const BookFiles& files) {
    const SaveTarget target = saveTarget(files);
    DosFile out;
    if (out.open(target.fresh, FileMode::writeBinary) != 0) return -1;
    // The new file takes the old one's permissions: a private book stays private.
    struct stat old {};
    if (stat(hostPath(target.book).c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fileno(out.handle()), old.st_mode & 07777);
    auto abandon = [&out, &target](int number) {
        out.close();
        deleteFile(target.fresh);
        return failWith(number);
    };
    for (AddressRecord record : records) {
        clearLink(record);
        if (writeRecord(out, record) != 0) return abandon(kDosWriteError);
    }
    if (out.flush() != 0 || fsync(fileno(out.handle())) != 0) return abandon(kDosWriteError);
    if (out.close() != 0) return abandon(kDosWriteError);
    const std::string from = hostPath(target.fresh), to = hostPath(target.book);
    errno = 0;
    if (replaceFile(from, to) != 0) {
        int number = errno ? dosErrorFromHost(errno, true) : kDosWriteError;
        deleteFile(target.fresh);
        return failWith(number);
    }
    setLastDosError(0);
    return 0;
}

void setReplaceFileHook(ReplaceFileHook hook) {
    gReplace = hook;
}

int readBookFile(std::vector<AddressRecord>& records, std::size_t maxRecords,
                 const BookFiles& files) {
    records.clear();
    DosFile file;
    int opened = openBook(file, files);
    if (opened <= 0) return opened;
    for (;;) {
        AddressRecord record;
        int got = readRecord(file, record);
        if (got == 0) break;
        if (got < 0) return failWith(kDosReadError);
        if (records.size() >= maxRecords) return failWith(kDosNoMemory);
        records.push_back(record);
    }
    file.close();
    setLastDosError(0);
    return 1;
}

BookSaveResult saveVisitChanges(const std::vector<AddressRecord>& loaded,
                                const std::vector<AddressRecord>& final, const BookFiles& files) {
    BookSaveResult result;
    DirLock lock;
    lock.lock(files.dataDir, true);  // advisory; a holder that never lets go is not waited for
    std::vector<AddressRecord> disk;
    if (readBookFile(disk, kMaxBookFileRecords, files) < 0) {
        result.dosError = lastDosError();
        return result;
    }
    MergeCounts counts;
    std::vector<AddressRecord> merged = mergeVisit(loaded, final, disk, &counts);
    result.added = counts.added;
    result.removed = counts.removed;
    result.alreadyGone = counts.alreadyGone;
    result.diskChanged = !sameEntries(disk, loaded);
    if (result.diskChanged && counts.added == 0 && counts.removed == 0) {
        // Nothing of this visit to apply: the book on disk is already right.
        result.status = 0;
        result.total = static_cast<int>(disk.size());
        return result;
    }
    // Alone on the book, the visit's own order stands (an entry changed in place keeps
    // its place until the next load sorts it).
    const std::vector<AddressRecord>& out = result.diskChanged ? merged : final;
    if (writeBookFile(out, files) != 0) {
        result.dosError = lastDosError();
        return result;
    }
    result.status = 0;
    result.written = true;
    result.total = static_cast<int>(out.size());
    return result;
}
