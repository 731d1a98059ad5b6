// The terminal backend: presents the video memory through ncursesw and turns the
// terminal's input into the PC's raw key stream and mouse state.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/terminal/cell_look.h"
#include "platform/terminal/exit_paths.h"
#include "platform/terminal/key_map.h"
#include "platform/terminal/terminal.h"

namespace terminal {
namespace {

constexpr int kCtrlC = 3;
constexpr int kEsc = 27;
constexpr int kLongestSequence = 64;
constexpr int kLongestMouseQueue = 64;
constexpr int kDrainBatch = 4096;
static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

class TerminalBackend final : public ConsoleBackend {
  public:
    void start() override;
    void stop() override;
    void present(const VideoMemory& vm) override;
    bool keyWaiting() override;
    int readRawKey() override;
    bool mouseShow() override;
    void mouseHide() override;
    MouseReport mouseRead() override;
    void delay(int milliseconds) override;
    HostDateTime now() override;
    int setDate(int year, int month, int day) override;
    bool takeBreak() override;

  private:
    void firstStart();
    void pump();
    bool drain();
    bool waitForInput(int milliseconds);  // true when input is ready
    void handleSignals();
    [[noreturn]] void hangUp();
    void handleCharacter(wint_t ch);
    void handleCursesKey(int code);
    void handleEscape();
    bool readSequence(wint_t introducer);
    void handleCursesMouse();
    void handleSgrMouse(const std::string& parameters, wint_t final);
    void handleX10Mouse();
    void mouseEvent(int column, int row, int buttons);
    int pressAgain(int column, int row, int buttons, int bit);
    void pushByte(int byte);
    void pushScan(int scan);
    void checkSize();
    void showNotice();
    bool nothingPending() const { return keys_.empty() && mouse_.size() <= 1 && !breakPending_; }

    bool initialised_ = false;
    bool active_ = false;
    SCREEN* screen_ = nullptr;
    ColorMode colors_ = ColorMode::none;
    bool mouseAvailable_ = false;
    bool pointerShown_ = false;     // between mouseShow and mouseHide: polls may read the queue
    bool readWhileHidden_ = false;  // the terminal was read since the pointer was hidden
    std::array<wchar_t, 256> glyphs_{};

    const VideoMemory* lastVideo_ = nullptr;
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> shadow_{};
    bool shadowValid_ = false;
    int cursorShown_ = -1;
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
    bool tooSmall_ = false;

    std::deque<uint8_t> keys_;
    std::deque<MouseReport> mouse_{MouseReport{}};  // front: the state reported now
    bool breakPending_ = false;
    int idleStreak_ = 0;
};

std::unique_ptr<TerminalBackend> gBackend;

// Private modes ncurses does not know; written straight to the terminal, so they must
// follow a flush of ncurses' own output (doupdate) to keep their order.
void writeRaw(const char* sequence) {
    std::fflush(stdout);
    size_t length = std::strlen(sequence);
    while (length > 0) {
        ssize_t n = write(fileno(stdout), sequence, length);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) {
            sequence += n;
            length -= static_cast<size_t>(n);
        }
    }
}

std::string terminfoString(const char* name, const char* fallback) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return fallback;
    return s;
}

void TerminalBackend::firstStart() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // the program's own number formats stay plain
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int i = 0; i < 256; ++i) {
        auto u = static_cast<wchar_t>(cp437::kToUnicode[i]);
        bool usable = utf8 && wcwidth(u) == 1;
        glyphs_[i] = usable ? u : static_cast<wchar_t>(asciiStandIn(static_cast<uint8_t>(i)));
    }

    screen_ = newterm(nullptr, stdout, stdin);
    // A terminal that cannot place the cursor (TERM=dumb, an unknown type) would only
    // scroll the screen by: refuse it as plainly as one ncurses cannot start on.
    const char* cup = screen_ ? tigetstr("cup") : nullptr;
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
        if (screen_ != nullptr) {
            endwin();
            delscreen(screen_);
            screen_ = nullptr;
        }
        std::fputs("velmora: terminale non utilizzabile (TERM?)\n", stderr);
        std::exit(1);
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Home and End as other terminals send them, whatever TERM says.
    for (const char* s : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) define_key(s, KEY_HOME);
    for (const char* s : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) define_key(s, KEY_END);
    // Shift+Tab as most terminals send it; a TERM such as linux names it only as an
    // extended key of its own, which would arrive as an unknown code and be lost.
    define_key("\033[Z", 0);
    define_key("\033[Z", KEY_BTAB);
    colors_ = setupColors();

    std::string restore = "\033[?1002l\033[?1000l\033[?1006l\033[?1036l";
    restore += terminfoString("sgr0", "\033[0m");
    restore += terminfoString("cnorm", "\033[?25h");
    restore += terminfoString("rmcup", "\033[?1049l");
    setRestoreSequence(restore);
    initialised_ = true;
}

void TerminalBackend::start() {
    if (active_) return;
    if (!initialised_) {
        firstStart();
    } else {
        reset_prog_mode();
        refresh();
    }
    mouseinterval(0);
    mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                     REPORT_MOUSE_POSITION;
    mouseAvailable_ = mousemask(wanted, nullptr) != 0;
    // ncurses would decode the reports itself and read a press whose release was lost as a
    // move: the backend decodes them instead, from the raw bytes.
    if (mouseAvailable_) {
        const char* report = tigetstr("kmous");
        if (report != nullptr && report != reinterpret_cast<const char*>(-1)) define_key(report, 0);
    }
    active_ = true;
    setTaken(true);
    shadowValid_ = false;
    cursorShown_ = -1;
    MouseReport last = mouse_.back();
    mouse_.assign(1, MouseReport{last.column, last.row, 0});  // the pointer stays where it was
    clearok(curscr, TRUE);
    checkSize();
    doupdate();
    writeRaw("\033[?1036h");  // Alt as an Esc prefix
    // Drags reported while a button is down, in the SGR form whatever TERM says: the
    // backend reads that form itself, with every press and release as sent.
    if (mouseAvailable_) writeRaw("\033[?1002h\033[?1006h");
}

void TerminalBackend::stop() {
    if (!active_) return;
    writeRaw("\033[?1006l\033[?1002l\033[?1036l");
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    std::fflush(stdout);
    active_ = false;
    setTaken(false);
}

void TerminalBackend::present(const VideoMemory& vm) {
    lastVideo_ = &vm;
    if (!active_ || tooSmall_) return;
    bool sameCursor = vm.cursorColumn == cursorColumn_ && vm.cursorRow == cursorRow_ &&
                      (vm.cursorShape == CursorShape::normal ? 1 : 0) == cursorShown_;
    if (shadowValid_ && sameCursor &&
        std::memcmp(shadow_.data(), vm.cells.data(), sizeof shadow_) == 0)
        return;  // the common case of a polling loop: nothing changed
    bool changed = false;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            const Cell& cell = vm.cells[r][c];
            if (shadowValid_ && shadow_[r][c] == cell) continue;
            shadow_[r][c] = cell;
            CellLook look = lookOf(cell.attr, colors_);
            wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
            cchar_t cc;
            setcchar(&cc, text, look.attributes, look.pair, nullptr);
            mvadd_wch(r, c, &cc);  // ERR at the bottom-right cell, which is drawn all the same
            changed = true;
        }
    shadowValid_ = true;
    int shown = vm.cursorShape == CursorShape::normal ? 1 : 0;
    if (shown != cursorShown_) {
        curs_set(shown);
        cursorShown_ = shown;
        changed = true;
    }
    if (changed || vm.cursorColumn != cursorColumn_ || vm.cursorRow != cursorRow_) {
        cursorColumn_ = vm.cursorColumn;
        cursorRow_ = vm.cursorRow;
        wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void TerminalBackend::checkSize() {
    if (LINES < kScreenRows || COLS < kScreenColumns) {
        tooSmall_ = true;
        showNotice();
        return;
    }
    // Large enough (again, or larger): repaint everything.
    tooSmall_ = false;
    erase();
    clearok(curscr, TRUE);
    shadowValid_ = false;
    cursorShown_ = -1;
    cursorColumn_ = cursorRow_ = 0;
    if (lastVideo_) present(*lastVideo_);
}

void TerminalBackend::showNotice() {
    erase();
    char size[64];
    std::snprintf(size, sizeof size, "ora %d x %d.", COLS, LINES);
    const char* lines[] = {"Finestra troppo piccola:", "servono 80 x 25 caratteri,", size};
    int top = std::max(0, LINES / 2 - 1);
    for (int i = 0; i < 3 && top + i < LINES; ++i) {
        int length = static_cast<int>(std::strlen(lines[i]));
        int left = std::max(0, (COLS - length) / 2);
        mvaddnstr(top + i, left, lines[i], std::max(0, COLS - left));
    }
    curs_set(0);
    cursorShown_ = 0;
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalBackend::pushByte(int byte) {
    // A key while a button is down: the terminal lost the release.
    if (mouse_.back().buttons != 0) mouseEvent(mouse_.back().column, mouse_.back().row, 0);
    // The user sees only the notice: a key would act on a screen nobody sees.
    if (tooSmall_) return;
    keys_.push_back(static_cast<uint8_t>(byte));
}

void TerminalBackend::pushScan(int scan) {
    pushByte(0);
    if (!tooSmall_) keys_.push_back(static_cast<uint8_t>(scan));
}

void TerminalBackend::mouseEvent(int column, int row, int buttons) {
    // Beyond the picture, in a terminal larger than 80 x 25, there is nothing to press;
    // a drag or a release there still counts.
    if (column > kScreenColumns || row > kScreenRows) buttons &= mouse_.back().buttons;
    column = std::clamp(column, 1, kScreenColumns);
    row = std::clamp(row, 1, kScreenRows);
    MouseReport& last = mouse_.back();
    if (tooSmall_) {
        // The user sees only the notice: a press on it reaches no hidden hot spot, while a
        // release still ends a press made before the window shrank.
        buttons &= last.buttons;
        column = last.column;
        row = last.row;
    }
    if (last.buttons == buttons || mouse_.size() >= kLongestMouseQueue) {
        // Moves with the same buttons count as one; only button changes queue up.
        last = MouseReport{column, row, buttons};
        return;
    }
    mouse_.push_back(MouseReport{column, row, buttons});
}

void TerminalBackend::handleCharacter(wint_t ch) {
    if (ch == kCtrlC) {
        breakPending_ = true;  // Ctrl+Break, never a key
    } else if (ch == kEsc) {
        handleEscape();
    } else if (ch == 127 || ch == 8) {
        pushByte(8);
    } else if (ch == 0) {
        // Ctrl+Space: a 0 byte would read as the start of an extended key.
    } else if (ch < 0x80) {
        pushByte(static_cast<int>(ch));
    } else {
        int c = cp437::fromUnicode(static_cast<char32_t>(ch));
        if (c > 0) pushByte(c);
    }
}

void TerminalBackend::handleCursesKey(int code) {
    switch (code) {
        case KEY_RESIZE:
            checkSize();
            return;
        case KEY_MOUSE:
            handleCursesMouse();
            return;
        case KEY_BACKSPACE:
            pushByte(8);
            return;
        case KEY_ENTER:
            pushByte(13);
            return;
        default:
            break;
    }
    int scan = scanCodeOfCursesKey(code);
    if (scan >= 0) pushScan(scan);
}

// ncurses never joins Esc with the key after it: Esc + key is Alt + key, and an Esc
// that starts a sequence ncurses did not know is swallowed whole.
void TerminalBackend::handleEscape() {
    for (;;) {
        wint_t next;
        int r = get_wch(&next);
        if (r == ERR) {
            pushByte(kEsc);
            return;
        }
        if (r == KEY_CODE_YES) {
            pushByte(kEsc);
            handleCursesKey(static_cast<int>(next));
            return;
        }
        if (next == kEsc) {
            pushByte(kEsc);
            continue;  // the second Esc starts over
        }
        if ((next == '[' || next == 'O') && readSequence(next)) return;
        int scan = altScanCode(static_cast<int>(next));
        if (scan >= 0) {
            pushScan(scan);
        } else if (next >= 0x80) {
            // No Alt form on the PC keyboard: an Esc typed just before a letter such as
            // "è" is an Esc, and the letter is kept.
            pushByte(kEsc);
            handleCharacter(next);
        }
        return;
    }
}

// Reads the rest of a CSI or SS3 sequence; false when nothing follows the introducer.
bool TerminalBackend::readSequence(wint_t introducer) {
    wtimeout(stdscr, 5);  // the rest of a sequence arrives with it
    std::string parameters;
    wint_t final = 0;
    bool any = false;
    for (int i = 0; i < kLongestSequence; ++i) {
        wint_t b;
        int r = get_wch(&b);
        if (r == ERR) break;
        any = true;
        if (r == KEY_CODE_YES) {
            nodelay(stdscr, TRUE);
            handleCursesKey(static_cast<int>(b));
            return true;
        }
        if (introducer == 'O' || (b >= 0x40 && b <= 0x7E)) {
            final = b;
            break;
        }
        if (b < 0x20 || b > 0x3F) {
            nodelay(stdscr, TRUE);
            handleCharacter(b);  // not part of a sequence after all
            return true;
        }
        parameters += static_cast<char>(b);
    }
    if (introducer == '[' && (final == 'M' || final == 'm') && !parameters.empty() &&
        parameters[0] == '<') {
        handleSgrMouse(parameters, final);
    } else if (introducer == '[' && final == 'M' && parameters.empty()) {
        handleX10Mouse();
    } else if (final != 0) {
        int scan =
            scanCodeOfSequence(static_cast<char>(introducer), parameters, static_cast<char>(final));
        if (scan >= 0) pushScan(scan);
    }
    nodelay(stdscr, TRUE);
    return any;
}

void TerminalBackend::handleCursesMouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    int buttons = mouse_.back().buttons;
    mmask_t s = event.bstate;
    int column = event.x + 1;
    int row = event.y + 1;
    if (s & BUTTON1_PRESSED) buttons = pressAgain(column, row, buttons, 1);
    if (s & BUTTON3_PRESSED) buttons = pressAgain(column, row, buttons, 2);
    if (s & BUTTON1_CLICKED) buttons |= 1;
    if (s & BUTTON3_CLICKED) buttons |= 2;
    if (s & (BUTTON1_CLICKED | BUTTON3_CLICKED)) mouseEvent(column, row, buttons);
    if (s & (BUTTON1_RELEASED | BUTTON1_CLICKED)) buttons &= ~1;
    if (s & (BUTTON3_RELEASED | BUTTON3_CLICKED)) buttons &= ~2;
    mouseEvent(column, row, buttons);
}

// A press of a button that is down already: the terminal lost its release. The release
// comes first, where the new press is, so that the press is a click again.
int TerminalBackend::pressAgain(int column, int row, int buttons, int bit) {
    if (buttons & bit) {
        buttons &= ~bit;
        mouseEvent(column, row, buttons);
    }
    return buttons | bit;
}

// SGR report: "<b;x;y" then M (press or drag) or m (release).
void TerminalBackend::handleSgrMouse(const std::string& parameters, wint_t final) {
    int b = 0, x = 0, y = 0;
    if (std::sscanf(parameters.c_str() + 1, "%d;%d;%d", &b, &x, &y) != 3) return;
    if (b & (64 | 128)) return;  // wheel, or an extra button such as back and forward
    int buttons = mouse_.back().buttons;
    int bit = (b & 3) == 0 ? 1 : (b & 3) == 2 ? 2 : 0;
    if (!(b & 32)) {
        if (final == 'M') buttons = pressAgain(x, y, buttons, bit);
        if (final == 'm') buttons &= ~bit;
    }
    mouseEvent(x, y, buttons);
}

// X10 report: three bytes after "\e[M", each 32 + value; button 3 is a release.
void TerminalBackend::handleX10Mouse() {
    std::array<int, 3> v{};
    for (int& b : v) {
        wint_t ch;
        if (get_wch(&ch) != OK) return;
        b = static_cast<int>(ch) - 32;
    }
    if (v[0] & (64 | 128)) return;  // wheel, or an extra button
    int buttons = mouse_.back().buttons;
    int low = v[0] & 3;
    if (!(v[0] & 32)) {
        if (low == 3)
            buttons = 0;
        else
            buttons = pressAgain(v[1], v[2], buttons, low == 0 ? 1 : low == 2 ? 2 : 0);
    }
    mouseEvent(v[1], v[2], buttons);
}

bool TerminalBackend::drain() {
    if (!active_) return false;
    if (!pointerShown_) readWhileHidden_ = true;
    bool got = false;
    // A bounded batch, so that a flood of input still lets the program draw.
    for (int i = 0; i < kDrainBatch; ++i) {
        wint_t ch;
        int r = get_wch(&ch);
        if (r == ERR) break;
        got = true;
        if (r == KEY_CODE_YES)
            handleCursesKey(static_cast<int>(ch));
        else
            handleCharacter(ch);
    }
    return got;
}

bool TerminalBackend::waitForInput(int milliseconds) {
    if (!active_) {
        poll(nullptr, 0, milliseconds);
        return false;
    }
    pollfd p{fileno(stdin), POLLIN, 0};
    int n = poll(&p, 1, milliseconds);
    if (n < 0) return errno == EINTR;  // a signal: SIGWINCH shows up as KEY_RESIZE
    if (n == 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
    int waiting = 0;
    if ((p.revents & POLLIN) && (ioctl(p.fd, FIONREAD, &waiting) < 0 || waiting == 0)) hangUp();
    return true;
}

[[noreturn]] void TerminalBackend::hangUp() {
    // The terminal is gone: nobody can answer, so end instead of spinning.
    stop();
    std::exit(1);
}

void TerminalBackend::handleSignals() {
    if (takeInterruptSignal()) breakPending_ = true;
    if (int s = pendingEndSignal()) {
        stop();
        dieOfSignal(s);
    }
}

void TerminalBackend::pump() {
    handleSignals();
    bool got = false;
    if (idleStreak_ == 0 || !nothingPending()) {
        got = drain();
    } else if (waitForInput(std::min(10, 1 << std::min(idleStreak_ - 1, 4)))) {
        // Called again with nothing to do: a nap on the terminal, 1 ms growing to 10 ms,
        // that ends as soon as input arrives.
        handleSignals();
        got = drain();
    }
    if (got || !nothingPending())
        idleStreak_ = 0;
    else
        ++idleStreak_;
}

bool TerminalBackend::keyWaiting() {
    pump();
    return !keys_.empty();
}

int TerminalBackend::readRawKey() {
    for (;;) {
        if (!keys_.empty()) {
            int k = keys_.front();
            keys_.pop_front();
            return k;
        }
        if (breakPending_) return -1;  // the caller runs the break handler
        handleSignals();
        if (!drain()) waitForInput(250);
        handleSignals();
    }
}

void TerminalBackend::mouseHide() {
    if (!pointerShown_) return;
    pointerShown_ = false;
    readWhileHidden_ = false;
}

bool TerminalBackend::mouseShow() {
    if (!active_ || !mouseAvailable_) return false;
    if (!pointerShown_ && readWhileHidden_) {
        // Hidden for a mode, a prompt or a pause that kept reading the terminal: the
        // clicks queued meanwhile are stale, only the state now counts, as a driver that
        // reports state would give. A drawing sequence reads nothing, so a quick click
        // read just before it (press and release in one go) is still a click.
        drain();
        while (mouse_.size() > 1) mouse_.pop_front();
    }
    pointerShown_ = true;
    return true;
}

MouseReport TerminalBackend::mouseRead() {
    pump();
    if (mouse_.size() > 1) mouse_.pop_front();
    return mouse_.front();
}

void TerminalBackend::delay(int milliseconds) {
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        handleSignals();
        drain();  // keeps noticing Ctrl+C, resizes and hang-ups
        if (breakPending_) return;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0) return;
        waitForInput(static_cast<int>(std::min<long long>(left, 100)));
    }
}

HostDateTime TerminalBackend::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return HostDateTime{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 10000000)};
}

int TerminalBackend::setDate(int year, int month, int day) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1)) {
        errno = EINVAL;
        return -1;
    }
    ts.tv_sec = when;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : -1;
}

bool TerminalBackend::takeBreak() {
    handleSignals();
    bool taken = breakPending_;
    breakPending_ = false;
    return taken;
}

void restoreAtExit() {
    if (gBackend) gBackend->stop();
}

std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void restoreAndTerminate() {
    restoreAtExit();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

}  // namespace
}  // namespace terminal

void installTerminalBackend() {
    using namespace terminal;
    if (gBackend) return;
    gBackend = std::make_unique<TerminalBackend>();
    installSignalHandlers();
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreAndTerminate);
    setConsoleBackend(gBackend.get());
}
