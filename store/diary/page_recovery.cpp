/*
 * Keeps, finds and drops unsaved pages by day key, in one history-format file. Each function takes
 * the store lock itself, so none may rely on a lock from an earlier call. Keeping appends without
 * looking for older copies, so a day can have several until dropping clears them.
 */
#include "store/diary/page_recovery.h"

#include <vector>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/save_guard.h"
#include "store/store_lock.h"

namespace diary {

int keepRecoveredPage(std::string_view key, const PageRecord& record) {
    SaveGuard whole;  // an end signal waits until the copy is whole
    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;  // nothing is written without the lock
        return -1;
    }
    const history::Item item{key, history::now(), history::origin(), record.data()};
    // Lack of space and any other failed append both come back as -1.
    return history::appendRecords(kRecoveredPagesName, kRecoveredPageKind, {&item, 1}) ==
                   history::AppendResult::appended
               ? 0
               : -1;
}

int findRecoveredPage(std::string_view key, PageRecord& record) {
    if (!fileExists(kRecoveredPagesName)) return 0;
    DirLock lock;
    // The result is not checked: the search goes on even without the lock.
    lockStore(lock, kDataDirName, false);
    std::vector<history::Entry> kept;
    if (history::listRecords(kRecoveredPagesName, kRecoveredPageKind, kept) != 0) return 0;
    // Searched from the list's end; a copy whose payload can't be read gives way to the day's next
    // older one.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->subject == key &&
            history::readPayload(kRecoveredPagesName, kRecoveredPageKind, *it, record.data()) == 0)
            return 1;
    return 0;
}

int dropRecoveredPages(std::string_view key) {
    DirLock lock;
    if (lockStore(lock, kDataDirName, true) == StoreLockResult::busy) {
        errorState.storeBusy = true;  // nothing is written without the lock
        return -1;
    }
    // Listed afresh after each removal, so no entry outlives the list it came from: two copies
    // take three passes.
    for (;;) {
        std::vector<history::Entry> kept;
        if (history::listRecords(kRecoveredPagesName, kRecoveredPageKind, kept) != 0) return -1;
        const history::Entry* day = nullptr;
        for (const history::Entry& e : kept)
            if (e.subject == key) day = &e;
        if (!day) break;
        if (history::removeRecord(kRecoveredPagesName, kRecoveredPagesFresh, kRecoveredPageKind,
                                  *day) < 0)
            return -1;
    }
    // Nothing left for any day: no file either.
    std::vector<history::Entry> left;
    // A failed listing is not taken for an empty one: the file stays.
    if (history::listRecords(kRecoveredPagesName, kRecoveredPageKind, left) == 0 && left.empty())
        deleteFile(kRecoveredPagesName);
    return 0;
}

}  // namespace diary
