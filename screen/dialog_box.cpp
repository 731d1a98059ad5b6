/*
 * Saves the screen under a dialog box, paints the box and restores what was there. A successful
 * openBox records the covered region, cursor and colours in an OpenBox; drawBox then changes them,
 * and closeBox puts them back. The columns are fixed here, the rows come from the BoxLayout.
 */
#include "screen/dialog_box.h"

#include <string>

#include "platform/console.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/input.h"

namespace {

constexpr int kLineWidth = 32;
constexpr int kRegionBytes = 1024;
// These bound the saved region, 39 columns, not just the red panel: the shadow reaches column 60.
constexpr int kPanelLeft = 23, kPanelRight = 61;
constexpr int kPanelInside = 34;

// A line as the box shows it: at most 32 characters, ending at a zero byte like the C
// string it stands for; line breaks would move the console cursor out of the panel.
std::string boxLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\0' || out.size() == kLineWidth) break;
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

}  // namespace

bool openBox(OpenBox& box, const BoxLayout& layout) {
    // Read before mouseHide, so that a failed open shows the pointer again only if it was on.
    bool hadMouse = mouseActive;
    mouseHide();
    box.saved = obtainBuffer(kRegionBytes);
    if (!box.saved ||
        !saveRegion(kPanelLeft, layout.top, kPanelRight, layout.bottom, box.saved.get())) {
        box.saved.reset();
        if (hadMouse) mouseShow();  // nothing was shown: leave the pointer as it was
        return false;
    }
    box.top = layout.top;
    box.bottom = layout.bottom;
    box.column = cursorColumn();
    box.row = cursorRow();
    box.textColor = currentTextColor();
    box.backColor = currentBackColor();
    return true;
}

void drawBox(const BoxLayout& layout, std::string_view title, std::string_view line2,
             std::string_view line3) {
    setTextColor(colourNumber(PcColour::black));  // the shadow, black on black
    setTextBackground(colourNumber(PcColour::black));
    const std::string shadow(37, ' ');
    for (int r = layout.shadowTop; r <= layout.panelBottom; ++r) {
        gotoXY(kPanelLeft + 1, r);
        consolePrint("%s", shadow.c_str());
    }
    gotoXY(kPanelLeft + 2, layout.panelBottom + 1);
    // One space fewer: 36 from column 25 end at column 60, the same edge as 37 from column 24.
    consolePrint("%s", shadow.c_str() + 1);

    // The panel goes over the shadow, so it must come second; the text colour stays black.
    setTextBackground(colourNumber(PcColour::red));
    for (int r = layout.panelTop; r <= layout.panelBottom; ++r) {
        gotoXY(kPanelLeft, r);
        const std::string row = r == layout.panelTop      ? frameTop(kDoubleFrame, kPanelInside)
                                : r == layout.panelBottom ? frameBottom(kDoubleFrame, kPanelInside)
                                                          : frameSide(kDoubleFrame, kPanelInside);
        consolePrint("%s", row.c_str());
    }
    // The title shares panelTop with the frame's top line and overwrites part of it, so the frame
    // is printed first.
    const int rows[3] = {layout.panelTop, layout.line2Row, layout.line3Row};
    const std::string_view lines[3] = {title, line2, line3};
    for (int i = 0; i < 3; ++i) {
        gotoXY(kPanelLeft + 2, rows[i]);
        consolePrint("%s", boxLine(lines[i]).c_str());
    }
}

void closeBox(OpenBox& box) {
    mouseHide();
    // Must come before the reset, which gives up the buffer read here.
    restoreRegion(kPanelLeft, box.top, kPanelRight, box.bottom, box.saved.get());
    box.saved.reset();
    setTextColor(box.textColor);
    setTextBackground(box.backColor);
    gotoXY(box.column, box.row);
    mouseShow();
}
