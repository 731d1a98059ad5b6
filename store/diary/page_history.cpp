/*
 * Keeps replaced page records in one history file by handing its name and kind to the general
 * history functions, under the data directory's lock: exclusive to append or remove, shared to
 * list or read. An entry from listPageVersions is what readPageVersion and removePageVersion take;
 * each call locks anew, so a listed version may be gone by then.
 */
#include "store/diary/page_history.h"

#include <algorithm>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/store_lock.h"

namespace diary {

history::AppendResult appendPageVersionLocked(std::string_view key, const PageRecord& record,
                                              std::string_view origin, const history::Stamp& when) {
    const history::Item item{key, when, origin.empty() ? history::origin() : origin, record.data()};
    return history::appendRecords(kPageHistoryName, kPageHistoryKind, {&item, 1});
}

history::AppendResult appendPageVersion(std::string_view key, const PageRecord& record,
                                        std::string_view origin) {
    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;  // nothing is written without the lock
        return history::AppendResult::failed;
    }
    // Stamped once the lock is held, so that time spent waiting for it does not date the version
    // too early.
    return appendPageVersionLocked(key, record, origin, history::now());
}

int listPageVersions(std::string_view key, std::vector<PageVersionEntry>& versions) {
    DirLock lock;
    lockStore(lock, kDataDirName, false);
    if (history::listRecords(kPageHistoryName, kPageHistoryKind, versions) != 0) return -1;
    if (key.empty()) return 0;
    // With A1, B1, A2 in the file and key A, this leaves A1, A2, which the reversal turns into A2,
    // A1.
    std::erase_if(versions, [key](const PageVersionEntry& v) { return v.subject != key; });
    // Appended in the order they were replaced: the newest is the last.
    std::reverse(versions.begin(), versions.end());
    return 0;
}

int readPageVersion(const PageVersionEntry& version, PageRecord& record) {
    DirLock lock;
    lockStore(lock, kDataDirName, false);
    // The payload fills record exactly: kPageHistoryKind and PageRecord share the size
    // kPageRecordBytes.
    return history::readPayload(kPageHistoryName, kPageHistoryKind, version, record.data());
}

int removePageVersion(const PageVersionEntry& version) {
    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;  // nothing is written without the lock
        return -1;
    }
    return history::removeRecord(kPageHistoryName, kPageHistoryFresh, kPageHistoryKind, version);
}

}  // namespace diary
