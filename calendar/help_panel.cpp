// The help panel: its box, drawn once, the eleven lines shown and the scroll bar.
#include "calendar/main_screen.h"
#include "calendar/screen_text.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"

namespace {

using enum PcColour;

void drawHelpBox() {
    putStringAt(kHelpLeft, kHelpTop, frameTop(kSingleFrame, kHelpInside), lightGrey, blue);
    // The right edge is the scroll bar.
    for (int row = kHelpTop + 1; row <= kHelpTop + 11; ++row)
        putStringAt(kHelpLeft, row, glyph::singleVertical + repeat(kHelpInside, ' '), lightGrey,
                    blue);
    // The sides fill rows 1 to 11 below the top edge, so the bottom edge falls on row 12.
    putStringAt(kHelpLeft, kHelpTop + 12, frameBottom(kSingleFrame, kHelpInside), lightGrey, blue);
    for (int i = 0; i < kFocusCount; ++i) {
        const MainElement& e = focusElement(i);
        if (e.kind == MainSpot::scrollUp || e.kind == MainSpot::scrollDown)
            putStringAt(e.column, e.row, e.label, lightGrey, black);
    }
}

}  // namespace

void drawHelpPanel(int scrollTop) {
    // The box is skipped while this flag is set; whatever paints over the panel must clear it to
    // get the frame back.
    if (!calendarState.screen.helpBoxDrawn) {
        drawHelpBox();
        calendarState.screen.helpBoxDrawn = true;
    }
    // Padding to 28 characters erases the tail of a longer line shown before. scrollTop is not
    // checked here, so the caller keeps it in range.
    for (int i = 0; i < kHelpVisibleLines; ++i)
        putStringAt(kHelpLeft + 1, kHelpTop + 1 + i, format("%-28s", helpLines[scrollTop + i]),
                    lightGrey, blue);
    int t = scrollTop / 4;
    // One thumb step stands for four lines: scrollTop 9 gives t = 2. Without this case, 1 to 3
    // would give 0 and look unscrolled.
    if (scrollTop >= 1 && scrollTop <= 3) t = 1;
    for (int row = kTrackTop; row <= kTrackBottom; ++row) {
        bool thumb = row == kTrackTop + t || row == kTrackTop + 1 + t;
        putStringAt(kScrollColumn, row,
                    std::string(1, thumb ? glyph::fullBlock : glyph::lightShade), lightGrey, black);
    }
}
