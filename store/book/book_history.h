// Entries that left the address book: every entry a book save removed or changed, with
// the time of that save and who made it, in arkiv\120asd12.cnc (one 64-byte header and
// the 347-byte entry each; see store/history/history_file.h).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"
#include "store/history/history_file.h"

inline constexpr std::string_view kBookHistoryName = "arkiv\\120asd12.cnc";
inline constexpr std::string_view kBookHistoryFresh = "arkiv\\120asd12.cnn";
inline constexpr history::Kind kBookHistoryKind{"RUB1", kRecordSize};

using BookHistoryEntry = history::Entry;

// The entries of disk that out no longer holds, each occurrence once (identity included):
// what a save that writes out in disk's place removes or changes.
std::vector<AddressRecord> entriesLeaving(const std::vector<AddressRecord>& disk,
                                          const std::vector<AddressRecord>& out);

// Keeps the entries in the history file, replaced now by origin (the process's own when
// empty). The caller holds the data directory's exclusive lock.
history::AppendResult appendBookEntriesLocked(std::span<const AddressRecord> entries,
                                              std::string_view origin,
                                              std::string_view file = kBookHistoryName);
// The same, taking the lock of dataDir itself.
history::AppendResult appendBookEntries(std::span<const AddressRecord> entries,
                                        std::string_view origin = {},
                                        std::string_view dataDir = "ARKIV",
                                        std::string_view file = kBookHistoryName);

// Every kept entry, newest first: 0, or -1 (lastDosError() set).
int listBookHistory(std::vector<BookHistoryEntry>& entries,
                    std::string_view file = kBookHistoryName);
// One listed entry's record: 0, or -1 (gone or damaged).
int readBookHistoryEntry(const BookHistoryEntry& entry, AddressRecord& record,
                         std::string_view file = kBookHistoryName);
