#include "diary/search/results_window.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "diary/search/result_lines.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/list_scroll.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

using namespace results;

namespace {

constexpr int kInside = kRight - kLeft - 1;
constexpr PcColour kBodyFg = PcColour::black, kBodyBg = PcColour::lightGrey;
constexpr PcColour kSelectedFg = PcColour::white, kSelectedBg = PcColour::blue;
constexpr PcColour kMatchFg = PcColour::white, kMatchSelectedFg = PcColour::yellow;
constexpr PcColour kMatchBg = PcColour::red;
constexpr PcColour kCloseFg = PcColour::blue;
constexpr int kArrowColumn = kRight - 1;

struct Window {
    std::vector<PageHit>& hits;
    std::string text;
    PageQuery query;
    const char* directory;
    int selected = 0;
    int top = 0;  // the hit on the first line
    ScreenSnapshot under;
};

int count(const Window& w) {
    return static_cast<int>(w.hits.size());
}

void drawFrame(const Window& w) {
    const std::string shadow(kInside + 2, ' ');
    for (int r = kTop + 1; r <= kBottom; ++r)
        putStringAt(kRight + 1, r, "  ", PcColour::black, PcColour::black);
    putStringAt(kLeft + 2, kBottom + 1, shadow, PcColour::black, PcColour::black);
    drawFrame(kLeft, kTop, kInside, kLines, kDoubleFrame, kBodyFg, kBodyBg);
    const char closeBox[] = {'[', glyph::square, ']', '\0'};
    putStringAt(kCloseColumn, kTop, closeBox, kCloseFg, kBodyBg);
    std::string title = std::string(" ") + "Cerca nel diario: " + w.text;
    title = title.substr(0, static_cast<std::size_t>(kRight - 2 - (kCloseColumn + 4))) + " ";
    putStringAt(kCloseColumn + 4, kTop, title, kBodyFg, kBodyBg);
}

void drawCounter(const Window& w) {
    const std::string counter = " " + pagesCounter(w.hits.size()) + " ";
    putStringAt(kLeft, kBottom, frameBottom(kDoubleFrame, kInside), kBodyFg, kBodyBg);
    putStringAt(kRight - 1 - static_cast<int>(counter.size()), kBottom, counter, kBodyFg, kBodyBg);
}

void drawLine(const Window& w, int line) {
    const int row = kFirstLine + line;
    const int i = w.top + line;
    // The last inside column is the arrows': a line never covers it.
    const std::string blank(static_cast<std::size_t>(kInside - 1), ' ');
    if (i >= count(w)) {
        putStringAt(kLeft + 1, row, blank, kBodyFg, kBodyBg);
        return;
    }
    const PageHit& hit = w.hits[static_cast<std::size_t>(i)];
    const bool selected = i == w.selected;
    const PcColour fg = selected ? kSelectedFg : kBodyFg, bg = selected ? kSelectedBg : kBodyBg;
    putStringAt(kLeft + 1, row, blank, fg, bg);
    putStringAt(kDateColumn, row, hitDate(hit), fg, bg);
    // The row's text as the page holds it now, read for the line that shows it.
    RowText text;
    readHitRow(w.directory, hit, text);
    const int start = excerptStart(hit, text, kExcerptWidth);
    std::string excerpt;
    for (int c = start; c < start + kExcerptWidth && c < kPageColumns; ++c) {
        auto ch = static_cast<char>(text[static_cast<std::size_t>(c)]);
        excerpt += ch == '\0' ? ' ' : ch;
    }
    putStringAt(kExcerptColumn, row, excerpt, fg, bg);
    const int first = std::max<int>(hit.match.first, start);
    const int end = std::min<int>(hit.match.end, start + kExcerptWidth);
    if (first < end)
        putStringAt(kExcerptColumn + first - start, row,
                    excerpt.substr(static_cast<std::size_t>(first - start),
                                   static_cast<std::size_t>(end - first)),
                    selected ? kMatchSelectedFg : kMatchFg, kMatchBg);
}

// Arrows on the right when lines lie above or below the window.
void drawArrows(const Window& w) {
    const char up[] = {w.top > 0 ? glyph::arrowUp : ' ', '\0'};
    const char down[] = {w.top + kLines < count(w) ? glyph::arrowDown : ' ', '\0'};
    putStringAt(kArrowColumn, kFirstLine, up, kBodyFg, kBodyBg);
    putStringAt(kArrowColumn, kFirstLine + kLines - 1, down, kBodyFg, kBodyBg);
}

void drawLines(const Window& w) {
    for (int line = 0; line < kLines; ++line) drawLine(w, line);
    drawArrows(w);
}

void drawWindow(const Window& w) {
    PointerHidden hidden;
    drawFrame(w);
    drawCounter(w);
    drawLines(w);
}

// Shows the list at p, redrawing only the lines that changed.
void moveTo(Window& w, ListPosition p) {
    const int oldTop = w.top, oldSelected = w.selected;
    w.top = p.top;
    w.selected = p.selected;
    PointerHidden hidden;
    if (w.top != oldTop) {
        drawLines(w);
    } else if (oldSelected != w.selected) {
        drawLine(w, oldSelected - w.top);
        drawLine(w, w.selected - w.top);
    }
}

// Selects hit i (kept within the list), scrolling the fewest lines that show it.
void select(Window& w, int i) {
    moveTo(w, selectedAt({w.top, w.selected}, count(w), kLines, i));
}

// The wheel and the scroll marks move the view; the selection stays on a shown line.
void scroll(Window& w, int lines) {
    if (lines != 0) moveTo(w, scrolledBy({w.top, w.selected}, count(w), kLines, lines));
}

TargetDate dayOf(const PageHit& hit) {
    return TargetDate{static_cast<int16_t>(hit.year), static_cast<int16_t>(hit.month - 1),
                      static_cast<int16_t>(hit.day)};
}

// The day opens over the window (the calendar moves there and the editor opens on it);
// the window is there again when it returns.
// The caller opens the day on its own screen, the window taken away; what it leaves
// there (a calendar moved to the day) is what the window then stands over.
void openSelected(Window& w, const OpenFoundDay& openDay) {
    if (openDay) {
        mouseHide();
        restoreRegion(1, 1, kScreenColumns, kScreenRows, w.under.cells.get());
        openDay(dayOf(w.hits[static_cast<std::size_t>(w.selected)]));
        mouseHide();
        saveRegion(1, 1, kScreenColumns, kScreenRows, w.under.cells.get());
        drawWindow(w);
    }
    mouseShow();
}

// The page just opened may have been edited: its line shows it as it is now, and a page
// that no longer holds the text leaves the list. False when no page is left.
bool refreshSelected(Window& w) {
    PageHit& hit = w.hits[static_cast<std::size_t>(w.selected)];
    int r = rematchHit(w.directory, w.query, hit);
    if (r < 0) return true;  // unreadable now: the line stays as the search found it
    PointerHidden hidden;
    if (r == 1) {
        drawLine(w, w.selected - w.top);
        return true;
    }
    w.hits.erase(w.hits.begin() + w.selected);
    if (w.hits.empty()) return false;
    w.selected = std::min(w.selected, count(w) - 1);
    w.top = std::clamp(w.top, 0, std::max(0, count(w) - kLines));
    w.top = std::min(w.top, w.selected);
    drawCounter(w);
    drawLines(w);
    return true;
}

}  // namespace

int showResults(std::vector<PageHit>& hits, const std::string& text, const OpenFoundDay& openDay,
                const std::function<void()>& eachPass, const char* directory) {
    Window w{hits, text, makePageQuery(text), directory, 0, 0, {}};
    // The whole screen, cursor, colours and pointer come back when the window closes.
    if (!takeSnapshot(w.under)) return -1;
    setCursorShape(CursorShape::hidden);
    drawWindow(w);
    mouseShow();
    InputPoll input;  // the window opens from the keyboard: no button is held
    for (;;) {
        if (eachPass) eachPass();
        const bool click = input.pollMouse();
        const int mc = input.column, mr = input.row;
        KeyCode k = 0;
        const ScrollMark mark =
            click ? markAt({w.top, w.selected}, count(w), kLines, kArrowColumn, kFirstLine, mc, mr)
                  : ScrollMark::none;
        scroll(w, mouseScrollLines(input.wheel, mark));
        if (click && mr == kTop && mc >= kCloseColumn && mc < kCloseColumn + 3) k = key::esc;
        if (click && mark == ScrollMark::none && mr >= kFirstLine && mr < kFirstLine + kLines &&
            mc > kLeft && mc < kRight) {
            const int i = w.top + mr - kFirstLine;
            if (i == w.selected)
                k = key::enter;
            else if (i < count(w))
                select(w, i);
        }
        if (k == 0) k = input.pollKey();
        switch (k) {
            case key::esc:
                putSnapshotBack(w.under);
                return 0;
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
                openSelected(w, openDay);
                input.mouse.previous = 1;  // a button still down after the editor is no click
                if (!refreshSelected(w)) {
                    putSnapshotBack(w.under);
                    return 0;
                }
                break;
            default:
                break;
        }
    }
}
