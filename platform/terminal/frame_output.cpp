/*
 * Compares the wanted video memory with a model of what the terminal shows and emits bytes for the
 * cells that differ, row by row from the top left. A changed cell first gets the cursor, by
 * rewriting a short gap or by a jump, then its look, then its glyph. The helpers update
 * ShownScreen as they append, so the model holds only if the whole buffer reaches the terminal in
 * order.
 */
#include "platform/terminal/frame_output.h"

namespace terminal {
namespace {

// A gap of unchanged cells this short is cheaper to write again than to jump over.
constexpr int kLongestRewrittenGap = 3;

void appendLook(std::string& out, ShownScreen& shown, const CellLook& to,
                const TerminalSequences& sq) {
    if (shown.lookKnown && shown.look == to) return;
    CellLook from = shown.look;
    // No sequence here turns off a single attribute or colour, so losing one costs a full reset.
    // From bold on colour 1 to plain colour 1, the reset also drops the colour, and clearing from
    // makes it be sent again.
    bool reset = !shown.lookKnown || (from.bold && !to.bold) || (from.blink && !to.blink) ||
                 (from.reverse && !to.reverse) || (to.foreground < 0 && from.foreground >= 0) ||
                 (to.background < 0 && from.background >= 0);
    if (reset) {
        out += sq.resetAttributes;
        from = CellLook{};
    }
    if (to.bold && !from.bold) out += sq.bold;
    if (to.blink && !from.blink) out += sq.blink;
    if (to.reverse && !from.reverse) out += sq.reverse;
    if (to.foreground >= 0 && to.foreground != from.foreground)
        out += sq.foreground[static_cast<size_t>(to.foreground)];
    if (to.background >= 0 && to.background != from.background)
        out += sq.background[static_cast<size_t>(to.background)];
    shown.look = to;
    shown.lookKnown = true;
}

void moveTo(std::string& out, ShownScreen& shown, int row, int column,
            const TerminalSequences& sq) {
    if (shown.cursorRow == row && shown.cursorColumn == column) return;
    // Rows and columns count from 1, the table from 0: row 2, column 5 is entry 84.
    out += sq.moves[static_cast<size_t>((row - 1) * kScreenColumns + (column - 1))];
    shown.cursorRow = row;
    shown.cursorColumn = column;
}

void advance(ShownScreen& shown) {
    // After the last column the cursor waits to wrap: where it stands is the terminal's.
    if (++shown.cursorColumn > kScreenColumns) shown.cursorRow = shown.cursorColumn = 0;
}

void writeCell(std::string& out, ShownScreen& shown, const Cell& cell,
               const TerminalSequences& sq) {
    appendLook(out, shown, lookOf(cell.attr, sq.colors), sq);
    out += sq.glyphs[cell.ch];
    advance(shown);
}

// Unchanged cells between the cursor and the next change on its row, when writing them
// again costs less than a jump and needs no change of look.
bool rewriteGap(std::string& out, ShownScreen& shown, int row, int column,
                const TerminalSequences& sq) {
    // Both tests and the look check come before any output, so false leaves buffer and cursor
    // untouched for moveTo. With the cursor at 10, a change at 13 rewrites cells 10 to 12; one at
    // 14 jumps.
    if (shown.cursorRow != row || !shown.lookKnown) return false;
    int gap = column - shown.cursorColumn;
    if (gap <= 0 || gap > kLongestRewrittenGap) return false;
    const auto& cells = shown.cells[static_cast<size_t>(row - 1)];
    for (int c = shown.cursorColumn; c < column; ++c)
        if (!(lookOf(cells[static_cast<size_t>(c - 1)].attr, sq.colors) == shown.look))
            return false;
    for (int c = shown.cursorColumn; c < column; ++c)
        out += sq.glyphs[cells[static_cast<size_t>(c - 1)].ch];
    shown.cursorColumn = column;
    return true;
}

}  // namespace

void appendFrame(std::string& out, ShownScreen& shown, const VideoMemory& vm,
                 const TerminalSequences& sq) {
    bool all = !shown.valid;
    if (all) {
        // Attributes go off first, since many terminals clear with the current background colour.
        out += sq.resetAttributes;
        out += sq.clear;
        shown.look = CellLook{};
        shown.lookKnown = true;
        shown.cursorRow = shown.cursorColumn = 1;
    }
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c) {
            const Cell& cell = vm.cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
            Cell& seen = shown.cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
            if (!all && seen == cell) continue;
            seen = cell;
            // The cell is already recorded as seen, so the unwritten corner does not count as
            // changed in the next frame.
            if (r == kScreenRows && c == kScreenColumns && sq.lastCellScrolls) continue;
            if (!rewriteGap(out, shown, r, c, sq)) moveTo(out, shown, r, c, sq);
            writeCell(out, shown, cell, sq);
        }
    shown.valid = true;
    int visible = vm.cursorShape == CursorShape::normal ? 1 : 0;
    if (visible != shown.cursorShown) {
        out += visible ? sq.showCursor : sq.hideCursor;
        shown.cursorShown = visible;
    }
    // Comes last because drawing leaves the cursor behind the last written cell.
    moveTo(out, shown, vm.cursorRow, vm.cursorColumn, sq);
}

}  // namespace terminal
