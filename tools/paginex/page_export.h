// Writing the converted pages in the chosen format: one file for testo, utf8, ics and html
// (written in large pieces), one file per page in a directory for md.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "store/diary/page_history.h"
#include "tools/paginex/page_format.h"
#include "tools/paginex/page_order.h"

struct PageExport {
    PageFormat format = PageFormat::text;
    std::string destination;
    std::string failedName;                               // the file a failure names
    DosFile output;                                       // the one file (not md)
    std::vector<std::string> storeFiles;                  // md: never written over, under any name
    std::vector<std::pair<uint64_t, uint64_t>> storeIds;  // their devices and inodes
    std::string noteDirectory;                            // md: the directory's host path
    std::string pending;                                  // text not yet written
    bool replaceAll = false;                              // md: "Tutti" was answered
    std::time_t stamp = 0;                                // ics: DTSTAMP
    int converted = 0;                                    // pages written so far
};

// One earlier version of a page: when it was replaced, by whom, and its record.
struct PageVersionText {
    history::Stamp when;
    std::string origin;
    diary::PageRecord record;
};

enum class ExportResult { ok, createFailed, writeFailed, cancelled, storeFile };

// Creates the destination file (md: the directory, when it is not there yet).
ExportResult beginExport(PageExport& out);
// One page that holds text, then its earlier versions (newest first), each under a line
// with the time it was replaced (not for ics). A page whose key names no real day gets no
// event (ics) or no file (md); a line says so. Counts the page in converted when written.
ExportResult exportPage(PageExport& out, const PageEntry& entry, const uint8_t* record,
                        const std::vector<PageVersionText>& versions = {});
// Writes what is left and closes the file.
ExportResult endExport(PageExport& out);
