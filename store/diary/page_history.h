// Earlier versions of the diary's pages: every stored page record that a save replaced,
// with its day, when it was replaced and by whom, in ARKIV\120ASD12.VER (one 64-byte
// header and the 3200-byte record each; see store/history/history_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/diary/store_format.h"
#include "store/history/history_file.h"

namespace diary {

using PageRecord = std::array<uint8_t, kPageRecordBytes>;  // as page_store.h names it

inline constexpr std::string_view kPageHistoryName = "ARKIV\\120ASD12.VER";
inline constexpr std::string_view kPageHistoryFresh = "ARKIV\\120ASD12.VEN";
inline constexpr std::string_view kPageHistoryFileName = "120ASD12.VER";  // in any ARKIV
inline constexpr history::Kind kPageHistoryKind{"PAG1", kPageRecordBytes};

using PageVersionEntry = history::Entry;  // subject: the page key

// Keeps record as an earlier version of the day key, replaced now by origin (the
// process's own when empty). Takes the data directory's exclusive lock for the append.
history::AppendResult appendPageVersion(std::string_view key, const PageRecord& record,
                                        std::string_view origin = {});
// The same, for a caller that already holds the lock (a save).
history::AppendResult appendPageVersionLocked(std::string_view key, const PageRecord& record,
                                              std::string_view origin, const history::Stamp& when);

// The day's versions, newest first (key empty: every day's, in file order): 0, or -1
// (lastDosError() set).
int listPageVersions(std::string_view key, std::vector<PageVersionEntry>& versions);
// The record of one listed version: 0, or -1 (gone or damaged).
int readPageVersion(const PageVersionEntry& version, PageRecord& record);
// Takes one version out of the history for good: 0, 1 already gone, -1 failed.
int removePageVersion(const PageVersionEntry& version);

}  // namespace diary
