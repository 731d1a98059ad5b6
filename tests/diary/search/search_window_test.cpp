// The search box and the results window on the headless console, with hooks that record
// what they were asked.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "diary/search/diary_search.h"
#include "diary/search/results_window.h"
#include "diary/search/search_box.h"
#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/screen_test.h"

namespace {

std::vector<TargetDate> gOpened;

// Opens a day as the calendar does: the editor takes the whole screen and gives it back
// as it found it.
void recordOpen(const TargetDate& day) {
    gOpened.push_back(day);
    VideoMemory before = videoMemory();
    clearScreen();
    videoMemory() = before;
}

// The attribute of an ordinary result line, the selected one and a match in each.
constexpr uint8_t kLine = 0x70, kSelected = 0x1F, kMatch = 0x4F, kMatchSelected = 0x4E;

class SearchWindowTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gOpened.clear();
        clearErrorState();
        setCriticalErrorHook(onCriticalError);
        // A screen to come back to: light grey on green with a mark in a corner of it.
        setTextColor(7);
        setTextBackground(2);
        clearScreen();
        putStringAt(30, 10, "sotto la finestra", 14, 2);
        gotoXY(6, 4);
        mouseShow();
        before = videoMemory();
        pointerBefore = mouseActive;
    }
    void expectScreenBack() {
        const VideoMemory& now = videoMemory();
        EXPECT_TRUE(now.cells == before.cells);
        EXPECT_EQ(now.cursorColumn, before.cursorColumn);
        EXPECT_EQ(now.cursorRow, before.cursorRow);
        EXPECT_EQ(now.cursorShape, before.cursorShape);
        EXPECT_EQ(now.textAttribute, before.textAttribute);
        EXPECT_EQ(mouseActive, pointerBefore);
    }
    // pages days 1 ... n of January 2000 onwards, one a day, each saying "conto N".
    void writeDays(int n) {
        std::vector<StoreLine> lines;
        for (int i = 0; i < n; ++i) {
            int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 2000 + i / (28 * 12);
            lines.push_back({pageKey(day, month, year),
                             TestPage().put(0, 2, "conto " + std::to_string(i)).bytes});
        }
        writeTestStore(dir, lines);
    }
    VideoMemory before;
    bool pointerBefore = false;
};

TEST_F(SearchWindowTest, BoxAsksForTheTextInTheDialogsStyle) {
    writeDays(1);
    headless::action([] {
        const char* golden[] = {
            "╔═Cerca nel diario═════════════════╗", "║                                  ║",
            "║ Testo da cercare:                ║", "║                                  ║",
            "║                                  ║", "║ Invio cerca, Esc annulla         ║",
            "║                                  ║", "╚══════════════════════════════════╝",
        };
        for (int r = 0; r < 8; ++r) EXPECT_EQ(headless::textAt(23, 9 + r, 36), golden[r]) << r;
        EXPECT_EQ(headless::attrAt(23, 9), 0x40);   // black on red
        EXPECT_EQ(headless::attrAt(25, 12), 0x0F);  // the field: white on black
        EXPECT_EQ(headless::attrAt(56, 12), 0x0F);  // 32 cells
        EXPECT_EQ(headless::attrAt(57, 12), 0x40);
        EXPECT_EQ(headless::attrAt(59, 12), 0x00);  // shadow
        EXPECT_EQ(headless::attrAt(25, 17), 0x00);
        EXPECT_EQ(headless::attrAt(59, 10), 0x27);  // the shadow starts a row lower
        EXPECT_EQ(cursorColumn(), 25);
        EXPECT_EQ(cursorRow(), 12);
    });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    EXPECT_TRUE(gOpened.empty());
    expectScriptDone();
}

TEST_F(SearchWindowTest, NoMatchIsToldWithTheText) {
    writeDays(3);
    headless::text("treno");
    headless::key(key::enter);
    headless::action([] {
        EXPECT_EQ(headless::textAt(25, 9, 23), "Nessuna pagina contiene");
        EXPECT_EQ(headless::textAt(25, 11, 6), "treno ");
    });
    headless::key(key::enter);  // OK
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, BlankTextKeepsTheBoxWaiting) {
    writeDays(1);
    headless::keys({' ', ' ', key::enter});
    headless::action([] { EXPECT_EQ(headless::textAt(25, 11, 17), "Testo da cercare:"); });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, ResultsWindowListsTheMatchesNewestFirstWithTheMatchMarked) {
    writeTestStore(
        dir, {
                 {"05091997.dat", TestPage().put(3, 0, "Cena da Giulia, portare il vino").bytes},
                 {"06091997.dat", TestPage().put(0, 0, "niente").bytes},
                 {"01012001.dat",
                  TestPage().put(19, 2, "Perché non").put(19, 60, "chiamare GIULIA", 0x4E).bytes},
             });
    headless::text("giulia");
    headless::key(key::enter);
    headless::action([] {
        const char* golden[] = {
            "  ╔═[■]═ Cerca nel diario: giulia ═════════════════════════════════════════╗    ",
            "  ║ 01/01/2001 Lun  chiamare GIULIA                                        ║    ",
            "  ║ 05/09/1997 Ven  Cena da Giulia, portare il vino                        ║    ",
        };
        for (int r = 0; r < 3; ++r) EXPECT_EQ(headless::rowText(3 + r), golden[r]) << r;
        for (int r = 6; r <= 21; ++r)
            EXPECT_EQ(headless::textAt(3, r, 74), "║" + std::string(72, ' ') + "║") << r;
        EXPECT_EQ(headless::textAt(3, 22, 74),
                  "╚═════════════════════════════════════════════════════════════ 2 pagine ═╝");
        // The newest line selected; the matches marked in both.
        EXPECT_EQ(headless::attrAt(4, 4), kSelected);
        EXPECT_EQ(headless::attrAt(21, 4), kSelected);  // "chiamare": the row from column 60
        EXPECT_EQ(headless::attrAt(30, 4), kMatchSelected);
        EXPECT_EQ(headless::attrAt(35, 4), kMatchSelected);
        EXPECT_EQ(headless::attrAt(36, 4), kSelected);
        EXPECT_EQ(headless::attrAt(4, 5), kLine);
        EXPECT_EQ(headless::attrAt(28, 5), kLine);
        EXPECT_EQ(headless::attrAt(29, 5), kMatch);
        EXPECT_EQ(headless::attrAt(34, 5), kMatch);
        EXPECT_EQ(headless::attrAt(35, 5), kLine);
        EXPECT_EQ(headless::attrAt(77, 5), 0x00);  // shadow
        EXPECT_EQ(headless::attrAt(5, 23), 0x00);
        EXPECT_EQ(videoMemory().cursorShape, CursorShape::hidden);
    });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    EXPECT_TRUE(gOpened.empty());
    expectScriptDone();
}

// Which hit is selected and which is on the window's first line, read back from the
// screen: the line in the selected colours and the number in it.
struct Seen {
    int selectedLine = -1;
    std::string selectedText, firstText;
    bool upArrow = false, downArrow = false;
};
Seen seen() {
    Seen s;
    for (int r = results::kFirstLine; r < results::kFirstLine + results::kLines; ++r)
        if (headless::attrAt(results::kDateColumn, r) == kSelected) {
            s.selectedLine = r - results::kFirstLine;
            s.selectedText = headless::textAt(results::kExcerptColumn, r, 9);
        }
    s.firstText = headless::textAt(results::kExcerptColumn, results::kFirstLine, 9);
    s.upArrow = headless::textAt(75, results::kFirstLine, 1) == "↑";
    s.downArrow = headless::textAt(75, results::kFirstLine + results::kLines - 1, 1) == "↓";
    return s;
}

TEST_F(SearchWindowTest, KeysMoveTheSelectionAndScrollTheList) {
    writeDays(40);  // "conto 39" is the newest
    struct Step {
        int key;
        int line;
        const char* selected;
        const char* first;
        bool up, down;
    } const steps[] = {
        {0, 0, "conto 39 ", "conto 39 ", false, true},
        {key::down, 1, "conto 38 ", "conto 39 ", false, true},
        {key::up, 0, "conto 39 ", "conto 39 ", false, true},
        {key::up, 0, "conto 39 ", "conto 39 ", false, true},  // stays on the first
        {key::pgDn, 17, "conto 21 ", "conto 38 ", true, true},
        {key::pgDn, 17, "conto 3  ", "conto 20 ", true, true},
        {key::pgDn, 17, "conto 0  ", "conto 17 ", true, false},  // the last hit
        {key::down, 17, "conto 0  ", "conto 17 ", true, false},
        {key::pgUp, 0, "conto 18 ", "conto 18 ", true, true},
        {key::home, 0, "conto 39 ", "conto 39 ", false, true},
        {key::end, 17, "conto 0  ", "conto 17 ", true, false},
    };
    headless::text("CONTO");
    headless::key(key::enter);
    for (const Step& s : steps) {
        if (s.key) headless::key(s.key);
        headless::action([s] {
            Seen now = seen();
            EXPECT_EQ(now.selectedLine, s.line) << s.key;
            EXPECT_EQ(now.selectedText, s.selected) << s.key;
            EXPECT_EQ(now.firstText, s.first) << s.key;
            EXPECT_EQ(now.upArrow, s.up) << s.key;
            EXPECT_EQ(now.downArrow, s.down) << s.key;
        });
    }
    for (int i = 0; i < 17; ++i) headless::key(key::up);  // to the first line, no scroll
    headless::action([] {
        Seen now = seen();
        EXPECT_EQ(now.selectedLine, 0);
        EXPECT_EQ(now.selectedText, "conto 17 ");
        EXPECT_TRUE(now.upArrow);     // the line's colours leave the arrow alone
        EXPECT_FALSE(now.downArrow);  // the last hit is on the window
        EXPECT_EQ(headless::textAt(64, 22, 11), " 40 pagine ");
    });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();
}

// The wheel scrolls by three lines a step and a click on a shown mark by one, the
// selection kept on a shown line; past the ends nothing moves, and a click on a mark
// that shows no more lines that way is a click on its line.
TEST_F(SearchWindowTest, TheWheelAndTheMarksScrollTheList) {
    writeDays(40);  // "conto 39" is the newest
    constexpr int kMarkColumn = results::kRight - 1;
    constexpr int kLastLine = results::kFirstLine + results::kLines - 1;
    struct Step {
        int wheel;     // steps, or 0 for the click below
        int clickRow;  // a click on the marks' column on this row
        int line;      // the selected line
        const char* selected;
        const char* first;
    } const steps[] = {
        {1, 0, 0, "conto 36 ", "conto 36 "},   // the selection follows the first line
        {-1, 0, 3, "conto 36 ", "conto 39 "},  // and stays where it is when shown
        {-1, 0, 3, "conto 36 ", "conto 39 "},  // the top: nothing moves
        {0, kLastLine, 2, "conto 36 ", "conto 38 "},
        {0, results::kFirstLine, 3, "conto 36 ", "conto 39 "},
        {20, 0, 0, "conto 17 ", "conto 17 "},          // the last screenful, no further
        {0, kLastLine, 17, "conto 0  ", "conto 17 "},  // no lines below: the line's click
    };
    headless::text("CONTO");
    headless::key(key::enter);
    for (const Step& s : steps) {
        if (s.wheel != 0)
            headless::wheel(40, results::kFirstLine + 5, s.wheel);
        else
            headless::click(kMarkColumn, s.clickRow);
        headless::action([s] {
            Seen now = seen();
            EXPECT_EQ(now.selectedLine, s.line) << s.wheel << " " << s.clickRow;
            EXPECT_EQ(now.selectedText, s.selected) << s.wheel << " " << s.clickRow;
            EXPECT_EQ(now.firstText, s.first) << s.wheel << " " << s.clickRow;
        });
    }
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    EXPECT_TRUE(gOpened.empty());
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, EnterOpensTheSelectedDayAndTheWindowComesBack) {
    writeDays(3);  // 01/01, 02/01 and 03/01/2000
    headless::text("conto");
    headless::keys({key::enter, key::down, key::enter});
    headless::action([] {
        ASSERT_EQ(gOpened.size(), 1u);
        EXPECT_EQ(gOpened[0].day, 2);
        EXPECT_EQ(gOpened[0].month, 0);
        EXPECT_EQ(gOpened[0].year, 2000);
        EXPECT_EQ(seen().selectedText, "conto 1  ");  // the same line selected
    });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();
}

// What the caller draws on its own screen while a day is open (a calendar moved to that
// day) stays under the window, and shows once it closes; the caller's eachPass runs on
// every pass of the window.
TEST_F(SearchWindowTest, TheWindowStandsOverWhatTheCallerLeft) {
    writeDays(3);
    static int passes = 0;
    passes = 0;
    headless::text("conto");
    headless::keys({key::enter, key::enter});
    headless::action([] {
        EXPECT_EQ(headless::textAt(44, 2, 10), "nuova data");
        EXPECT_EQ(headless::textAt(results::kDateColumn, results::kFirstLine, 10), "03/01/2000");
        EXPECT_GT(passes, 0);
    });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(
                  [](const TargetDate& day) {
                      recordOpen(day);
                      putStringAt(44, 2, "nuova data", 0, 2);
                  },
                  [] { ++passes; }),
              0);
    EXPECT_EQ(headless::textAt(44, 2, 10), "nuova data");
    EXPECT_EQ(headless::textAt(30, 10, 17), "sotto la finestra");
    expectScriptDone();
}

// An editor that saves the opened day with new text: record n of writeDays is day n + 1.
std::string gSavedText;
void saveNewText(const TargetDate& day) {
    recordOpen(day);
    std::fstream archive("ARKIV/120ASD12.DAT", std::ios::in | std::ios::out | std::ios::binary);
    archive.seekp((day.day - 1) * kPageRecordBytes);
    const std::vector<uint8_t> page = TestPage().put(7, 30, gSavedText).bytes;
    archive.write(reinterpret_cast<const char*>(page.data()), kPageRecordBytes);
}

TEST_F(SearchWindowTest, APageEditedInTheEditorShowsAsItIsNow) {
    writeDays(3);  // newest first: conto 2, conto 1, conto 0
    headless::text("conto");
    headless::key(key::enter);
    headless::action([] { gSavedText = "un altro CONTO"; });
    headless::keys({key::down, key::enter});
    headless::action([] {
        EXPECT_EQ(headless::textAt(results::kExcerptColumn, results::kFirstLine + 1, 14),
                  "un altro CONTO");
        EXPECT_EQ(headless::attrAt(results::kExcerptColumn + 9, results::kFirstLine + 1),
                  kMatchSelected);
        gSavedText = "nulla";  // the next save takes the text away
    });
    headless::key(key::enter);
    headless::action([] {
        Seen now = seen();
        EXPECT_EQ(now.selectedLine, 1);  // the line below moved up into the selection
        EXPECT_EQ(now.selectedText, "conto 0  ");
        EXPECT_EQ(headless::textAt(65, 22, 10), " 2 pagine ");
        EXPECT_EQ(headless::textAt(results::kExcerptColumn, results::kFirstLine + 2, 9),
                  std::string(9, ' '));
    });
    headless::keys({key::enter, key::home, key::enter});  // both pages emptied: it closes
    EXPECT_EQ(runDiarySearch(saveNewText), 0);
    EXPECT_EQ(gOpened.size(), 4u);
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, MouseSelectsOpensAndCloses) {
    writeDays(3);
    headless::text("conto");
    headless::key(key::enter);
    headless::click(40, results::kFirstLine + 2);  // selects "conto 0"
    headless::action([] {
        EXPECT_EQ(seen().selectedLine, 2);
        EXPECT_TRUE(gOpened.empty());
    });
    headless::click(40, results::kFirstLine + 5);  // a line with no hit: nothing
    headless::click(3, results::kFirstLine + 1);   // the frame: nothing
    headless::action([] {
        EXPECT_EQ(seen().selectedLine, 2);
        EXPECT_TRUE(gOpened.empty());
    });
    headless::click(60, results::kFirstLine + 2);  // the selected line: opens it
    headless::action([] {
        ASSERT_EQ(gOpened.size(), 1u);
        EXPECT_EQ(gOpened[0].day, 1);
    });
    // The close box acts on the press; its release is the calendar's.
    headless::mouseAt(results::kCloseColumn + 1, results::kTop, 1);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, LargeStoreShowsProgressAndEscStopsIt) {
    writeDays(2 * kSearchBlockPages + 10);
    headless::text("conto");
    headless::key(key::enter);
    headless::action([] {
        EXPECT_EQ(headless::textAt(25, 14, 32), "Ricerca: 320 di 650 pagine      ");
        EXPECT_EQ(headless::textAt(25, 15, 25), "Esc interrompe la ricerca");
    });
    headless::key(key::esc);
    SearchRequest request;
    EXPECT_EQ(runSearchBox(request, "ARKIV", SearchPacing{.quietPages = 0, .pollMs = 0}),
              BoxOutcome::cancelled);
    EXPECT_EQ(request.found.pages, kSearchBlockPages);  // stopped after the first block
    expectScreenBack();
    expectScriptDone();

    // A smaller store whose search is still running after quietMs (a slow disk) shows the
    // same progress and stops on Esc as well.
    headless::text("conto");
    headless::key(key::enter);
    headless::action(
        [] { EXPECT_EQ(headless::textAt(25, 14, 32), "Ricerca: 320 di 650 pagine      "); });
    headless::key(key::esc);
    request = SearchRequest{};
    EXPECT_EQ(
        runSearchBox(request, "ARKIV", SearchPacing{.quietPages = 1000, .pollMs = 0, .quietMs = 0}),
        BoxOutcome::cancelled);
    EXPECT_EQ(request.found.pages, kSearchBlockPages);
    expectScreenBack();
    expectScriptDone();

    // A store no larger than the quiet size shows nothing and reads no key: the Esc typed
    // meanwhile is left for the results window.
    headless::text("conto");
    headless::key(key::enter);
    headless::key(key::esc);
    // (quietMs as long as a loaded machine could ever need, so that time never counts.)
    request = SearchRequest{};
    EXPECT_EQ(runSearchBox(request, "ARKIV",
                           SearchPacing{.quietPages = 2 * kSearchBlockPages + 10,
                                        .pollMs = 0,
                                        .quietMs = std::numeric_limits<int>::max()}),
              BoxOutcome::found);
    EXPECT_EQ(request.found.hits.size(), 2u * kSearchBlockPages + 10);
    expectScreenBack();
    ASSERT_EQ(headless::backend().script.size(), 1u);
    EXPECT_EQ(headless::backend().script.front().code, key::esc);
    headless::backend().script.clear();
}

TEST_F(SearchWindowTest, AFailedSearchIsReportedAndCanBeRetried) {
    writeDays(1);
    std::filesystem::rename(dir / "ARKIV" / "120ASD12.DAT", dir / "aside.dat");
    headless::text("conto");
    headless::key(key::enter);
    headless::action([] {
        EXPECT_EQ(headless::textAt(25, 9, 15), "Errore software");
        EXPECT_EQ(headless::textAt(25, 11, 18), "ARKIV\\120ASD12.DAT");
        EXPECT_EQ(headless::textAt(25, 12, 24), "errore: file non trovato");
    });
    headless::key(key::enter);  // OK: no retry for a missing file
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    expectScreenBack();
    expectScriptDone();

    // A critical error asks "Riprovo?"; SI searches again and finds the page.
    std::filesystem::rename(dir / "aside.dat", dir / "ARKIV" / "120ASD12.DAT");
    injectFileFault({FileOp::read, "120ASD12.DAT", EIO});
    headless::text("conto");
    headless::key(key::enter);
    headless::action([] { EXPECT_EQ(headless::textAt(25, 8, 15), "Errore hardware"); });
    headless::key(key::enter);  // SI
    headless::action([] { EXPECT_EQ(seen().selectedText, "conto 0  "); });
    headless::key(key::esc);
    EXPECT_EQ(runDiarySearch(recordOpen), 0);
    clearFileFaults();
    expectScreenBack();
    expectScriptDone();
}

TEST_F(SearchWindowTest, NoMemoryShowsNothing) {
    writeDays(1);
    refuseBuffers(1);
    EXPECT_EQ(runDiarySearch(recordOpen), -1);
    expectScreenBack();

    // The box worked, the window could not open: the calendar stays as it was.
    headless::text("conto");
    headless::key(key::enter);
    refuseBuffers(1, 1);
    EXPECT_EQ(runDiarySearch(recordOpen), -1);
    expectScreenBack();
    expectScriptDone();
}

}  // namespace
