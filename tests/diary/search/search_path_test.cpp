// The whole road of a search on the headless console, through the real calendar and
// editor wired as the program wires them: Alt+C, results -> editor -> results ->
// calendar, which then stands exactly where a typed date would have put it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calendar/main_loop.h"
#include "diary/editor/editor.h"
#include "diary/search/diary_search.h"
#include "platform/console.h"
#include "screen/input.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/screen_test.h"

namespace {

class SearchPathTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        headless::setDate(1997, 9, 5);
        headless::setTime(12, 0, 0);
        writeTestStore(dir,
                       {
                           {"05091997.dat", TestPage().put(0, 2, "Cena da Giulia").bytes},
                           {"10031997.dat", TestPage().put(5, 2, "Giulia compie gli anni").bytes},
                       });
    }
    // A mouse state with no button: what comes after it is not typed ahead.
    static void pause() { headless::mouseAt(80, 25, 0); }
    static std::string rows(int from, int to) {
        std::string out;
        for (int r = from; r <= to; ++r) out += headless::rowText(r) + "\n";
        return out;
    }
    // Runs the calendar on the script that `steps` writes, which ends on the calendar;
    // returns the screen the calendar shows there, before the exit is confirmed.
    VideoMemory calendarAfter(const std::function<void()>& steps) {
        VideoMemory seen;
        steps();
        pause();
        headless::action([&] { seen = videoMemory(); });
        headless::key(key::esc);
        pause();
        headless::key(key::enter);  // "Vuoi veramente uscire?" SI
        ModeEntries modes;
        modes.diary = runDiaryEditor;
        modes.search = [](const OpenDay& openDay, const std::function<void()>& eachPass) {
            runDiarySearch(openDay, eachPass);
        };
        EXPECT_EQ(runCalendar(modes), 0);
        expectScriptDone();
        return seen;
    }
};

TEST_F(SearchPathTest, ResultToEditorToResultsToCalendar) {
    const VideoMemory searched = calendarAfter([&] {
        headless::key(key::altC);
        headless::text("GIULIA");
        headless::key(key::enter);
        headless::action([&] {
            EXPECT_EQ(
                rows(3, 6),
                "  ╔═[■]═ Cerca nel diario: GIULIA ═════════════════════════════════════════╗    \n"
                "  ║ 05/09/1997 Ven  Cena da Giulia                                         ║    \n"
                "  ║ 10/03/1997 Lun  Giulia compie gli anni                                 ║    \n"
                "  ║                                                                        ║    "
                "\n");
        });
        headless::keys({key::down, key::enter});
        headless::action([&] {
            EXPECT_EQ(
                rows(1, 9),
                "[■] File  Editore  Varie                    10   MARZO   1997 Lunedi       INS  \n"
                "                                                                                \n"
                "════════════════════════════════════════════════════════════════════════════════\n"
                "                                                                                \n"
                "                                                                                \n"
                "                                                                                \n"
                "                                                                                \n"
                "                                                                                \n"
                "  Giulia compie gli anni                                                        "
                "\n");
        });
        pause();                  // the editor drops keys typed before it opened
        headless::key(key::esc);  // leaves the editor: the results again
        // Two idle mouse states: the editor takes the first in the pass that reads Esc, the
        // window the second, so the check runs in the window, not while the editor closes.
        pause();
        pause();
        headless::action([&] {
            EXPECT_EQ(
                rows(3, 5),
                "  ╔═[■]═ Cerca nel diario: GIULIA ═════════════════════════════════════════╗    \n"
                "  ║ 05/09/1997 Ven  Cena da Giulia                                         ║    \n"
                "  ║ 10/03/1997 Lun  Giulia compie gli anni                                 ║    "
                "\n");
            EXPECT_EQ(headless::attrAt(6, 5), 0x1F);  // still selected
        });
        headless::key(key::esc);
    });
    // The calendar as a typed 10/03/1997 leaves it.
    headless::install();
    headless::setDate(1997, 9, 5);
    headless::setTime(12, 0, 0);
    mouseActive = false;
    const VideoMemory typed = calendarAfter([] {
        headless::key(key::f7);
        headless::text("10/03/1997");
        headless::key(key::enter);
    });
    auto text = [](const VideoMemory& v, int row) {
        std::string s;
        for (const Cell& c : v.cells[static_cast<std::size_t>(row - 1)])
            s += static_cast<char>(c.ch);
        return s;
    };
    EXPECT_NE(text(searched, 2).find("Oggi 10   MARZO   1997 Lunedi"), std::string::npos);
    EXPECT_NE(text(searched, 21).find("e 10/03/1997: 179"), std::string::npos);
    for (int r = 1; r <= kScreenRows; ++r)
        EXPECT_TRUE(searched.cells[static_cast<std::size_t>(r - 1)] ==
                    typed.cells[static_cast<std::size_t>(r - 1)])
            << "row " << r << "\n"
            << text(searched, r) << "\n"
            << text(typed, r);
    EXPECT_EQ(searched.cursorColumn, typed.cursorColumn);
    EXPECT_EQ(searched.cursorRow, typed.cursorRow);
    EXPECT_EQ(searched.cursorShape, typed.cursorShape);
    EXPECT_EQ(searched.textAttribute, typed.textAttribute);
}

}  // namespace
