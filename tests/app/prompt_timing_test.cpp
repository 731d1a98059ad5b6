// Esc in every prompt and window of the program, then another key or a click at once: both
// are acted on. The real loops run on the terminal's decoder and waits (a virtual clock:
// Esc is alone once its 25 ms have passed), so a wait that slept past the Esc would let
// the next key arrive while the prompt is still open, and the key would be dropped with
// the keys typed ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "addressbook/address_book.h"
#include "calendar/main_loop.h"
#include "calendar/shell_state.h"
#include "diary/editor/editor.h"
#include "diary/monthview/month_view.h"
#include "diary/search/diary_search.h"
#include "tests/diary/search/search_fixture.h"
#include "tests/support/screen_test.h"
#include "tests/support/timed_terminal.h"

namespace {

constexpr const char* kEsc = "\033";
constexpr const char* kRight = "\033[C";
constexpr const char* kEnter = "\r";
// A key "at once" after Esc: past the decoder's 25 ms, well within a user's reaction.
constexpr int kAtOnceMs = 40;
// Between steps a user takes: the screen has answered the previous one.
constexpr int kStepMs = 1000;

struct Step {
    int afterMs;
    std::string bytes;
};

struct PromptCase {
    const char* name;
    std::vector<Step> open;   // from the calendar to the prompt or window
    std::vector<Step> after;  // sent kAtOnceMs after its Esc
    std::vector<Step> back;   // from there back to the calendar
    char modeSeen = 0;        // a mode the steps after Esc must have opened
    friend void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }
};

std::string press(int column, int row, bool down) {
    return "\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + (down ? "M" : "m");
}

const std::vector<PromptCase> kCases = {
    {"date prompt", {{kStepMs, "\033[18~"}}, {{0, kRight}}, {}},
    {"search box", {{kStepMs, "\033c"}}, {{0, kRight}}, {}},
    {"results window", {{kStepMs, "\033c"}, {kStepMs, "Giulia\r"}}, {{0, kRight}}, {}},
    {"message box", {{kStepMs, "\033c"}, {kStepMs, "nessuno\r"}}, {{0, kRight}}, {}},
    {"exit question", {}, {{0, kRight}, {kStepMs, kEnter}, {kStepMs, kRight}}, {}},
    {"month view", {{kStepMs, "\033m"}}, {{0, kRight}}, {}},
    {"diary page", {{kStepMs, "\033[17~"}}, {{0, kRight}}, {}},
    {"editor menu",
     {{kStepMs, "\033[17~"}, {kStepMs, "\033f"}},
     {{0, kEsc}, {kStepMs, kRight}},
     {}},
    {"editor help",
     {{kStepMs, "\033[17~"}, {kStepMs, "\033OP"}},
     {{0, kEsc}, {kStepMs, kRight}},
     {}},
    {"export prompt",
     {{kStepMs, "\033[17~"}, {kStepMs, "\033s"}},
     {{0, kEsc}, {kStepMs, kRight}},
     {}},
    {"address book", {{kStepMs, "\033[21~"}}, {{0, kRight}}, {}},
    {"entry form",
     {{kStepMs, "\033[21~"}, {kStepMs, "\033OQ"}},
     {{0, kEsc}, {kStepMs, kRight}},
     {}},
    {"deleted entries",
     {{kStepMs, "\033[21~"}, {kStepMs, "\033[18~"}},
     {{0, kEsc}, {kStepMs, kRight}},
     {}},
    {"date prompt, then a click",
     {{kStepMs, "\033[18~"}},
     {{0, press(5, 24, true) + press(5, 24, false)}},  // a quick click: both in one read
     {{kStepMs, kEsc}, {kStepMs, kRight}},
     'a'},
};

std::vector<char> gModes;

class PromptTiming : public ScreenTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTiming, EscThenAKeyAtOnceBothAct) {
    const PromptCase& c = GetParam();
    headless::setDate(1997, 9, 5);
    headless::setTime(12, 0, 0);
    writeTestStore(dir, {{"05091997.dat", TestPage().put(0, 2, "Cena da Giulia").bytes}});
    gModes.clear();
    TimedTerminal& t = installTimedTerminal();
    for (const Step& s : c.open) t.send(s.afterMs, s.bytes);
    t.send(kStepMs, kEsc);
    bool first = true;
    for (const Step& s : c.after) {
        t.send(first ? kAtOnceMs : s.afterMs, s.bytes);
        first = false;
    }
    for (const Step& s : c.back) t.send(s.afterMs, s.bytes);
    t.send(kStepMs, kEsc);    // "Vuoi veramente uscire?"
    t.send(kStepMs, kEnter);  // SI

    ModeEntries modes;
    modes.diary = [](const CalendarDate& d) {
        gModes.push_back('d');
        return runDiaryEditor(d);
    };
    modes.monthView = showMonthView;
    modes.addressBook = [] {
        gModes.push_back('a');
        runAddressBook();
    };
    modes.search = [](const OpenDay& openDay, const std::function<void()>& eachPass) {
        runDiarySearch(openDay, eachPass);
    };
    try {
        ASSERT_EQ(runCalendar(modes), 0);
    } catch (const headless::ScriptExhausted& e) {
        FAIL() << e.what() << "\n" << headless::screenDump();
    }
    // The Right after the Esc moved the calendar one day on.
    if (c.modeSeen == 0) {
        EXPECT_EQ(calendarState.date.day, 6);
    } else {
        EXPECT_NE(std::find(gModes.begin(), gModes.end(), c.modeSeen), gModes.end());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPrompt, PromptTiming, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
