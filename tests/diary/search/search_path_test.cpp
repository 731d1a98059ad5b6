// The whole road of a search on the headless console, with the real calendar and editor
// wired as the program wires them: results -> editor -> results -> calendar.
#include <gtest/gtest.h>

#include <string>

#include "calendar/date_state.h"
#include "calendar/main_loop.h"
#include "calendar/main_screen.h"
#include "diary/editor/editor.h"
#include "diary/search/diary_search.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/screen_test.h"

namespace {

// As a typed date moves the calendar.
void moveCalendar(const TargetDate& day) {
    moveToDate(day, currentDate);
    PointerHidden hidden;
    drawCalendarFrame();
    drawMonth(currentDate);
}
void openPage(const TargetDate&) {
    runDiaryEditor(currentDate);
}
constexpr DiarySearchHooks kHooks{moveCalendar, openPage};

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
    std::string rows(int from, int to) {
        std::string out;
        for (int r = from; r <= to; ++r) out += headless::rowText(r) + "\n";
        return out;
    }
};

TEST_F(SearchPathTest, ResultToEditorToResultsToCalendar) {
    startCalendar();
    headless::text("GIULIA");
    headless::key(key::enter);
    headless::action([&] {
        EXPECT_EQ(
            rows(3, 6),
            "  ╔═[■]═ Cerca nel diario: GIULIA ═════════════════════════════════════════╗    \n"
            "  ║ 05/09/1997 Ven  Cena da Giulia                                         ║    \n"
            "  ║ 10/03/1997 Lun  Giulia compie gli anni                                 ║    \n"
            "  ║                                                                        ║    \n");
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
            "  Giulia compie gli anni                                                        \n");
    });
    headless::mouseAt(80, 25, 0);  // the editor drops keys typed before it opened
    headless::key(key::esc);       // leaves the editor: the results again, over March 1997
    // Two idle mouse states: the editor takes the first in the pass that reads Esc, the
    // window the second, so the check runs in the window, not while the editor closes.
    headless::mouseAt(80, 25, 0);
    headless::mouseAt(80, 25, 0);
    headless::action([&] {
        EXPECT_EQ(headless::textAt(44, 2, 29), "Oggi 10   MARZO   1997 Lunedi");
        EXPECT_EQ(
            rows(3, 5),
            "  ╔═[■]═ Cerca nel diario: GIULIA ═════════════════════════════════════════╗    \n"
            "  ║ 05/09/1997 Ven  Cena da Giulia                                         ║    \n"
            "  ║ 10/03/1997 Lun  Giulia compie gli anni                                 ║    \n");
        EXPECT_EQ(headless::attrAt(6, 5), 0x1F);  // still selected
    });
    headless::key(key::esc);
    ASSERT_EQ(runDiarySearch(kHooks), 0);
    expectScriptDone();
    const VideoMemory after = videoMemory();

    // The calendar as a typed 10/03/1997 leaves it, without any search.
    startCalendar();
    moveCalendar(TargetDate{1997, 2, 10});
    const VideoMemory typed = videoMemory();
    EXPECT_TRUE(after.cells == typed.cells) << headless::screenDump();
    EXPECT_EQ(after.cursorColumn, typed.cursorColumn);
    EXPECT_EQ(after.cursorRow, typed.cursorRow);
    EXPECT_EQ(after.cursorShape, typed.cursorShape);
    EXPECT_EQ(after.textAttribute, typed.textAttribute);
    EXPECT_NE(headless::rowText(21).find("e 10/03/1997: 179"), std::string::npos);
}

}  // namespace
