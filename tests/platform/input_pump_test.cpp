// The polls' waits on a virtual clock: an idle program sleeps until the next second, a
// program with work pending never sleeps, and input reaches both at once.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/support/screen_test.h"
#include "tests/support/timed_terminal.h"

namespace {

class InputPumpTest : public ScreenTest {};

TEST_F(InputPumpTest, IdlePollsSleepToTheSecondWorkPollsNever) {
    struct Case {
        bool work;
        long sleeps;      // waits that blocked, over 3 s of polls
        int64_t clockMs;  // the virtual clock at the end
    };
    for (Case c : {Case{false, 3, 3003}, Case{true, 0, 0}}) {
        SCOPED_TRACE(c.work ? "work pending" : "idle");
        TimedTerminal& t = installTimedTerminal();
        if (c.work) beginPendingWork();
        // As many polls as an idle second takes, three times over.
        for (int i = 0; i < 3 * (terminal::kQuietPollsBeforeSleep + 1); ++i) keyPressed();
        if (c.work) endPendingWork();
        EXPECT_EQ(t.sleeps, c.sleeps);
        EXPECT_EQ(t.now, c.clockMs);
    }
}

TEST_F(InputPumpTest, AKeyEndsTheIdleSleepAndReachesTheBusyPollAtOnce) {
    for (bool work : {false, true}) {
        SCOPED_TRACE(work ? "work pending" : "idle");
        TimedTerminal& t = installTimedTerminal();
        t.send(300, "x");
        if (work) beginPendingWork();
        int polls = 0;
        // A busy loop's polls take time of their own: a pause of 1 ms each.
        while (!keyPressed() && polls++ < 10000)
            if (work) delayMs(1);
        if (work) endPendingWork();
        EXPECT_EQ(getRawKey(), 'x');
        EXPECT_EQ(t.now, 300);  // not a moment later: the idle sleep ended on the key
    }
}

}  // namespace
