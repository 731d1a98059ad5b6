/*
 * Asks for a text in a panel and searches the store while the panel stays open. runSearchBox saves
 * the screen and edits the field until it yields a query; searchWithRetry then runs the search,
 * whose callback shows progress and stops it by returning false when Esc was pressed. The text and
 * the hits are left in the caller's request, and the returned outcome says whether they may be
 * used.
 */
#include "diary/search/search_box.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "errors/error_state.h"
#include "platform/console.h"
#include "screen/ask_retry.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

// The message box's place, one field taller inside: the panel and its shadow.
constexpr int kLeft = 23, kTop = 9;
constexpr int kInside = 34, kInsideRows = 6;  // the panel: columns 23-58, rows 9-16
constexpr int kPanelBottom = kTop + kInsideRows + 1;
constexpr int kShadowTop = 11;
constexpr int kTextColumn = 25;
constexpr int kLabelRow = 11, kFieldRow = 12, kHintRow = 14, kStopRow = 15;
constexpr int kFieldLength = 32;
constexpr PcColour kPanelFg = PcColour::black, kPanelBg = PcColour::red;
constexpr PcColour kFieldFg = PcColour::white, kFieldBg = PcColour::black;

constexpr const char* kTitle = "Cerca nel diario";
constexpr const char* kLabel = "Testo da cercare:";
constexpr const char* kHint = "Invio cerca, Esc annulla";
constexpr const char* kStopHint = "Esc interrompe la ricerca";

// A line of the panel's inside, blanked to its end.
void boxLine(int row, std::string_view text) {
    // 33 cells from column 25 end at 57, just before the right border at 58.
    std::string line(text.substr(0, kInside - 1));
    line.resize(kInside - 1, ' ');
    putStringAt(kTextColumn, row, line, kPanelFg, kPanelBg);
}

void drawBox() {
    PointerHidden hidden;
    const std::string shadow(kInside + 3, ' ');
    // Drawn before the panel, which then covers columns 23-58 and leaves only 59 and 60 of the
    // shadow in sight.
    for (int r = kShadowTop; r <= kPanelBottom; ++r)
        putStringAt(kLeft + 1, r, shadow, PcColour::black, PcColour::black);
    putStringAt(kLeft + 2, kPanelBottom + 1, shadow.substr(1), PcColour::black, PcColour::black);
    drawFrame(kLeft, kTop, kInside, kInsideRows, kDoubleFrame, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kTop, kTitle, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kLabelRow, kLabel, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kFieldRow, std::string(kFieldLength, ' '), kFieldFg, kFieldBg);
    putStringAt(kTextColumn, kHintRow, kHint, kPanelFg, kPanelBg);
}

std::string trimmed(std::string_view text) {
    // NUL counts as blank because the caller passes the whole field, zeros after the typed text
    // included.
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Looks for Esc at most every pollMs; other keys typed meanwhile are dropped.
class StopWatch {
  public:
    explicit StopWatch(int pollMs) : pollMs_(pollMs) {}
    bool escPressed() {
        auto now = std::chrono::steady_clock::now();
        // With pollMs at zero or below, every call looks at the keyboard.
        if (pollMs_ > 0 && now - last_ < std::chrono::milliseconds(pollMs_)) return false;
        last_ = now;
        // Empties the queue up to an Esc, so one typed behind other keys is still found.
        while (keyPressed())
            if (readKey() == key::esc) return true;
        return false;
    }

  private:
    int pollMs_;
    std::chrono::steady_clock::time_point last_{};
};

void showProgress(int64_t done, int64_t total) {
    char text[48];
    std::snprintf(text, sizeof text, "Ricerca: %lld di %lld pagine", static_cast<long long>(done),
                  static_cast<long long>(total));
    PointerHidden hidden;
    // Takes over the hint's row; searchWithRetry puts the hint back before another attempt.
    boxLine(kHintRow, text);
    boxLine(kStopRow, kStopHint);
}

// One search, repeated while the retry dialog says so.
SearchResult searchWithRetry(const PageQuery& query, StoreSearch& found, const char* directory,
                             const SearchPacing& pacing) {
    for (;;) {
        StopWatch watch(pacing.pollMs);
        // Cleared for each attempt, so that a hard error from the last one is not taken for this
        // one's below.
        clearErrorState();
        SearchResult r;
        {
            PendingWork busy;  // between batches the polls for Esc never sleep
            const auto start = std::chrono::steady_clock::now();
            r = searchStore(directory, query, found, [&](int64_t done, int64_t total) {
                // Quiet only while both limits hold: with limits of, say, 100 pages and 300 ms, a
                // search of 80 pages shows nothing for 300 ms, while one of 200 reports at the
                // first call. Esc is not looked for in the quiet time either.
                if (total <= pacing.quietPages && std::chrono::steady_clock::now() - start <
                                                      std::chrono::milliseconds(pacing.quietMs))
                    return true;
                showProgress(done, total);
                return !watch.escPressed();
            });
        }
        // A stopped search leaves here as well; only a failure reaches the retry dialog.
        if (r != SearchResult::failed) return r;
        // A hard error keeps the details already recorded; otherwise the store's own error number
        // and file are filled in before askRetry.
        if (!errorState.hardError) {
            errorState.errorNumber = static_cast<int16_t>(found.dosError);
            errorState.failedFile = found.failedFile;
        }
        if (askRetry() == 0) return r;
        PointerHidden hidden;
        // Removes the old progress, since the next attempt may stay quiet at first.
        boxLine(kHintRow, kHint);
        boxLine(kStopRow, "");
    }
}

}  // namespace

BoxOutcome runSearchBox(SearchRequest& request, const char* directory, const SearchPacing& pacing) {
    // The whole screen, cursor, colours and pointer come back when the box closes.
    ScreenSave saved;
    if (!saved) return BoxOutcome::noMemory;
    drawBox();
    setCursorShape(CursorShape::normal);
    mouseShow();
    // Zeroed, with one byte beyond the field's length, and kept outside the loop so the same
    // buffer is edited again after a blank entry.
    std::array<char, kFieldLength + 1> field{};
    for (;;) {
        if (!editLine(kTextColumn, kFieldRow, field.data(), kFieldLength))
            return BoxOutcome::cancelled;
        const std::string_view typed(field.data(), kFieldLength);
        PageQuery query = makePageQuery(typed);
        if (query.empty()) continue;  // nothing to look for: the field waits for a text
        request.text = trimmed(typed);
        setCursorShape(CursorShape::hidden);
        // A search that was stopped, or that failed and was not retried, counts as cancelled, so
        // its partial hits are not shown.
        return searchWithRetry(query, request.found, directory, pacing) == SearchResult::done
                   ? BoxOutcome::found
                   : BoxOutcome::cancelled;
    }
}
