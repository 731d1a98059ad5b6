// Shared by the editor screen suites: a fresh run state per test and script helpers.
#pragma once

#include <string>

#include "date/calendar_date.h"
#include "diary/editor/editor.h"
#include "diary/editor/editor_state.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "screen/input.h"
#include "tests/support/screen_test.h"

inline constexpr CalendarDate kSeptember5th1997{5, 1997, 5, 8, 30};
inline constexpr CalendarDate kMarch3rd1998{3, 1998, 2, 2, 31};

class EditorTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        editor.run = EditorRunState{};
        editor.visit = EditorVisit{};
        std::filesystem::create_directory(dir / "ARKIV");
        mouseShow();  // the calendar shows its pointer while it waits
        // The editor drops keys typed before it opened; the script's first event is a
        // mouse state, so the keys after it are kept.
        idlePass();
    }

    // One loop pass that reads neither a key nor a click.
    static void idlePass() { headless::mouseAt(80, 24, 0); }
    // A click that the loop sees as one whatever came before: the button is seen up
    // first (a command makes the next poll count the button as held).
    static void clickCell(int column, int row) {
        headless::mouseAt(column, row, 0);
        headless::mouseAt(column, row, 0);
        headless::click(column, row);
    }
    // Runs the check once the commands before it have run and the loop (or the dialog
    // or menu it opened) polls again.
    static void look(std::function<void()> check) {
        idlePass();
        idlePass();
        headless::action(std::move(check));
    }

    int open(const CalendarDate& date = kSeptember5th1997) {
        int result = runDiaryEditor(date);
        expectScriptDone();
        return result;
    }

    static std::string row(int r) { return headless::rowText(r); }
    static std::string text(int column, int r, int length) {
        return headless::textAt(column, r, length);
    }
    static int attr(int column, int r) { return headless::attrAt(column, r); }
    static std::string statusText() { return text(1, 2, 73); }
    static std::string centred(const std::string& message) {
        std::string s(73, ' ');
        s.replace(static_cast<size_t>((80 - static_cast<int>(message.size())) / 2 - 1),
                  message.size(), message);
        return s;
    }
};
