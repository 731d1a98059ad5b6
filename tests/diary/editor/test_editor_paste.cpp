// Pasted text in the editor: typed, line by line as Enter places it, a tab as Tab; never
// a command, never dropped as typed-ahead keys; a paste that does not fit stops at the
// page's end.
#include <string>
#include <vector>

#include "diary/editor/page_edit.h"
#include "tests/diary/editor/test_editor_fixture.h"

namespace {

class EditorPasteTest : public EditorTest {
  protected:
    // Rows 4-23 as text, trailing blanks cut.
    static std::vector<std::string> pageRows() {
        std::vector<std::string> rows;
        for (int r = kPageFirstRow; r <= kPageLastRow; ++r) {
            std::string s = row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            rows.push_back(s);
        }
        return rows;
    }
    // Leaves the editor without saving: Esc, then NO.
    static void leaveUnsaved() { headless::keys({key::esc, key::right, key::enter}); }
};

struct PasteCase {
    const char* name;
    std::vector<KeyCode> before;  // typed keys that place the cursor first
    const char* pasted;
    std::vector<std::pair<int, std::string>> rows;  // page rows expected (others blank)
    int column, row;                                // the cursor afterwards
};

const PasteCase kCases[] = {
    {"LinesLandOnTheNextRows", {}, "uno\ndue\ntre", {{4, "uno"}, {5, "due"}, {6, "tre"}}, 4, 6},
    {"TabAsTab", {}, "a\tb\n\tc", {{4, "a      b"}, {5, "       c"}}, 9, 5},
    // Inside a row's text a line end splits it, as Enter does.
    {"LineEndSplitsTheRow", {'x', 'y', key::home}, "ab\ncd", {{4, "ab"}, {5, "cdxy"}}, 3, 5},
};

TEST_F(EditorPasteTest, PastedTextIsTyped) {
    for (const PasteCase& c : kCases) {
        SCOPED_TRACE(c.name);
        editor.run = EditorRunState{};
        for (KeyCode k : c.before) headless::key(k);
        headless::paste(c.pasted);
        std::vector<std::string> rows;
        int column = 0, cursor = 0;
        look([&] {
            rows = pageRows();
            column = cursorColumn();
            cursor = cursorRow();
        });
        leaveUnsaved();
        ASSERT_EQ(open(), 0);
        std::vector<std::string> expected(20);
        for (const auto& [r, text] : c.rows)
            expected[static_cast<size_t>(r - kPageFirstRow)] = text;
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(cursor, c.row);
        idlePass();  // the next case's script starts as the fixture's did
    }
}

// The editor drops the keys typed before it opened; a paste that arrived meanwhile is
// text the user wants and lands on the page.
TEST_F(EditorPasteTest, PasteBeforeTheEditorOpenedIsKept) {
    headless::backend().script.clear();  // no idle pass: the paste waits when F6 opens
    headless::paste("subito");
    std::string first;
    look([&] { first = row(kPageFirstRow).substr(0, 6); });
    leaveUnsaved();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(first, "subito");
}

// 25 lines pasted on row 20: rows 20-23 take four, the rest of the paste is dropped and
// the status row says so; keys typed after it work as ever.
TEST_F(EditorPasteTest, PasteThatDoesNotFitStopsAtThePageEnd) {
    for (int i = 0; i < 16; ++i) headless::key(key::enter);  // to row 20
    headless::keys({'o', 'k', key::home});
    std::string lines;
    for (int i = 1; i <= 25; ++i) lines += "riga " + std::to_string(i) + "\n";
    headless::paste(lines);
    std::string status;
    look([&] { status = row(kStatusRow); });
    headless::key('!');  // typed after the paste: at the cursor as always
    std::vector<std::string> rows;
    look([&] { rows = pageRows(); });
    leaveUnsaved();
    ASSERT_EQ(open(), 0);
    std::vector<std::string> expected(16);
    expected.push_back("riga 1");
    expected.push_back("riga 2");
    expected.push_back("riga 3");
    expected.push_back("riga 4!ok");  // the last line landed before the row's own text
    EXPECT_EQ(rows, expected);
    EXPECT_NE(status.find("fine pagina: il resto non è stato incollato"), std::string::npos)
        << status;
}

}  // namespace
