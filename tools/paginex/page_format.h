// The forms paginex writes the pages in.
#pragma once

#include <optional>
#include <string_view>

enum class PageFormat {
    text,  // CP437 text with DOS line ends, as it always was
    utf8,  // the same layout in UTF-8 with LF line ends
    ics,   // one iCalendar file, an all-day event per page
    md,    // a directory of Markdown daily notes, AAAA-MM-GG.md
    html,  // one self-contained page drawing each page as on the screen
};

// The format of a formato= value, in any case; nothing for an unknown name.
std::optional<PageFormat> formatNamed(std::string_view name);
