/*
 * Plays a scripted user against the console code and fakes the clock, printer and free space.
 * Helpers such as key, mouseAt and action append events to one queue, which the backend's polls
 * consume from the front. Actions run inside whichever poll reaches them. Polls of an ended script
 * are counted towards idleLimit, which turns an endless wait into ScriptExhausted. install must
 * come before a test's own settings, because it resets them.
 */
#include "platform/headless/headless.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/buffer.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/terminal/input_decoder.h"

namespace headless {
namespace {

std::unique_ptr<HeadlessBackend> gHeadless;

// The fake world around the backend: free space and the printer.
struct World {
    int64_t freeSpace = -1;
    bool printerOnline = true;
    std::string printed;
    char* printerData = nullptr;  // what the printer stream holds until it is closed
    size_t printerSize = 0;
} gWorld;

int64_t freeSpaceFigure() {
    return gWorld.freeSpace;
}

FILE* printerOpen() {
    if (!gWorld.printerOnline) return nullptr;
    return open_memstream(&gWorld.printerData, &gWorld.printerSize);
}

// open_memstream settles the data pointer and size at fclose, so they are read only after it; the
// buffer is then ours to free. A printer switched off after opening still records the text, yet
// the close fails.
int printerClose(FILE* f) {
    std::fclose(f);
    if (gWorld.printerData) gWorld.printed.append(gWorld.printerData, gWorld.printerSize);
    std::free(gWorld.printerData);
    gWorld.printerData = nullptr;
    gWorld.printerSize = 0;
    return gWorld.printerOnline ? 0 : -1;
}

}  // namespace

// Clears the way to the next key or, without forKey, the next mouse state. True can also mean that
// a break was taken off the queue, so the caller must not assume a key at the front.
bool HeadlessBackend::advance(bool forKey) {
    while (!script.empty()) {
        Event& e = script.front();
        if (e.kind == Event::key) return true;
        if (e.kind == Event::mouse && !forKey) return true;
        // Off the queue before it runs: an action that polls the keyboard itself would otherwise
        // meet itself again.
        Event taken = std::move(e);
        script.pop_front();
        if (taken.kind == Event::action) {
            taken.run();
        } else if (taken.kind == Event::breakKey) {
            breakPending = true;
            return true;
        } else {
            mouse = taken.mouseState;  // a mouse state passed on the way to a key
            wheelSteps += taken.wheel;
        }
    }
    return false;
}

void HeadlessBackend::idle() {
    if (++idlePolls > idleLimit)
        throw ScriptExhausted("the screen kept polling after the script ended");
}

void HeadlessBackend::present(const VideoMemory& vm) {
    ++presents;
    if (shown.cells != vm.cells) shown = vm;
}

// The text must stand within one row of the last presented screen. Once found it is cleared, so
// the key stays available even if the screen changes before it is read. Each miss counts as an
// idle poll, so text that never appears ends the test.
bool HeadlessBackend::heldBack() {
    if (script.empty() || script.front().kind != Event::key || script.front().shownFirst.empty())
        return false;
    for (const auto& row : shown.cells) {
        std::string text;
        for (const auto& cell : row) cp437::appendUtf8(text, cp437::kToUnicode[cell.ch]);
        if (text.find(script.front().shownFirst) != std::string::npos) {
            script.front().shownFirst.clear();
            return false;
        }
    }
    idle();
    return true;
}

bool HeadlessBackend::keyWaiting() {
    // The scan code of a half-read extended key comes before anything in the script.
    if (pendingScan >= 0) return true;
    // Only actions run here; a mouse state waits for the next mouse poll.
    while (!script.empty() && script.front().kind == Event::action) {
        auto run = std::move(script.front().run);
        script.pop_front();
        run();
    }
    // A break is no key: it is left in breakPending for takeBreak and the poll answers false.
    if (!script.empty() && script.front().kind == Event::breakKey) {
        script.pop_front();
        breakPending = true;
        return false;
    }
    if (heldBack()) return false;
    if (!script.empty() && script.front().kind == Event::key) {
        idlePolls = 0;
        return true;
    }
    if (script.empty()) {
        idle();
    } else if (script.front().kind == Event::mouse && ++idlePolls > idleLimit) {
        // A loop that polls only the keyboard (or keeps the pointer hidden) never takes
        // the mouse state next in the script: fail instead of spinning for ever.
        throw ScriptExhausted("the screen kept polling the keyboard past an unread mouse state");
    }
    return false;
}

int HeadlessBackend::readRawKey() {
    if (pendingScan >= 0) {
        int scan = pendingScan;
        pendingScan = -1;
        return scan;
    }
    if (!advance(true)) throw ScriptExhausted("a key was awaited after the script ended");
    if (heldBack()) return -1;
    // advance may have taken a break with no key behind it, perhaps leaving the script empty, so
    // there is no key to take from the front. With a key next, that key is returned and the break
    // stays pending.
    if (breakPending && (script.empty() || script.front().kind != Event::key)) return -1;
    Event e = std::move(script.front());
    script.pop_front();
    idlePolls = 0;
    lastOrigin = e.origin;
    // Extended keys take two reads: 1072 gives 0 now and 72 on the next call.
    if (e.code >= 1000) {
        pendingScan = e.code - 1000;
        return 0;
    }
    return e.code & 0xFF;
}

bool HeadlessBackend::pastedKeyWaiting() {
    return pendingScan < 0 && !script.empty() && script.front().kind == Event::key &&
           script.front().origin != KeyOrigin::typed;
}

// Takes at most one mouse state per poll, so the press and release of a click are seen by separate
// polls.
MouseReport HeadlessBackend::mouseRead() {
    while (!script.empty() && script.front().kind == Event::action) {
        auto run = std::move(script.front().run);
        script.pop_front();
        run();
    }
    if (!script.empty() && script.front().kind == Event::mouse) {
        mouse = script.front().mouseState;
        wheelSteps += script.front().wheel;
        script.pop_front();
        idlePolls = 0;
    } else if (script.empty()) {
        idle();
    } else if (script.front().kind == Event::key && mouse.buttons) {
        // A terminal that lost the release: buttons read up once a key arrives.
        mouse.buttons = 0;
    }
    return mouse;
}

int HeadlessBackend::mouseWheel() {
    int steps = wheelSteps;
    wheelSteps = 0;
    return steps;
}

void HeadlessBackend::mouseMove(int column, int row) {
    mouse.column = column;
    mouse.row = row;
}

// Moves the fake clock without sleeping. 600 ms at 12:59:59.50 make 1100 ms: hundredths 10, and
// one second that carries through the minute into 13:00:00.
void HeadlessBackend::delay(int milliseconds) {
    delayedMs += milliseconds;
    int total = clock.hundredths * 10 + milliseconds;
    clock.hundredths = (total % 1000) / 10;
    int seconds = clock.second + total / 1000;
    clock.second = seconds % 60;
    int minutes = clock.minute + seconds / 60;
    clock.minute = minutes % 60;
    clock.hour = (clock.hour + minutes / 60) % 24;
}

int HeadlessBackend::setDate(int year, int month, int day) {
    if (setDateResult != 0) {
        errno = EPERM;
        return -1;
    }
    clock.year = year;
    clock.month = month;
    clock.day = day;
    return 0;
}

bool HeadlessBackend::takeBreak() {
    bool b = breakPending;
    breakPending = false;
    return b;
}

// Destroys the previous backend, so references from earlier install or backend calls must not be
// used any more. Its script and clock go with it.
HeadlessBackend& install() {
    gHeadless = std::make_unique<HeadlessBackend>();
    setConsoleBackend(gHeadless.get());
    VideoMemory& vm = videoMemory();
    vm = VideoMemory{};
    vm.takenOver = true;
    clearFileFaults();
    refuseBuffers(0);
    setLastDosError(0);
    gWorld.freeSpace = 1 << 30;
    gWorld.printerOnline = true;
    gWorld.printed.clear();
    setFreeSpaceHook(freeSpaceFigure);
    setPrinterHooks({printerOpen, printerClose});
    return *gHeadless;
}

HeadlessBackend& backend() {
    if (!gHeadless) install();
    return *gHeadless;
}

void key(int keyCode) {
    HeadlessBackend::Event e;
    e.kind = HeadlessBackend::Event::key;
    e.code = keyCode;
    backend().script.push_back(std::move(e));
}

void keyOnceShown(int keyCode, std::string_view shownText) {
    key(keyCode);
    backend().script.back().shownFirst = std::string(shownText);
}

void keys(std::initializer_list<int> keyCodes) {
    for (int k : keyCodes) key(k);
}

void text(std::string_view utf8) {
    // The cast keeps characters above 127 positive: 0x84 becomes 132, not -124, where char is
    // signed.
    for (char c : cp437::fromUtf8(utf8)) key(static_cast<uint8_t>(c));
}

void paste(std::string_view utf8) {
    for (const terminal::RawKey& k : terminal::pastedKeys(utf8)) {
        HeadlessBackend::Event e;
        e.kind = HeadlessBackend::Event::key;
        e.code = k.byte;
        // The origin travels with the key so that pastedKeyWaiting can tell it from a typed one.
        e.origin = k.origin;
        backend().script.push_back(std::move(e));
    }
}

void mouseAt(int column, int row, int buttons) {
    HeadlessBackend::Event e;
    e.kind = HeadlessBackend::Event::mouse;
    e.mouseState = MouseReport{column, row, buttons};
    backend().script.push_back(std::move(e));
}

void click(int column, int row) {
    mouseAt(column, row, 1);
    mouseAt(column, row, 0);
}

void wheel(int column, int row, int steps) {
    HeadlessBackend::Event e;
    e.kind = HeadlessBackend::Event::mouse;
    e.mouseState = MouseReport{column, row, 0};
    e.wheel = steps;
    backend().script.push_back(std::move(e));
}

void action(std::function<void()> run) {
    HeadlessBackend::Event e;
    e.kind = HeadlessBackend::Event::action;
    e.run = std::move(run);
    backend().script.push_back(std::move(e));
}

void breakKey() {
    HeadlessBackend::Event e;
    e.kind = HeadlessBackend::Event::breakKey;
    backend().script.push_back(std::move(e));
}

// Sets the clock directly, whatever setDateResult would answer to the program.
void setDate(int year, int month, int day) {
    auto& c = backend().clock;
    c.year = year;
    c.month = month;
    c.day = day;
}

void setTime(int hour, int minute, int second) {
    auto& c = backend().clock;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    c.hundredths = 0;
}

void setFreeSpace(int64_t bytes) {
    gWorld.freeSpace = bytes;
    // A negative figure removes the hook, so hostFreeBytes asks the host again.
    setFreeSpaceHook(bytes < 0 ? nullptr : freeSpaceFigure);
}

void setPrinterOnline(bool online) {
    gWorld.printerOnline = online;
}
const std::string& printed() {
    return gWorld.printed;
}

// Columns and rows count from 1; cells past the right edge are left out. Reads the live video
// memory, so text not yet presented is included.
std::string textAt(int column, int row, int length) {
    std::string out;
    for (int c = column; c < column + length && c <= kScreenColumns; ++c)
        cp437::appendUtf8(out, cp437::kToUnicode[videoMemory().cells[row - 1][c - 1].ch]);
    return out;
}

std::string rowText(int row) {
    return textAt(1, row, kScreenColumns);
}

uint8_t attrAt(int column, int row) {
    return videoMemory().cells[row - 1][column - 1].attr;
}

// Each row gives two lines. The hex line is indented by three and has two digits per cell, so
// column c starts 3 + 2 * (c - 1) characters in: column 5 at 11.
std::string screenDump() {
    std::string out;
    char hex[4];
    for (int r = 1; r <= kScreenRows; ++r) {
        std::snprintf(hex, sizeof hex, "%02d", r);
        out += hex;
        out += " |" + rowText(r) + "|\n   ";
        for (int c = 1; c <= kScreenColumns; ++c) {
            std::snprintf(hex, sizeof hex, "%02x", attrAt(c, r));
            out += hex;
        }
        out += '\n';
    }
    return out;
}

}  // namespace headless
