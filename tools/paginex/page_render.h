// A page record in each form paginex writes: pure functions of the page's key and its
// 3200 bytes, no files. Cells are shown by their code page 437 glyphs (a NUL as a blank).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// testo: the title, an empty line and the 20 lines of 80 characters, CP437 as the page
// holds it, DOS line ends.
void appendPageText(std::string_view key, const uint8_t* record, std::string& out);
// utf8: the same layout in UTF-8 with LF line ends, each row without its trailing blanks.
void appendPageUtf8(std::string_view key, const uint8_t* record, std::string& out);

// The title ("05 Settembre 1997") in UTF-8.
std::string pageTitleUtf8(std::string_view key);
// The 20 rows in UTF-8, the trailing blanks of each cut and the empty rows at the end left
// out.
std::vector<std::string> pageRows(const uint8_t* record);
// The first row that is not blank, without its leading and trailing blanks ("" for none).
std::string firstTextRow(const std::vector<std::string>& rows);

// md: "# title", an empty line and the rows, LF line ends; each row renders as a line of
// its own, as typed (no Markdown of its own is seen in it).
std::string pageMarkdown(std::string_view key, const uint8_t* record);

// html: the document's beginning, one page (its title as a heading, its 80 x 20 cells in
// their colours), and the end.
std::string htmlBegin();
void appendPageHtml(std::string_view key, const uint8_t* record, std::string& out);
std::string htmlEnd();

// The day of a key whose first 8 characters are digits (a safe file name whatever they say).
struct PageDate {
    int year, month, day;
};
std::optional<PageDate> keyDigits(std::string_view key);
// The same, only when it is a real day of the Gregorian calendar, as iCalendar readers
// require (the diary's own calendar also has 29 February of every century year).
std::optional<PageDate> keyDate(std::string_view key);
