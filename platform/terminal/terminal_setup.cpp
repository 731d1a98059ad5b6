// Taking the terminal over and giving it back: locale and glyphs, the ncurses screen,
// raw keys, colours, the mouse modes, and what a fatal signal writes to restore it all.
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/exit_paths.h"
#include "platform/terminal/key_map.h"
#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

constexpr int kDefaultEscDelayMs = 25;

// The private modes the backend changes (cursor keys, mouse reports, Alt as Esc, marked
// pastes): saved before the first change and restored on every way out, after they were
// reset, so that a terminal without save and restore ends as it did before.
constexpr const char* kSaveModes = "\033[?1;1000;1002;1006;1036;2004s";
constexpr const char* kRestoreModes = "\033[?1;1000;1002;1006;1036;2004r";

bool present(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

std::string terminfoString(const char* name, const char* fallback) {
    const char* s = tigetstr(name);
    return present(s) ? s : fallback;
}

ColorMode setupColors() {
    if (!has_colors() || start_color() == ERR) return ColorMode::none;
    ColorMode mode = colorModeOf(COLORS, COLOR_PAIRS, tigetflag("RGB") > 0);
    if (mode != ColorMode::eight && mode != ColorMode::none) {
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + bg * 16 + fg), ansiOf(fg), ansiOf(bg));
        return mode;
    }
    if (mode == ColorMode::eight) {
        // Pair 0 is fixed to light grey on black, so the foreground runs backwards.
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg) {
                int pair = bg * 8 + (7 - fg);
                if (pair != 0) init_pair(static_cast<short>(pair), ansiOf(fg), ansiOf(bg));
            }
        return ColorMode::eight;
    }
    return ColorMode::none;
}

// The keys the terminal description names, for the decoder. Mouse reports and the
// paste markers are decoded by their own rules, never as keys.
DecoderSetup decoderSetup(bool utf8) {
    DecoderSetup setup;
    setup.utf8 = utf8;
    const char* delay = std::getenv("ESCDELAY");
    setup.escDelayMs = delay != nullptr ? std::atoi(delay) : kDefaultEscDelayMs;
    for (const KeyCapability& k : keyCapabilities()) {
        const char* s = tigetstr(k.name);
        if (!present(s) || s[0] != '\033' || s[1] == '\0') continue;
        std::string_view bytes(s);
        if (bytes == "\033[M" || bytes.starts_with("\033[<") || bytes.starts_with("\033[20"))
            continue;
        setup.sequences.push_back(KeySequence{std::string(bytes), k.keyCode});
    }
    return setup;
}

std::string parameterised(const char* name, int a) {
    const char* s = tigetstr(name);
    if (!present(s)) return {};
    const char* out = tiparm(s, a);
    return out ? out : "";
}

// The glyph of each CP437 byte as the locale writes it, or its ASCII stand-in.
std::string glyphBytes(int byte, bool utf8) {
    auto u = static_cast<wchar_t>(cp437::kToUnicode[static_cast<size_t>(byte)]);
    std::string out;
    if (utf8 && wcwidth(u) == 1)
        cp437::appendUtf8(out, static_cast<char32_t>(u));
    else
        out += asciiStandIn(static_cast<uint8_t>(byte));
    return out;
}

}  // namespace

ColorMode colorModeOf(int colors, int pairs, bool rgb) {
    if (colors >= 16 && pairs >= 129) {
        if (rgb || colors >= 0x1000000) return ColorMode::direct;
        if (colors >= 256) return ColorMode::palette;
        return ColorMode::sixteen;
    }
    if (colors >= 8 && pairs >= 64) return ColorMode::eight;
    return ColorMode::none;
}

TerminalSequences terminalSequences(ColorMode colors, bool utf8) {
    TerminalSequences sq;
    sq.colors = colors;
    for (int i = 0; i < 256; ++i) sq.glyphs[static_cast<size_t>(i)] = glyphBytes(i, utf8);
    int count = colors == ColorMode::eight ? 8 : colors == ColorMode::none ? 0 : 16;
    // Past 16 colours the PC's are drawn by their own values, not by whatever the
    // terminal's first 16 are (its "brown" is often a yellow).
    auto number = [colors](int ansi) {
        int pc = pcOfAnsi(ansi);
        if (colors == ColorMode::palette) return palette256Of(pc);
        if (colors == ColorMode::direct) return static_cast<int>(pcRgb(pc));
        return ansi;
    };
    for (int c = 0; c < count; ++c)
        sq.foreground[static_cast<size_t>(c)] = parameterised("setaf", number(c));
    for (int c = 0; c < std::min(count, 8); ++c)
        sq.background[static_cast<size_t>(c)] = parameterised("setab", number(c));
    sq.resetAttributes = terminfoString("sgr0", "\033[m");
    if (colors != ColorMode::none) sq.resetAttributes += terminfoString("op", "");
    sq.bold = terminfoString("bold", "");
    sq.blink = terminfoString("blink", "");
    sq.reverse = terminfoString("rev", "");
    sq.hideCursor = terminfoString("civis", "");
    sq.showCursor = terminfoString("cnorm", "");
    sq.clear = terminfoString("clear", "");
    const char* cup = tigetstr("cup");
    sq.moves.reserve(kScreenRows * kScreenColumns);
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            const char* move = tiparm(cup, r, c);
            sq.moves.emplace_back(move ? move : "");
        }
    sq.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    return sq;
}

namespace {

void firstStart(TerminalState& t) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // the program's own number formats stay plain
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    t.screen = newterm(nullptr, stdout, stdin);
    // A terminal that cannot place the cursor (TERM=dumb, an unknown type) would only
    // scroll the screen by: refuse it as plainly as one ncurses cannot start on.
    if (t.screen == nullptr || !present(tigetstr("cup"))) {
        if (t.screen != nullptr) {
            endwin();
            delscreen(t.screen);
            t.screen = nullptr;
        }
        std::fputs("velmora: terminale non utilizzabile (TERM?)\n", stderr);
        std::exit(1);
    }
    writeRaw(kSaveModes);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);  // the keypad sends what the terminal description names
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    t.io.input.setup = decoderSetup(utf8);
    t.colors = setupColors();
    t.sequences = terminalSequences(t.colors, utf8);

    std::string restore = "\033[?2004l\033[?1002l\033[?1000l\033[?1006l\033[?1036l";
    restore += terminfoString("rmkx", "");  // the keypad as the normal way out leaves it
    restore += terminfoString("sgr0", "\033[0m");
    restore += terminfoString("cnorm", "\033[?25h");
    restore += terminfoString("rmcup", "\033[?1049l");
    restore += kRestoreModes;
    setRestoreSequence(restore);
    t.initialised = true;
}

}  // namespace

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

void takeOver(TerminalState& t) {
    if (t.active) return;
    if (!t.initialised) {
        firstStart(t);
    } else {
        writeRaw(kSaveModes);
        reset_prog_mode();
        refresh();
    }
    mouseinterval(0);
    // The wheel as well: lists scroll with it.
    mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                     BUTTON4_PRESSED | BUTTON5_PRESSED | REPORT_MOUSE_POSITION;
    t.mouseAvailable = mousemask(wanted, nullptr) != 0;
    t.active = true;
    setTaken(true);
    MouseReport last = t.io.input.mouse.back();
    t.io.input.mouse.assign(1, MouseReport{last.column, last.row, 0});  // the pointer stays
    t.shown = ShownScreen{};
    // ncurses clears the screen; the backend's first frame then draws it all.
    clearok(curscr, TRUE);
    doupdate();
    noteResize();  // the size may have changed while the terminal was given back
    handleSignals(t);
    checkSize(t);
    // The keypad sends what the terminal description names (ncurses would send this on
    // its first read, and the backend reads the terminal itself).
    if (present(tigetstr("smkx"))) writeRaw(tigetstr("smkx"));
    writeRaw("\033[?1036h");  // Alt as an Esc prefix
    writeRaw("\033[?2004h");  // pasted text marked, so that it is typed, never obeyed
    // Drags reported while a button is down, in the SGR form whatever TERM says: the
    // backend reads that form itself, with every press and release as sent.
    if (t.mouseAvailable) writeRaw("\033[?1002h\033[?1006h");
}

void giveBack(TerminalState& t) {
    if (!t.active) return;
    writeAll(t.sequences.resetAttributes + t.sequences.showCursor);
    writeRaw("\033[?2004l\033[?1006l\033[?1002l\033[?1036l");
    if (present(tigetstr("rmkx"))) writeRaw(tigetstr("rmkx"));
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    writeRaw(kRestoreModes);
    t.active = false;
    setTaken(false);
}

}  // namespace terminal
