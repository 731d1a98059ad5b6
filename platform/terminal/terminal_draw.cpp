// Presenting the video memory: the frame built by frame_output.cpp leaves in one write,
// put off while input waits (at most a frame interval); the notice that replaces the
// picture in a window smaller than 80 x 25 is drawn by ncurses.
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

// During a long burst of input the screen still follows at this pace.
constexpr int64_t kFrameIntervalMs = 50;

bool inputWaiting(const TerminalState& t) {
    if (!t.io.input.keys.empty()) return true;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool showsAlready(const TerminalState& t, const VideoMemory& vm) {
    const ShownScreen& s = t.shown;
    return s.valid && s.cursorRow == vm.cursorRow && s.cursorColumn == vm.cursorColumn &&
           s.cursorShown == (vm.cursorShape == CursorShape::normal ? 1 : 0) &&
           std::memcmp(s.cells.data(), vm.cells.data(), sizeof s.cells) == 0;
}

// ncurses draws next: it takes the attributes for normal and the screen for unknown.
void handOverToCurses(TerminalState& t) {
    writeAll(t.sequences.resetAttributes);
    t.shown.lookKnown = false;
    clearok(curscr, TRUE);
}

void showNotice(TerminalState& t) {
    handOverToCurses(t);
    erase();
    char size[64];
    std::snprintf(size, sizeof size, "ora %d x %d.", COLS, LINES);
    // Under tmux its status line takes a row: an 80 x 25 window leaves 80 x 24.
    const bool tmux = std::getenv("TMUX") != nullptr;
    const char* lines[] = {"Finestra troppo piccola:", "servono 80 x 25 caratteri,", size,
                           "in tmux: tmux set -g status off", "o una finestra pi\xC3\xB9 alta."};
    const int count = tmux ? 5 : 3;
    int top = std::max(0, LINES / 2 - 1 - (count - 3) / 2);
    for (int i = 0; i < count && top + i < LINES; ++i) {
        int length = static_cast<int>(std::strlen(lines[i]));
        int left = std::max(0, (COLS - length) / 2);
        mvaddnstr(top + i, left, lines[i], std::max(0, COLS - left));
    }
    wnoutrefresh(stdscr);
    doupdate();
    writeAll(t.sequences.hideCursor);
    t.shown.cursorShown = 0;
    t.shown.valid = false;
}

}  // namespace

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void presentVideo(TerminalState& t, const VideoMemory& vm, bool evenIfInputWaits) {
    t.lastVideo = &vm;
    if (!t.active || t.io.input.tooSmall) return;
    if (showsAlready(t, vm)) {
        t.framePending = false;
        return;  // the common case of a polling loop: nothing changed
    }
    int64_t now = monotonicMs();
    if (!evenIfInputWaits && t.shown.valid && now - t.lastFrameMs < kFrameIntervalMs &&
        inputWaiting(t)) {
        t.framePending = true;
        return;
    }
    t.frame.clear();
    appendFrame(t.frame, t.shown, vm, t.sequences);
    t.framePending = false;
    if (t.frame.empty()) return;
    writeAll(t.frame);
    t.lastFrameMs = now;
}

void checkSize(TerminalState& t) {
    if (LINES < kScreenRows || COLS < kScreenColumns) {
        t.io.input.tooSmall = true;
        showNotice(t);
        return;
    }
    // Large enough (again, or larger): the next frame repaints everything.
    t.io.input.tooSmall = false;
    t.shown.valid = false;
    t.shown.cursorShown = -1;
    if (t.lastVideo) presentVideo(t, *t.lastVideo);
}

}  // namespace terminal
