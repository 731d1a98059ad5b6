// Test helper: takes the terminal over through the real backend, draws CP437 glyphs in
// colours and logs every KeyCode (marked when pasted), mouse state and break it receives,
// one numbered line each, so that a script driving it in tmux can check them. "H" hides or shows
// the cursor; "S" gives the terminal back and takes it over again; "D" stops reading the terminal
// for a while, then hides and shows the pointer (a drawing sequence); "L" reads the next key with
// the pointer hidden (a prompt) and logs that key; "B" stays busy for good; "G" does too, with
// the grace alarm held off, so that only a second end signal can end it; "W" opens the FIFO
// named by PROBE_FIFO, a call that waits for a writer; "Q" ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

constexpr int kLogTop = 6, kLogBottom = 22;
int gEvents = 0;
int gLogRow = kLogTop;

void logLine(const std::string& text) {
    ++gEvents;
    if (gLogRow > kLogBottom) {
        // Scroll the log up by one line.
        for (int r = kLogTop; r < kLogBottom; ++r)
            videoMemory().cells[r - 1] = videoMemory().cells[r];
        gLogRow = kLogBottom;
    }
    std::string line = "#" + std::to_string(gEvents) + " " + text;
    line.resize(kScreenColumns, ' ');
    putStringAt(1, gLogRow, line, 7, 0);
    ++gLogRow;
    gotoXY(1, gLogRow <= kLogBottom ? gLogRow : kLogBottom);
}

// With PROBE_BREAK_EXIT set, a break ends the probe as it ends the program: the terminal
// given back, status 1.
void onBreak() {
    if (std::getenv("PROBE_BREAK_EXIT")) {
        consoleStop();
        std::printf("***interruzione\n");
        std::exit(1);
    }
    logLine("BREAK");
}

void drawSample() {
    putStringAt(1, 1, "terminal probe", 15, 1);
    // Box drawing, shades, blocks, control-range glyphs and accented letters.
    putStringAt(1, 2, "╔═╗░▒▓█☺♥►◄↑↓■"_cp, 14, 1);
    putStringAt(16, 2, "àèéìòù"_cp, 12, 0);
    putStringAt(23, 2, "ROSSO", 4, 0);
    putStringAt(29, 2, "VERDE", 10, 2);
    for (int fg = 0; fg < 16; ++fg) putStringAt(1 + fg, 3, "X", fg, fg == 0 ? 7 : 0);
}

}  // namespace

int main() {
    installTerminalBackend();
    setBreakHandler(onBreak);
    consoleStart();
    clearScreen();
    drawSample();
    mouseShow();
    std::string state =
        std::string(mouseActive ? "mouse: si" : "mouse: no") + "  pid " + std::to_string(getpid());
    putStringAt(1, 4, state, 7, 0);
    gotoXY(1, kLogTop);

    int lastColumn, lastRow, lastButtons;
    mousePoll(lastColumn, lastRow, lastButtons);  // the state at start is no event
    for (;;) {
        int column, row, buttons;
        mousePoll(column, row, buttons);
        if (column != lastColumn || row != lastRow || buttons != lastButtons) {
            logLine("MOUSE " + std::to_string(column) + "," + std::to_string(row) + " " +
                    std::to_string(buttons));
            lastColumn = column;
            lastRow = row;
            lastButtons = buttons;
        }
        if (keyPressed()) {
            KeyCode k = readKey();
            if (k == 'Q') break;
            if (k == 'D') {
                // The log line first, so the script knows when to act; then input piles up
                // unread, as it does while the program is busy, before a drawing sequence.
                logLine("KEY " + std::to_string(k));
                consoleBackend().present(videoMemory());
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                mouseHide();
                mouseShow();
                continue;
            }
            if (k == 'B' || k == 'G') {  // busy for good: never polls again
                if (k == 'G') {
                    sigset_t alarmOnly;
                    sigemptyset(&alarmOnly);
                    sigaddset(&alarmOnly, SIGALRM);
                    sigprocmask(SIG_BLOCK, &alarmOnly, nullptr);
                }
                logLine("KEY " + std::to_string(k));
                consoleBackend().present(videoMemory());
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (k == 'W') {  // blocked in a system call until a signal ends the wait
                logLine("KEY " + std::to_string(k));
                consoleBackend().present(videoMemory());
                const char* fifo = std::getenv("PROBE_FIFO");
                int fd = fifo ? open(fifo, O_RDONLY) : -1;
                logLine(fd < 0 ? "OPEN FAILED" : "OPENED");
                if (fd >= 0) close(fd);
                continue;
            }
            if (k == 'L') {  // a prompt: the pointer hidden while a key is read
                logLine("KEY " + std::to_string(k));
                mouseHide();
                k = readKey();
                mouseShow();
            }
            if (k == 'S') {  // gives the terminal back and takes it over again
                consoleStop();
                std::printf("terminal probe: pausa\n");
                std::fflush(stdout);
                consoleStart();
            }
            if (k == 'H')  // toggles the cursor
                setCursorShape(videoMemory().cursorShape == CursorShape::normal
                                   ? CursorShape::hidden
                                   : CursorShape::normal);
            logLine("KEY " + std::to_string(k) +
                    (lastKeyBeginsPaste() ? " paste-start"
                     : lastKeyPasted()    ? " pasted"
                                          : ""));
        }
    }
    consoleStop();
    std::printf("terminal probe: fine\n");
    std::fflush(stdout);
    // A pane whose process has ended drops output it has not read yet: asked to, stay
    // until the script has seen the end and says so with a line (or ten seconds pass).
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (std::getenv("PROBE_HOLD_END") && poll(&in, 1, 10000) == 1) {
        char c;
        while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        }
    }
    return 0;
}
