// Headless screen with the program's critical-error hook installed, as the start-up does.
#pragma once

#include <string>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "screen/input.h"
#include "tests/support/screen_test.h"

class ErrorsTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mouseActive = false;
        clearErrorState();
        setCriticalErrorHook(onCriticalError);
    }
    void TearDown() override {
        setCriticalErrorHook(nullptr);
        clearErrorState();
        ScreenTest::TearDown();
    }
    void expectStateClear() {
        EXPECT_EQ(errorState.hardError, 0);
        EXPECT_EQ(errorState.errorNumber, 0);
        EXPECT_TRUE(errorState.failedFile.empty());
    }
};

// What an open dialog shows: the title on the top border and the two lines below it.
struct ShownDialog {
    bool shown = false;
    bool question = false;  // yes/no (askConfirm) rather than a message
    std::string title, first, second;
    bool linesInside = false;  // both lines end before the box's right border
};

// Reads the box open on the screen; call it from a headless action.
ShownDialog readDialog();
