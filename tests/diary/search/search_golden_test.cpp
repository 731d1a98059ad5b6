// The diary search's box and results window whole, cell for cell, over a plain screen.
#include <gtest/gtest.h>

#include "diary/search/diary_search.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/golden_screen.h"
#include "tests/support/screen_test.h"

namespace {

using SearchGolden = ScreenTest;

TEST_F(SearchGolden, BoxAndResultsAsTheGoldensHoldThem) {
    clearErrorState();
    // Clearing fills the screen with these colours, so the goldens also hold what surrounds the
    // windows.
    setTextColor(7);
    setTextBackground(2);
    clearScreen();
    putStringAt(30, 10, "sotto la finestra", 14, 2);
    // Two pages match, in different letter case; "niente" must stay out of the results.
    writeTestStore(
        dir, {
                 {"05091997.dat", TestPage().put(3, 0, "Cena da Giulia, portare il vino").bytes},
                 {"06091997.dat", TestPage().put(0, 0, "niente").bytes},
                 {"01012001.dat",
                  TestPage().put(19, 2, "Perché non").put(19, 60, "chiamare GIULIA", 0x4E).bytes},
             });
    // The script is queued first and played while the search runs: the first golden has "giulia"
    // typed, the second has Down moving the selection from the 2001 hit to the 1997 one.
    headless::text("giulia");
    headless::action([] { EXPECT_TRUE(golden::matchesScreen("search_box")); });
    headless::keys({key::enter, key::down});
    headless::action([] { EXPECT_TRUE(golden::matchesScreen("search_results")); });
    headless::key(key::esc);
    // No result is opened, so the callback can be empty.
    EXPECT_EQ(runDiarySearch([](const TargetDate&) {}), 0);
    expectScriptDone();
}

}  // namespace
