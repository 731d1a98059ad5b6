// Writing the converted pages in the chosen format: one file for testo, utf8, ics and html
// (written in large pieces), one file per page in a directory for md.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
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

enum class ExportResult { ok, createFailed, writeFailed, cancelled, storeFile };

// Creates the destination file (md: the directory, when it is not there yet).
ExportResult beginExport(PageExport& out);
// One page that holds text. A page whose key names no real day gets no event (ics) or no
// file (md); a line says so. Counts the page in converted when it is written.
ExportResult exportPage(PageExport& out, const PageEntry& entry, const uint8_t* record);
// Writes what is left and closes the file.
ExportResult endExport(PageExport& out);
