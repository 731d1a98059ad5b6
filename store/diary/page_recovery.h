// Pages that were being edited when the program was ended (a closed terminal, a kill, a
// break): the page as it stood, kept beside the store in ARKIV\120ASD12.RIC (one 64-byte
// header and the 3200-byte record each, as the page history), never over the stored page.
// The next visit of that day offers it; it goes once taken or refused.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "store/diary/store_format.h"
#include "store/history/history_file.h"

namespace diary {

using PageRecord = std::array<uint8_t, kPageRecordBytes>;  // as page_store.h names it

inline constexpr std::string_view kRecoveredPagesName = "ARKIV\\120ASD12.RIC";
inline constexpr std::string_view kRecoveredPagesFresh = "ARKIV\\120ASD12.RIN";
inline constexpr history::Kind kRecoveredPageKind{"RIC1", kPageRecordBytes};

// Keeps the unsaved page of the day key: 0, or -1 (nothing kept).
int keepRecoveredPage(std::string_view key, const PageRecord& record);
// The day's newest kept page: 1 found, 0 none (or none readable).
int findRecoveredPage(std::string_view key, PageRecord& record);
// Every kept page of the day goes: 0, or -1.
int dropRecoveredPages(std::string_view key);

}  // namespace diary
