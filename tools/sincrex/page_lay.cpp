/*
 * Turns UTF-8 text into an 80-column page record and compares such texts. layText normalizes the
 * text, converts it line by line to CP437, wraps it and writes the rows into a record already
 * filled with blanks. sameText rests on the same normalization, so neither line ends nor trailing
 * blanks count as a difference.
 */
#include "tools/sincrex/page_lay.h"

#include <vector>

#include "platform/cp437.h"

namespace {

// One line (CP437) as rows of at most 80 characters, broken after a blank where one fits.
void wrapLine(std::string line, std::vector<std::string>& rows) {
    const std::size_t width = kPageColumns;
    while (line.size() > width) {
        // The search includes index 80, so 80 characters followed by a blank stay one whole row;
        // the blank broken at is dropped. With no blank, or only one at index 0, the row is cut at
        // 80 and no character is lost.
        std::size_t cut = line.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) {
            rows.push_back(line.substr(0, width));
            line.erase(0, width);
            continue;
        }
        rows.push_back(line.substr(0, cut));
        line.erase(0, cut + 1);
    }
    rows.push_back(line);
}

}  // namespace

std::string normalText(std::string_view utf8) {
    std::string out;
    std::string line;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
        // The extra step past the end supplies a line end, which flushes a last line that has
        // none.
        const char c = i < utf8.size() ? utf8[i] : '\n';
        if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

bool sameText(std::string_view a, std::string_view b) {
    // Readers and servers may drop the blanks that open a value.
    auto opened = [](std::string text) {
        text.erase(0, text.find_first_not_of(" \t"));
        return text;
    };
    return opened(normalText(a)) == opened(normalText(b));
}

LaidPage layText(std::string_view utf8, uint8_t attr) {
    std::vector<std::string> rows;
    const std::string text = normalText(utf8);
    std::size_t from = 0;
    while (from <= text.size() && !text.empty()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        // Converted before wrapping, so that one byte is one column; each tab then becomes a
        // single blank.
        std::string line = cp437::fromUtf8Nearest(text.substr(from, end - from)).text;
        for (char& c : line)
            if (c == '\t') c = ' ';
        wrapLine(line, rows);
        from = end + 1;
    }
    LaidPage out;
    for (int cell = 0; cell < kPageRows * kPageColumns; ++cell) {
        out.record[static_cast<std::size_t>(2 * cell)] = kBlankChar;
        out.record[static_cast<std::size_t>(2 * cell + 1)] = attr;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r >= static_cast<std::size_t>(kPageRows)) {
            out.overflow += (out.overflow.empty() ? "" : "\n") + cp437::toUtf8(rows[r]);
            continue;
        }
        // Two bytes a cell: row 1, column 3 is at 1 * 160 + 6 = 166, its colour at 167.
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            out.record[r * 2 * kPageColumns + 2 * c] = static_cast<uint8_t>(rows[r][c]);
    }
    return out;
}

uint8_t pageColour(const diary::PageRecord* record) {
    return record ? (*record)[record->size() - 1] : kBlankAttr;
}
