// Shared by the page suites: an editor-like screen (white on blue, page colours reset)
// and helpers to lay out page rows and read them back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/draw.h"
#include "tests/support/screen_test.h"

class PageTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        editor.run = EditorRunState{};
        editor.visit = EditorVisit{};
        editor.visit.title = "5 SETTEMBRE 1997 Venerdi";
        editor.visit.pageKey = "05091997.dat";
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        setTextColor(15);
        setTextBackground(1);
        clearScreen();
        gotoXY(1, kPageFirstRow);
    }
    void TearDown() override {
        setCriticalErrorHook(nullptr);
        ScreenTest::TearDown();
    }
};

// Text (CP437 bytes) written from column 1 in the given colour; spaces in the page
// colours stay blank cells.
inline void setRow(int row, const std::string& text, uint8_t attr = kWhiteOnBlue, int column = 1) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t cell[2] = {static_cast<uint8_t>(text[i]), attr};
        restoreRegion(column + static_cast<int>(i), row, column + static_cast<int>(i), row, cell);
    }
}

// A row's characters (CP437) with trailing spaces removed.
inline std::string rowChars(int row) {
    std::string s;
    for (int c = 1; c <= kPageColumns; ++c) s += static_cast<char>(charAt(c, row));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline uint8_t cellAttr(int column, int row) {
    return static_cast<uint8_t>(attrAt(column, row));
}

using PageRows = std::vector<std::pair<int, std::string>>;

inline void layPage(const PageRows& rows) {
    for (const auto& [row, text] : rows) setRow(row, text);
}

// Every page row as text: rows not listed must be empty.
inline std::vector<std::string> pageChars() {
    std::vector<std::string> out;
    for (int r = kPageFirstRow; r <= kPageLastRow; ++r) out.push_back(rowChars(r));
    return out;
}

inline std::vector<std::string> expectedChars(const PageRows& rows) {
    std::vector<std::string> out(kPageLastRow - kPageFirstRow + 1);
    for (const auto& [row, text] : rows) {
        std::string t = text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out[row - kPageFirstRow] = t;
    }
    return out;
}

inline std::string letters(int n, char first = 'a') {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
    return s;
}
