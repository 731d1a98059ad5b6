#include "diary/search/results_window.h"

#include <algorithm>
#include <cstddef>

#include "diary/search/result_lines.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/input.h"

using namespace results;

namespace {

// The rectangle saved and restored: the frame and its shadow.
constexpr int kSavedRight = kRight + 2, kSavedBottom = kBottom + 1;
constexpr int kBodyFg = 0, kBodyBg = 7;
constexpr int kSelectedFg = 15, kSelectedBg = 1;
constexpr int kMatchFg = 15, kMatchSelectedFg = 14, kMatchBg = 4;
constexpr int kCloseFg = 1;
constexpr int kArrowColumn = kRight - 1;

struct Window {
    std::vector<PageHit>& hits;
    std::string text;
    int selected = 0;
    int top = 0;  // the hit on the first line
    Buffer saved;
};

int count(const Window& w) {
    return static_cast<int>(w.hits.size());
}

bool saveUnder(Window& w) {
    if (!w.saved)
        w.saved = obtainBuffer(
            static_cast<std::size_t>((kSavedRight - kLeft + 1) * (kSavedBottom - kTop + 1) * 2));
    return w.saved && saveRegion(kLeft, kTop, kSavedRight, kSavedBottom, w.saved.get());
}

void restoreUnder(Window& w) {
    restoreRegion(kLeft, kTop, kSavedRight, kSavedBottom, w.saved.get());
}

std::string repeated(const char* glyph, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += glyph;
    return s;
}

void drawFrame(const Window& w) {
    const std::string shadow(kSavedRight - kLeft - 1, ' ');
    for (int r = kTop + 1; r <= kBottom; ++r) putStringAt(kRight + 1, r, "  ", 0, 0);
    putStringAt(kLeft + 2, kBottom + 1, shadow, 0, 0);
    const int inner = kRight - kLeft - 1;
    const std::string border = repeated("═"_cp, inner);
    putStringAt(kLeft, kTop, "╔"_cp + border + "╗"_cp, kBodyFg, kBodyBg);
    for (int r = kFirstLine; r < kBottom; ++r)
        putStringAt(kLeft, r, "║"_cp + std::string(static_cast<std::size_t>(inner), ' ') + "║"_cp,
                    kBodyFg, kBodyBg);
    putStringAt(kCloseColumn, kTop, "[■]"_cp, kCloseFg, kBodyBg);
    std::string title = std::string(" ") + "Cerca nel diario: " + w.text;
    title = title.substr(0, static_cast<std::size_t>(kRight - 2 - (kCloseColumn + 4))) + " ";
    putStringAt(kCloseColumn + 4, kTop, title, kBodyFg, kBodyBg);
}

void drawCounter(const Window& w) {
    const std::string counter = " " + pagesCounter(w.hits.size()) + " ";
    putStringAt(kLeft, kBottom, "╚"_cp + repeated("═"_cp, kRight - kLeft - 1) + "╝"_cp, kBodyFg,
                kBodyBg);
    putStringAt(kRight - 1 - static_cast<int>(counter.size()), kBottom, counter, kBodyFg, kBodyBg);
}

void drawLine(const Window& w, int line) {
    const int row = kFirstLine + line;
    const int i = w.top + line;
    const std::string blank(static_cast<std::size_t>(kRight - kLeft - 1), ' ');
    if (i >= count(w)) {
        putStringAt(kLeft + 1, row, blank, kBodyFg, kBodyBg);
        return;
    }
    const PageHit& hit = w.hits[static_cast<std::size_t>(i)];
    const bool selected = i == w.selected;
    const int fg = selected ? kSelectedFg : kBodyFg, bg = selected ? kSelectedBg : kBodyBg;
    putStringAt(kLeft + 1, row, blank, fg, bg);
    putStringAt(kDateColumn, row, hitDate(hit), fg, bg);
    const int start = excerptStart(hit, kExcerptWidth);
    std::string excerpt;
    for (int c = start; c < start + kExcerptWidth && c < kPageColumns; ++c) {
        auto ch = static_cast<char>(hit.rowText[static_cast<std::size_t>(c)]);
        excerpt += ch == '\0' ? ' ' : ch;
    }
    putStringAt(kExcerptColumn, row, excerpt, fg, bg);
    const int first = std::max(hit.match.first, start);
    const int end = std::min(hit.match.end, start + kExcerptWidth);
    if (first < end)
        putStringAt(kExcerptColumn + first - start, row,
                    excerpt.substr(static_cast<std::size_t>(first - start),
                                   static_cast<std::size_t>(end - first)),
                    selected ? kMatchSelectedFg : kMatchFg, kMatchBg);
}

// Arrows on the right when lines lie above or below the window.
void drawArrows(const Window& w) {
    putStringAt(kArrowColumn, kFirstLine, w.top > 0 ? "\x18" : " ", kBodyFg, kBodyBg);
    putStringAt(kArrowColumn, kFirstLine + kLines - 1, w.top + kLines < count(w) ? "\x19" : " ",
                kBodyFg, kBodyBg);
}

void drawLines(const Window& w) {
    for (int line = 0; line < kLines; ++line) drawLine(w, line);
    drawArrows(w);
}

void drawWindow(const Window& w) {
    mouseHide();
    drawFrame(w);
    drawCounter(w);
    drawLines(w);
    mouseShow();
}

// Selects hit i (kept within the list), scrolling the fewest lines that show it.
void select(Window& w, int i) {
    i = std::clamp(i, 0, std::max(0, count(w) - 1));
    const int oldTop = w.top, oldSelected = w.selected;
    w.selected = i;
    if (i < w.top) w.top = i;
    if (i >= w.top + kLines) w.top = i - kLines + 1;
    mouseHide();
    if (w.top != oldTop) {
        drawLines(w);
    } else if (oldSelected != i) {
        drawLine(w, oldSelected - w.top);
        drawLine(w, i - w.top);
    }
    mouseShow();
}

TargetDate dayOf(const PageHit& hit) {
    return TargetDate{static_cast<int16_t>(hit.year), static_cast<int16_t>(hit.month - 1),
                      static_cast<int16_t>(hit.day)};
}

// The calendar moves to the day under the window, then the editor opens on it; the
// editor gives the window back as it found it.
void openSelected(Window& w, const DiarySearchHooks& hooks) {
    const TargetDate day = dayOf(w.hits[static_cast<std::size_t>(w.selected)]);
    if (hooks.moveCalendar) {
        mouseHide();
        restoreUnder(w);
        hooks.moveCalendar(day);
        mouseHide();
        saveUnder(w);
        drawWindow(w);
    }
    if (hooks.openPage) hooks.openPage(day);
}

}  // namespace

int showResults(std::vector<PageHit>& hits, const std::string& text,
                const DiarySearchHooks& hooks) {
    Window w{hits, text, 0, 0, {}};
    mouseHide();
    const int column = cursorColumn(), row = cursorRow();
    const CursorShape shape = videoMemory().cursorShape;
    if (!saveUnder(w)) {
        mouseShow();
        return -1;
    }
    setCursorShape(CursorShape::hidden);
    drawWindow(w);
    int previousButtons = 0;  // the window opens from the keyboard
    for (;;) {
        int mc = 0, mr = 0, buttons = 0;
        mousePoll(mc, mr, buttons);
        const bool click = buttons == 1 && previousButtons == 0;
        previousButtons = buttons;
        KeyCode k = 0;
        if (click && mr == kTop && mc >= kCloseColumn && mc < kCloseColumn + 3) k = key::esc;
        if (click && mr >= kFirstLine && mr < kFirstLine + kLines && mc > kLeft && mc < kRight) {
            const int i = w.top + mr - kFirstLine;
            if (i == w.selected)
                k = key::enter;
            else if (i < count(w))
                select(w, i);
        }
        if (k == 0 && keyPressed()) k = readKey();
        if (k == key::esc) break;
        switch (k) {
            case key::up:
                select(w, w.selected - 1);
                break;
            case key::down:
                select(w, w.selected + 1);
                break;
            case key::pgUp:
                select(w, w.selected - kLines);
                break;
            case key::pgDn:
                select(w, w.selected + kLines);
                break;
            case key::home:
                select(w, 0);
                break;
            case key::end:
                select(w, count(w) - 1);
                break;
            case key::enter:
                openSelected(w, hooks);
                previousButtons = 1;
                break;
            default:
                break;
        }
    }
    mouseHide();
    restoreUnder(w);
    gotoXY(column, row);
    setCursorShape(shape);
    mouseShow();
    return 0;
}
