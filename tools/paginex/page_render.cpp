#include "tools/paginex/page_render.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "store/diary/store_format.h"
#include "tools/paginex/page_order.h"

namespace {

// Cells lie row by row, two bytes each, the character first and its colours second. With 80
// columns, row 1 column 0 is at bytes 160 and 161. Nothing checks the row and column, so callers
// stay within kPageRows and kPageColumns.
uint8_t cellChar(const uint8_t* record, int row, int column) {
    return record[2 * (row * kPageColumns + column)];
}
uint8_t cellAttr(const uint8_t* record, int row, int column) {
    return record[2 * (row * kPageColumns + column) + 1];
}

void appendGlyph(std::string& out, uint8_t c) {
    if (c >= 0x20 && c < 0x7F)
        out += static_cast<char>(c);
    else
        cp437::appendUtf8(out, cp437::kToUnicode[c]);  // a NUL shows as a blank
}

// The PC's 16 text colours.
constexpr std::array<const char*, 16> kPcColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The result goes only between tags, never inside an attribute value, so quotes need no escape.
void appendHtmlGlyph(std::string& out, uint8_t c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            appendGlyph(out, c);
    }
}

// Going byte by byte is enough in UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and never equal one of these three signs.
std::string htmlEscaped(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A page's row in a Markdown note, so that every renderer shows it as the row it is: its
// leading blanks as no-break spaces (no code block, the indentation kept), an escape where
// it would begin a heading, a list, a quote, a rule or a fence, and the characters that
// could join rows (a code span, HTML, a backslash before the line break) made plain.
std::string markdownRow(std::string_view row) {
    std::string out;
    size_t at = 0;
    for (; at < row.size() && row[at] == ' '; ++at) out += "\xc2\xa0";  // U+00A0
    if (at < row.size()) {
        const char first = row[at];
        if (first == '#' || first == '>' || first == '+' || first == '-' || first == '*' ||
            first == '_') {
            out += '\\';
        } else if (first == '=') {
            out += "&#61;";  // a setext underline; not every renderer takes "\="
            ++at;
        } else if (first == '~') {
            out += "&#126;";
            ++at;
        }
    }
    // "10. marzo" is no numbered list.
    const size_t number = at;
    size_t digits = at;
    while (digits < row.size() && row[digits] >= '0' && row[digits] <= '9') ++digits;
    for (; at < row.size(); ++at) {
        const char c = row[at];
        if (c == '\\' || c == '`' || (at == digits && digits > number && (c == '.' || c == ')')))
            out += '\\';
        if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

void appendPageText(std::string_view key, const uint8_t* record, std::string& out) {
    out += pageTitle(key);
    out += "\r\n\r\n";
    size_t at = out.size();
    // Every cell is one byte here, so the size is known: 20 rows of 80 characters and two line-end
    // bytes make 1640. The loops must write exactly that many, as they fill by index.
    out.resize(at + kPageRows * (kPageColumns + 2));
    for (int row = 0; row < kPageRows; ++row) {
        for (int column = 0; column < kPageColumns; ++column) {
            auto c = static_cast<char>(cellChar(record, row, column));
            out[at++] = c == '\0' ? ' ' : c;  // a NUL would end the line for most readers
        }
        out[at++] = '\r';
        out[at++] = '\n';
    }
}

void appendPageUtf8(std::string_view key, const uint8_t* record, std::string& out) {
    out += pageTitleUtf8(key);
    out += "\n\n";
    for (int row = 0; row < kPageRows; ++row) {
        for (int column = 0; column < kPageColumns; ++column)
            appendGlyph(out, cellChar(record, row, column));
        while (out.back() == ' ') out.pop_back();  // the title's line end stops it
        out += '\n';
    }
}

std::string pageTitleUtf8(std::string_view key) {
    std::string out;
    for (char c : pageTitle(key)) appendGlyph(out, static_cast<uint8_t>(c));
    return out;
}

// Blanks are cut on the cells, before conversion, where a NUL can still be told from text. Empty
// rows above or between text stay as empty strings, so an index in the result is still the row on
// the page: text in rows 0 and 3 gives four strings.
std::vector<std::string> pageRows(const uint8_t* record) {
    std::vector<std::string> rows;
    for (int row = 0; row < kPageRows; ++row) {
        int end = kPageColumns;
        while (end > 0 &&
               (cellChar(record, row, end - 1) == ' ' || cellChar(record, row, end - 1) == 0))
            --end;
        std::string text;
        for (int column = 0; column < end; ++column)
            appendGlyph(text, cellChar(record, row, column));
        rows.push_back(std::move(text));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Expects rows from pageRows, which has already cut the trailing blanks, so only the leading ones
// are dropped here.
std::string firstTextRow(const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
        size_t begin = row.find_first_not_of(' ');
        if (begin != std::string::npos) return row.substr(begin);
    }
    return "";
}

std::string pageMarkdown(std::string_view key, const uint8_t* record) {
    std::string out = "# " + pageTitleUtf8(key) + "\n\n";
    const std::vector<std::string> rows = pageRows(record);
    for (size_t i = 0; i < rows.size(); ++i) {
        out += markdownRow(rows[i]);
        // A line break where a row of text follows: Markdown joins the lines of a
        // paragraph, and the break it has for that is no trailing blanks (which would be
        // cut) but <br>. An empty row stays a paragraph's end.
        if (!rows[i].empty() && i + 1 < rows.size() && !rows[i + 1].empty()) out += "<br>";
        out += '\n';
    }
    return out;
}

std::string htmlBegin() {
    std::string out =
        "<!DOCTYPE html>\n"
        "<html lang=\"it\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>Diario</title>\n"
        "<style>\n"
        "body { background: #202020; color: #d8d8d8; font-family: sans-serif; margin: 24px; }\n"
        "h2 { font-size: 18px; font-weight: normal; margin: 24px 0 8px; }\n"
        // Rows as tall as the glyphs' box, so the cells' backgrounds and the box-drawing
        // lines meet from one row to the next.
        ".page { display: inline-block; margin: 0; white-space: pre; font-size: 16px;\n"
        "        line-height: normal; font-family: \"DejaVu Sans Mono\", \"Liberation Mono\","
        " monospace; }\n"
        ".k { animation: k 1s steps(1) infinite; }\n"
        "@keyframes k { 50% { color: transparent; } }\n";
    char line[64];
    for (int colour = 0; colour < 16; ++colour) {
        std::snprintf(line, sizeof line, ".c%d { color: %s; }\n", colour, kPcColours[colour]);
        out += line;
    }
    // Backgrounds have three bits in the colour byte, hence 8 classes and not 16; the top bit
    // selects the blinking class k.
    for (int colour = 0; colour < 8; ++colour) {
        std::snprintf(line, sizeof line, ".b%d { background: %s; }\n", colour, kPcColours[colour]);
        out += line;
    }
    out += "</style>\n</head>\n<body>\n<h1>Diario</h1>\n";
    return out;
}

void appendPageHtml(std::string_view key, const uint8_t* record, std::string& out) {
    out += "<section>\n<h2>" + htmlEscaped(pageTitleUtf8(key)) + "</h2>\n<pre class=\"page\">";
    char classes[32];
    for (int row = 0; row < kPageRows; ++row) {
        // One span per run of cells in the same colours.
        for (int column = 0; column < kPageColumns;) {
            // The low four bits are the text colour, the next three the background and the top one
            // the blink: 0x9E gives "c14 b1 k". The outer loop has no step of its own; the inner
            // one always takes at least this cell, since its colours equal attr. A run ends with
            // its row even when the next row starts in the same colours.
            const uint8_t attr = cellAttr(record, row, column);
            std::snprintf(classes, sizeof classes, "<span class=\"c%d b%d%s\">", attr & 0x0F,
                          (attr >> 4) & 0x07, (attr & 0x80) ? " k" : "");
            out += classes;
            for (; column < kPageColumns && cellAttr(record, row, column) == attr; ++column)
                appendHtmlGlyph(out, cellChar(record, row, column));
            out += "</span>";
        }
        // No line end after the last row, so the block does not end with an extra line.
        if (row + 1 < kPageRows) out += '\n';
    }
    out += "</pre>\n</section>\n";
}

std::string htmlEnd() {
    return "</body>\n</html>\n";
}

// The digits are checked before keyDateValue, which would accept anything. The value is then split
// again: 19970905 gives 1997, 9 and 5. Impossible days such as "31021997" pass here and are
// refused by keyDate.
std::optional<PageDate> keyDigits(std::string_view key) {
    if (key.size() < 8) return std::nullopt;
    for (size_t i = 0; i < 8; ++i)
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
    const int32_t value = keyDateValue(key);
    return PageDate{value / 10000, value / 100 % 100, value % 100};
}

std::optional<PageDate> keyDate(std::string_view key) {
    std::optional<PageDate> digits = keyDigits(key);
    if (!digits) return std::nullopt;
    const PageDate date = *digits;
    // The month must be known to be 1 to 12 before it indexes kLengths.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
    constexpr std::array<int, 12> kLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not, so "29021900" gives nothing.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int length = kLengths[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    if (date.day > length) return std::nullopt;
    return date;
}
