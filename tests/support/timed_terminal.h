// The terminal backend's input half on a timeline of its own: bytes as a terminal sends
// them, each at a moment of a virtual clock that runs only while the program waits or
// pauses. Screens, clock and files stay the headless backend's. So the real loops run
// with the real decoder and waits, and a test sees what arrives when.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/terminal/input_pump.h"

class TimedTerminal : public headless::HeadlessBackend, private terminal::InputHost {
  public:
    TimedTerminal();
    // Bytes the terminal sends afterMs after the previous ones (or after the start).
    void send(int afterMs, std::string_view bytes);

    int64_t now = 0;         // the virtual clock, in ms
    long sleeps = 0;         // waits that blocked for input
    int64_t sleptMs = 0;     // how long they blocked
    terminal::InputPump io;  // what the program's polls work on

    bool keyWaiting() override;
    int readRawKey() override;
    KeyOrigin lastKeyOrigin() override { return io.lastOrigin; }
    bool pastedKeyWaiting() override;
    bool mouseShow() override;
    void mouseHide() override { terminal::hidePointer(io); }
    MouseReport mouseRead() override;
    int mouseWheel() override { return terminal::takeWheel(io.input); }
    void delay(int milliseconds) override { terminal::pauseInput(io, *this, milliseconds); }
    bool takeBreak() override;
    void setWorkPending(bool pending) override { io.workPending = pending; }

  private:
    struct Arrival {
        int64_t atMs;
        std::string bytes;
    };
    std::deque<Arrival> timeline_;
    int64_t lastSendMs_ = 0;

    void advanceTo(int64_t ms);
    int64_t nowMs() override { return now; }
    int msToNextSecond() override;
    bool readInput(std::string& bytes) override;
    bool waitForInput(int milliseconds) override;
    void handleSignals(terminal::InputState&) override {}
    void beforeSleep() override {}
};

// Installs a fresh one as the console backend (over the headless one the fixture made).
TimedTerminal& installTimedTerminal();
