// paginex's command line: paginex path destfile [dopo=gg/mm/aaaa] [prima=gg/mm/aaaa]
// [formato=testo|utf8|ics|md|html] [cerca=testo] [versioni=si|no] | /? | -h | --help |
// --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/paginex/page_format.h"

struct PaginexOptions {
    std::optional<std::string> path;
    std::optional<std::string> destination;
    std::optional<int32_t> after;   // pages on or after this date value
    std::optional<int32_t> before;  // pages on or before this date value
    std::optional<PageFormat> format;
    std::optional<std::string> search;  // the cerca= text as typed
    std::optional<bool> versions;       // versioni=si: each page's earlier versions too
    std::string unknownOption;          // the option or format name that ended the run
};

enum class ArgumentsResult {
    run,
    usage,
    help,
    version,
    badDate,
    badCommandLine,
    unknownOption,
    unknownFormat,
    emptySearch,
    badVersions,  // versioni= neither si nor no
};

// Examines the arguments from the first to the last; stops at the first that ends the run.
// An argument beginning with '-' is a Linux-style option, unless it is a lone "-" or comes
// after "--".
ArgumentsResult examineArguments(int argc, const char* const* argv, PaginexOptions& options);
