// State of the diary editor: one visit (entry to exit) and the whole run of the program.
// The page itself has no buffer: it lives in screen rows 4-23.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "store/diary/page_store.h"

inline constexpr int kStatusRow = 2;
inline constexpr uint8_t kWhiteOnBlue = 0x1F;

struct EditorVisit {
    bool insertMode = true;
    bool modified = false;
    // Attribute for typed characters (foreground + 16 * background). Colour keys change it
    // and set the console's text attribute to match, so textAttribute() reads the same.
    uint8_t textColor = kWhiteOnBlue;
    bool messageShown = false;
    std::string title;    // "5 SETTEMBRE 1997 Venerdi" (CP437)
    std::string pageKey;  // "05091997.dat"
    // The store names this day but its record could not be read: the first save of the
    // visit asks before it replaces that record. Set by openVisitPage (page_io.h).
    bool storedPageUnread = false;
    // What the last load or save of the visit found in the store for the day: a save
    // asks before it replaces a record that another program has changed since.
    diary::PageVersion loaded;
    // Between entry and exit; the page as the event loop last saw it, with no box over it:
    // what a way out that cuts the visit short keeps of a modified page.
    bool open = false;
    diary::PageRecord lastSeen{};
};

struct EditorRunState {
    int pageForeground = 15;  // colours of blank page cells
    int pageBackground = 1;
    std::array<uint8_t, kPageColumns * 2> lineBuffer{};  // one row: char, attr pairs
    bool lineBufferFull = false;
    bool clockShown = false;
    int clockMinute = -2;  // -2 forces a redraw
    int symbolSet = 1;     // 1 or 2
};

// The editor's one state record: the visit under way and what outlives it.
struct EditorState {
    EditorVisit visit;   // reset at each entry: editor.visit = EditorVisit{}
    EditorRunState run;  // lives for the whole run
};
extern EditorState editor;
