/*
 * Lists the stored versions of the page being edited in a window over the saved screen and lets
 * the user delete one or put one on the page. load fills the list from the store under the visit's
 * page key, draw paints it from the same state, and the loop in showPageVersions turns keys into
 * calls that return a Close value. A chosen record is read while the window is open but painted
 * only after the saved screen is back, because that restore would cover it.
 */
#include "diary/editor/versions_window.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "diary/editor/editor_state.h"
#include "diary/editor/page_edit.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/input_poll.h"
#include "screen/list_scroll.h"
#include "screen/list_window.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"
#include "store/diary/page_history.h"

namespace {

// The box: a single frame at columns 5-76, rows 5-22; the list on rows 6-21.
constexpr int kLeft = 5, kTop = 5, kInside = 70, kListRows = 16;
constexpr int kRight = kLeft + kInside + 1, kBottom = kTop + kListRows + 1;
constexpr int kFirstRow = kTop + 1;
constexpr ListBox kBox{kLeft, kTop, kInside, kListRows};
constexpr PcColour kInk = PcColour::black, kPaper = PcColour::lightGrey;

// The first row of the page that holds text, without its blanks on either side.
std::string firstLine(const diary::PageRecord& record) {
    for (int row = 0; row < kPageRows; ++row) {
        std::string line;
        // A cell takes two bytes with its character at the even one, so column 3 of row 0 is read
        // at byte 6.
        for (int c = 0; c < kPageColumns; ++c)
            line += static_cast<char>(record[(row * kPageColumns + c) * 2]);
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        return line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    // A page without text gives an empty string, which rowText fills up with blanks.
    return {};
}

// count and view belong to the current versions list: change them through load, since rowText and
// the key handlers index the list without a check.
struct VersionsWindow {
    std::string key;
    std::vector<diary::PageVersionEntry> versions;
    std::map<int64_t, std::string> lines;  // first lines read so far, by offset
    ListPosition view;
    int count = 0;

    // Each version's text is read only when its row is first shown: the list of a long
    // history opens on its headers alone.
    const std::string& lineOf(const diary::PageVersionEntry& v) {
        auto it = lines.find(v.offset);
        if (it != lines.end()) return it->second;
        diary::PageRecord record;
        // An unreadable version is cached under its substitute text too, so redraws do not try the
        // read again.
        std::string line =
            diary::readPageVersion(v, record) == 0 ? firstLine(record) : "(illeggibile)";
        // The reference stays valid while other lines are added, as a std::map does not move its
        // entries; load's clear ends it.
        return lines.emplace(v.offset, std::move(line)).first->second;
    }

    std::string rowText(int index) {
        const diary::PageVersionEntry& v = versions[static_cast<std::size_t>(index)];
        char head[64];
        // The head takes 33 cells, with the origin cut or padded to ten, which leaves 37 of the 70
        // for the version's first line.
        std::snprintf(head, sizeof head, " %02d.%02d.%04d %02d:%02d:%02d  %-10.10s ", v.when.day,
                      v.when.month, v.when.year, v.when.hour, v.when.minute, v.when.second,
                      v.origin.c_str());
        std::string text = head + lineOf(v);
        // Cuts a long line at the frame and pads a short one, so the chosen row's swapped colours
        // fill the whole width.
        text.resize(kInside, ' ');
        return text;
    }

    void draw() {
        PointerHidden hidden;
        drawFrame(kLeft, kTop, kInside, kListRows, kSingleFrame, kInk, kPaper);
        const std::string title = " Versioni precedenti ";
        // Centred over the 72 cells of the border: 21 characters start at column 5 + (72 - 21) / 2
        // = 30.
        putStringAt(kLeft + (kInside + 2 - static_cast<int>(title.size())) / 2, kTop, title, kInk,
                    kPaper);
        const std::string footer = " Invio: sulla pagina  Canc: elimina  Esc: ritorna ";
        putStringAt(kLeft + (kInside + 2 - static_cast<int>(footer.size())) / 2, kBottom, footer,
                    kInk, kPaper);
        for (int r = 0; r < kListRows; ++r) {
            const int index = view.top + r;
            if (index >= count) break;
            const bool chosen = index == view.selected;
            putStringAt(kLeft + 1, kFirstRow + r, rowText(index), chosen ? kPaper : kInk,
                        chosen ? kInk : kPaper);
        }
        // More above or below the rows shown.
        if (view.top > 0)
            putStringAt(kRight, kFirstRow, std::string(1, glyph::arrowUp), kInk, kPaper);
        // With 20 versions and top at 4, 4 + 16 reaches the count and no arrow is drawn; at top 3
        // one row is still below.
        if (view.top + kListRows < count)
            putStringAt(kRight, kFirstRow + kListRows - 1, std::string(1, glyph::arrowDown), kInk,
                        kPaper);
        gotoXY(kLeft + 2, kFirstRow + view.selected - view.top);
    }

    // Also run after a removal: the old view is first fitted to the new count, then the old
    // selection is asked for again, so the list stays near where the user was.
    int load() {
        lines.clear();
        // A listing that fails counts as an empty history, whatever it had put in the vector.
        if (diary::listPageVersions(key, versions) != 0) versions.clear();
        count = static_cast<int>(versions.size());
        view = selectedAt(scrolledBy(view, count, kListRows, 0), count, kListRows, view.selected);
        return count;
    }
};

enum class Close { stay, back, chosen };

// Del: the chosen version goes after a SI.
Close removeChosen(VersionsWindow& w) {
    if (askConfirm("Attenzione!", "La versione sarà eliminata"_cp, "per sempre. Continuo?") !=
        Answer::yes)
        return Close::stay;
    // The list is read anew instead of being edited here, so the window shows what the store
    // holds; when nothing is left it closes.
    diary::removePageVersion(w.versions[static_cast<std::size_t>(w.view.selected)]);
    if (w.load() == 0) return Close::back;
    w.draw();
    return Close::stay;
}

// Enter: the chosen version onto the page, as a change of the user's.
Close putChosenOnPage(VersionsWindow& w, diary::PageRecord& record) {
    // record may be used only after chosen is returned; after a failure the loop goes on and the
    // next Enter reads into it again.
    if (diary::readPageVersion(w.versions[static_cast<std::size_t>(w.view.selected)], record) !=
        0) {
        showMessage("Attenzione!", "La versione non è leggibile."_cp, "");
        return Close::stay;
    }
    return Close::chosen;
}

}  // namespace

void showPageVersions() {
    VersionsWindow w;
    w.key = editor.visit.pageKey;
    // Checked before the screen is saved, so the message stays on the editor's own screen.
    if (w.load() == 0) {
        showStatusMessage("Nessuna versione precedente");
        return;
    }
    // Declared outside the block because it must outlive the window.
    diary::PageRecord chosen;
    Close close = Close::stay;
    {
        ScreenSave save;
        if (!save) return;
        setCursorShape(CursorShape::hidden);
        w.draw();
        mouseShow();
        InputPoll input;
        input.mouse.previous = 1;  // the button of a click that opened it
        while (close == Close::stay) {
            bool moved = false;
            const KeyCode k = pollListWindow(input, kBox, w.view, w.count, moved);
            if (moved) w.draw();
            if (k == key::esc) {
                close = Close::back;
            } else if (k == key::enter) {
                close = putChosenOnPage(w, chosen);
            } else if (k == key::del) {
                close = removeChosen(w);
            }
        }
    }
    if (close != Close::chosen) return;
    PointerHidden hidden;
    restoreRegion(1, kPageFirstRow, kPageColumns, kPageLastRow, chosen.data());
    // Must follow the repaint, as the colours are taken from the page now on the screen.
    takePageColoursFromPage();
    editor.visit.modified = true;
}
