#include "store/book/book_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/save_guard.h"
#include "store/book/book_history.h"
#include "store/book/book_merge.h"
#include "store/book/entry_identity.h"
#include "store/store_lock.h"

namespace {

ReplaceFileHook gReplace = nullptr;

int replaceFile(const std::string& from, const std::string& to) {
    if (!gReplace) return renameFile(from, to);
    errno = 0;
    if (gReplace(from.c_str(), to.c_str()) == 0) return 0;
    setLastDosError(errno ? dosErrorFromHost(errno, true) : kDosWriteError);
    return -1;
}

// The new file under a name no other writer shares: the fresh name, this process's id and
// a count. It is created exclusively, so the file of a writer that died is never taken for
// this one's: its name is passed over.
int openFresh(DosFile& out, const std::string base, std::string& name) {
    static unsigned count = 0;
    constexpr int kTries = 64;
    for (int i = 0; i < kTries; ++i) {
        name = base + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        if (out.open(name, FileMode::createExclusive) == 0) return 0;
        if (lastDosError() != kDosFileExists) return -1;
    }
    return -1;
}

// New files left beside the book by writers that died before they renamed them. Only
// for the data directory whose lock the caller holds, where no other writer is at work;
// a file whose writer still runs stays.
void removeStaleFresh(const std::string& base) {
    namespace fs = std::filesystem;
    const fs::path path = hostPath(base);
    const std::string prefix = path.filename().string() + "-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !e.is_regular_file(ec)) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove(e.path(), ec);
    }
}

int failWith(int number) {
    setLastDosError(number);
    return -1;
}

// Opens the book for reading: 1 open, 0 absent, -1 failed. The file layer opens only a
// regular file, without waiting: a pipe or device in the book's place is refused.
int openBook(DosFile& file, const BookFiles& files) {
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

// The directory whose entry the rename changes.
std::string directoryOf(const std::string& book) {
    return std::filesystem::path(hostPath(book)).parent_path().string();
}

// Writes the records to the new file and puts it in the book's place: 0, or -1 with
// lastDosError() set; the new file is gone unless it already replaced the book
// (replaced set: only the directory's entry may not have reached the device yet).
int writeBook(const std::vector<AddressRecord>& records, const BookFiles& files, bool& replaced) {
    SaveTarget target = saveTarget(files);
    if (target.fresh == files.fresh) removeStaleFresh(target.fresh);
    DosFile out;
    if (openFresh(out, target.fresh, target.fresh) != 0) return -1;
    // The whole book in one write where memory allows; the default buffer otherwise.
    out.setBuffer(std::max<std::size_t>(records.size(), 1) * kRecordSize);
    // The new file takes the old one's permissions: a private book stays private.
    struct stat old {};
    if (stat(hostPath(target.book).c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fileno(out.handle()), old.st_mode & 07777);
    auto abandon = [&out, &target](int number) {
        out.close();
        deleteFile(target.fresh);
        return failWith(number);
    };
    // A new entry takes its identity here; every other keeps the one it has.
    std::vector<AddressRecord> named = records;
    giveIdentities(named);
    for (const AddressRecord& record : named)
        if (writeRecord(out, record) != 0) return abandon(kDosWriteError);
    // On the device before it replaces the book, so a power cut leaves old or new whole.
    if (out.flush() != 0 || out.sync() != 0) return abandon(kDosWriteError);
    if (out.close() != 0) return abandon(kDosWriteError);
    // The old book stays reachable under a name of this writer's until the new one's name
    // is on the device, so that a directory that cannot be synced gets it back.
    const std::string book = hostPath(target.book), kept = hostPath(target.fresh) + ".old";
    const bool hadBook = ::link(book.c_str(), kept.c_str()) == 0;
    if (replaceFile(hostPath(target.fresh), book) != 0) {
        int number = lastDosError();
        deleteFile(target.fresh);
        if (hadBook) ::unlink(kept.c_str());
        return failWith(number);
    }
    // The rename itself is on the device only once the directory is; a save that cannot
    // say so is taken back: the old book (or none) in its place again.
    if (syncDirectory(directoryOf(target.book)) != 0) {
        bool takenBack =
            hadBook ? std::rename(kept.c_str(), book.c_str()) == 0 : ::unlink(book.c_str()) == 0;
        if (!takenBack) {
            replaced = true;  // the new book stands: a retry only syncs the directory
            if (hadBook) ::unlink(kept.c_str());
        }
        return failWith(kDosWriteError);
    }
    if (hadBook) ::unlink(kept.c_str());
    replaced = true;
    setLastDosError(0);
    return 0;
}

}  // namespace

int writeBookFile(const std::vector<AddressRecord>& records, const BookFiles& files) {
    SaveGuard whole;  // an end signal waits until the book stands whole
    bool replaced = false;
    return writeBook(records, files, replaced);
}

void setReplaceFileHook(ReplaceFileHook hook) {
    gReplace = hook;
}

int syncBookDirectory(const BookFiles& files) {
    if (syncDirectory(directoryOf(saveTarget(files).book)) == 0) return 0;
    return failWith(kDosWriteError);
}

int readBookFile(std::vector<AddressRecord>& records, std::size_t maxRecords,
                 const BookFiles& files) {
    records.clear();
    DosFile file;
    int opened = openBook(file, files);
    if (opened <= 0) return opened;
    // The whole file in one read where memory allows (a book is small).
    if (int64_t size = file.size(); size > 0 && size <= int64_t{1} << 20)
        file.setBuffer(static_cast<std::size_t>(size));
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

BookSaveResult saveVisitChanges(const std::vector<AddressRecord>& loadedAsRead,
                                const std::vector<AddressRecord>& finalAsGiven,
                                const BookFiles& files, bool keepRemoved) {
    BookSaveResult result;
    // Named as the visit names them; records that already are stay as they are, and an
    // entry new in this visit takes its identity here.
    std::vector<AddressRecord> loaded = loadedAsRead, final = finalAsGiven;
    giveIdentities(loaded);
    giveIdentities(final);
    DirLock lock;
    if (lockStore(lock, files.dataDir, true) == StoreLockResult::busy) {
        result.busy = true;  // nothing is written without the lock
        return result;
    }
    SaveGuard whole;  // an end signal waits until the book stands whole
    std::vector<AddressRecord> disk;
    if (readBookFile(disk, kMaxBookFileRecords, files) < 0) {
        result.dosError = lastDosError();
        return result;
    }
    giveIdentities(disk);  // as the visit named what it loaded
    result.diskChanged = !sameEntries(disk, loaded);
    MergeCounts counts;
    std::vector<AddressRecord> merged;
    if (result.diskChanged)
        merged = mergeVisit(loaded, final, disk, &counts);
    else
        counts = visitChanges(loaded, final);
    result.added = counts.added;
    result.removed = counts.removed;
    result.alreadyGone = counts.alreadyGone;
    if (result.diskChanged && counts.added == 0 && counts.removed == 0) {
        // Nothing of this visit to apply: the book on disk is already right.
        result.status = 0;
        result.total = static_cast<int>(disk.size());
        return result;
    }
    // Alone on the book, the visit's own order stands (an entry changed in place keeps
    // its place until the next load sorts it).
    const std::vector<AddressRecord>& out = result.diskChanged ? merged : final;
    if (keepRemoved) {
        const std::vector<AddressRecord> leaving = entriesLeaving(disk, out);
        const history::AppendResult kept = appendBookEntriesLocked(leaving, {}, files.history);
        if (kept != history::AppendResult::appended) {
            result.historyUnwritable = true;
            result.noSpace = kept == history::AppendResult::noSpace;
            result.dosError = result.noSpace ? kDosWriteError : lastDosError();
            return result;
        }
    }
    const int written = writeBook(out, files, result.replaced);
    result.written = result.replaced;
    result.total = static_cast<int>(out.size());
    if (written != 0) {
        result.dosError = lastDosError();
        return result;
    }
    result.status = 0;
    return result;
}
