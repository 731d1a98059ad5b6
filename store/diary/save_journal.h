// The rollback journal of the page store, ARKIV\120ASD12.JNL: what one page save is about
// to change, on the device before the index or the archive is touched, so that a save cut
// short (a kill, a failed write, a power cut) is taken back whole by whoever comes next.
//
// How a save uses it, under the data directory's exclusive lock:
//   1. finishInterruptedSave()  - a journal left by a save that never ended is undone
//                                 first (also run by every reader, see settleStore).
//   2. beginSave(intent)        - the intent is written and synced (and the directory,
//                                 when the journal file is new); only then the store.
//   3. the store's writes, each file synced.
//   4. endSave()                - the journal is emptied and synced: the save stands.
//   On a failure in 3 or 4: undoSave(intent) puts both files back and empties the journal.
//
// The intent holds both files' lengths before the save and the bytes of the record it
// replaces. Those bytes are written once: kept in the journal itself, or, when the page
// history already holds them on the device (appended and synced under the same lock, as
// the history record of the version being replaced), named there by day and CRC-32 and
// read back from it if an undo is needed. A journal whose own CRC does not hold was cut
// short before it was synced, so the store was not touched: it is dropped.
//
// File layout: a 64-byte header, then the 3200 replaced bytes when kept in the journal.
// Header: "VJN1", the 12-character key, the index length, archive length and record
// offset before the save (64-bit little-endian), how many bytes of the record the archive
// held (32 bits), the CRC-32 of the 3200-byte record as loaded (short records completed
// with blank cells), where it is kept (1 byte: 0 nowhere, 1 journal, 2 page history),
// which files existed (1 byte: 1 the index, 2 the archive), two zeros, the most the save
// may make of the index (64 bits; 0 in a journal of a version that did not write it: one
// line more), and the CRC-32 of the 60 bytes before it. An empty or missing journal:
// nothing pending.
//
// A writer that keeps the replaced record elsewhere first (the page history, see
// trySaveRecord) appends and syncs it under the same lock, then sets keptIn to
// pageHistory: the journal is then the 64-byte header alone. Readers of the store in any
// directory (paginex) call settleStore with storeFilesIn(directory).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "store/diary/store_format.h"

namespace diary {

inline constexpr std::string_view kSaveJournalName = "ARKIV\\120ASD12.JNL";
inline constexpr std::string_view kSaveJournalFileName = "120ASD12.JNL";  // in any ARKIV

// The files of a store in one directory: ARKIV's for velmora's own saves, another for a
// tool that reads a store elsewhere.
struct StoreFiles {
    std::string directory, index, archive, journal, history;
};
StoreFiles storeFilesIn(std::string_view directory);
const StoreFiles& dataDirStore();

enum class KeptIn : uint8_t { nowhere = 0, journal = 1, pageHistory = 2 };

struct SaveIntent {
    std::string key;
    int64_t indexLength = 0;
    int64_t archiveLength = 0;
    bool indexExisted = false;  // a file the save creates goes again on an undo
    bool archiveExisted = false;
    int64_t indexLimit = 0;  // no index longer after the save (0: one line more)
    int64_t recordOffset = 0;
    int replacedBytes = 0;                 // of the record at recordOffset that the archive held
    uint8_t replaced[kPageRecordBytes]{};  // those bytes, blank cells after them
    KeptIn keptIn = KeptIn::nowhere;
};

// A save of many pages at once (page_batch.h): both files' lengths before it and the most
// it may make of them, and every record it replaces (of each: key, recordOffset,
// replacedBytes, replaced and keptIn; their lengths are the batch's). Its journal is a
// 64-byte header ("VJB1", the number of replaced records, the four lengths, which files
// existed, zeros, the CRC-32 of the 60 bytes before it), then each replaced record as a
// single save's header, followed by its bytes when kept in the journal. The whole journal
// is one write: one whose records are not all there whole was cut before its sync.
struct BatchIntent {
    int64_t indexLength = 0;
    int64_t archiveLength = 0;
    bool indexExisted = false;
    bool archiveExisted = false;
    int64_t indexLimit = 0;  // no file longer than these after the batch
    int64_t archiveLimit = 0;
    std::vector<SaveIntent> replaced;
};

// Each returns 0, or -1 with errorState set (failedFile the file that failed). A save
// writes ARKIV's store.
int beginSave(const SaveIntent& intent);
int beginBatchSave(const BatchIntent& intent);
// The size of the journal beginBatchSave writes for intent.
int64_t batchJournalBytes(const BatchIntent& intent);
// The bytes a single save's journal takes: its header, and the replaced record when it is
// kept there.
int64_t journalBytes(KeptIn keptIn);
int endSave();
int undoSave(const SaveIntent& intent);
int undoBatchSave(const BatchIntent& intent);
// The caller holds the exclusive lock.
int finishInterruptedSave(const StoreFiles& files = dataDirStore());
// A journal that is not empty stands beside the store (one stat).
bool interruptedSavePending(const StoreFiles& files = dataDirStore());
// For a store operation that holds lock (shared or exclusive) on the store's directory: an
// interrupted save is undone first, under the exclusive lock, and the lock is then held as
// before.
int settleStore(DirLock& lock, bool exclusive, const StoreFiles& files = dataDirStore());

}  // namespace diary
