// The terminal backend's one state record and the steps its files share: set-up and
// give-back (terminal_setup.cpp), drawing (terminal_draw.cpp), reading and waiting
// (terminal_wait.cpp). The decoding itself is pure (input_decoder.h).
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal/cell_look.h"
#include "platform/terminal/frame_output.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/input_pump.h"

namespace terminal {

struct TerminalState {
    bool initialised = false;
    bool active = false;  // taken over: alternate screen, raw keys, mouse
    SCREEN* screen = nullptr;
    ColorMode colors = ColorMode::none;
    bool mouseAvailable = false;
    TerminalSequences sequences;

    // What the terminal shows, and the frame being built.
    const VideoMemory* lastVideo = nullptr;
    ShownScreen shown;
    std::string frame;
    int64_t lastFrameMs = -1000;
    bool framePending = false;  // a present was put off while input waited

    InputPump io;
};

// terminal_setup.cpp
// The colours a terminal description offers, and the bytes of every sequence a frame uses
// (from the current terminal description).
ColorMode colorModeOf(int colors, int pairs, bool rgb);
TerminalSequences terminalSequences(ColorMode colors, bool utf8);
void takeOver(TerminalState& t);
void giveBack(TerminalState& t);
// Private modes written straight to the terminal, after ncurses' own output.
void writeRaw(const char* sequence);

// terminal_draw.cpp
// Presents vm, unless input is waiting and the last frame is recent: a burst of keys
// then leaves as one frame.
void presentVideo(TerminalState& t, const VideoMemory& vm, bool evenIfInputWaits = false);
// Writes bytes of the backend's own straight to the terminal, after a reset of the
// attributes when ncurses is to draw next (it does not know the backend's colours).
void writeAll(std::string_view bytes);
// Shows the size notice below 80 x 25, else repaints everything.
void checkSize(TerminalState& t);

// terminal_wait.cpp
int64_t monotonicMs();
// The terminal as the input pump's host: its file descriptor, the clocks, the signals.
class TerminalHost final : public InputHost {
  public:
    explicit TerminalHost(TerminalState& t) : t_(t) {}
    int64_t nowMs() override { return monotonicMs(); }
    int msToNextSecond() override;
    bool readInput(std::string& bytes) override;
    bool waitForInput(int milliseconds) override;
    void handleSignals(InputState& s) override;
    void beforeSleep() override;

  private:
    TerminalState& t_;
};
// Acts on the signals seen: Ctrl+Break, a resize, an end signal (which ends the program).
void handleSignals(TerminalState& t);
[[noreturn]] void hangUp(TerminalState& t);

}  // namespace terminal
