#include "diary/search/search_box.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

// The geometry of the message box, one field taller inside.
constexpr int kLeft = 23, kRight = 61, kTop = 9, kBottom = 17;  // saved rectangle
constexpr int kPanelRight = 58, kPanelBottom = 16, kShadowTop = 11;
constexpr int kTextColumn = 25;
constexpr int kLabelRow = 11, kFieldRow = 12, kHintRow = 14, kStopRow = 15;
constexpr int kFieldLength = 32;
constexpr int kPanelFg = 0, kPanelBg = 4;
constexpr int kFieldFg = 15, kFieldBg = 0;

constexpr const char* kTitle = "Cerca nel diario";
constexpr const char* kLabel = "Testo da cercare:";
constexpr const char* kHint = "Invio cerca, Esc annulla";
constexpr const char* kStopHint = "Esc interrompe la ricerca";

struct OpenBox {
    Buffer saved;
    int column = 1, row = 1;
    int textColor = 7, backColor = 0;
    CursorShape shape = CursorShape::normal;
};

bool openBox(OpenBox& box) {
    mouseHide();
    box.saved =
        obtainBuffer(static_cast<std::size_t>((kRight - kLeft + 1) * (kBottom - kTop + 1) * 2));
    if (!box.saved || !saveRegion(kLeft, kTop, kRight, kBottom, box.saved.get())) {
        mouseShow();
        return false;
    }
    box.column = cursorColumn();
    box.row = cursorRow();
    box.textColor = currentTextColor();
    box.backColor = currentBackColor();
    box.shape = videoMemory().cursorShape;
    return true;
}

void closeBox(OpenBox& box) {
    mouseHide();
    restoreRegion(kLeft, kTop, kRight, kBottom, box.saved.get());
    box.saved.reset();
    setTextColor(box.textColor);
    setTextBackground(box.backColor);
    gotoXY(box.column, box.row);
    setCursorShape(box.shape);
    mouseShow();
}

void boxLine(int row, std::string_view text) {
    std::string line(text.substr(0, kPanelRight - kTextColumn));
    line.resize(static_cast<std::size_t>(kPanelRight - kTextColumn), ' ');
    putStringAt(kTextColumn, row, line, kPanelFg, kPanelBg);
}

void drawBox() {
    const std::string shadow(kRight - kLeft - 1, ' ');
    for (int r = kShadowTop; r <= kPanelBottom; ++r) putStringAt(kLeft + 1, r, shadow, 0, 0);
    putStringAt(kLeft + 2, kPanelBottom + 1, shadow.substr(1), 0, 0);
    const int inner = kPanelRight - kLeft - 1;
    std::string border, inside(static_cast<std::size_t>(inner), ' ');
    for (int i = 0; i < inner; ++i) border += "═"_cp;
    putStringAt(kLeft, kTop, "╔"_cp + border + "╗"_cp, kPanelFg, kPanelBg);
    for (int r = kTop + 1; r < kPanelBottom; ++r)
        putStringAt(kLeft, r, "║"_cp + inside + "║"_cp, kPanelFg, kPanelBg);
    putStringAt(kLeft, kPanelBottom, "╚"_cp + border + "╝"_cp, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kTop, kTitle, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kLabelRow, kLabel, kPanelFg, kPanelBg);
    putStringAt(kTextColumn, kFieldRow, std::string(kFieldLength, ' '), kFieldFg, kFieldBg);
    putStringAt(kTextColumn, kHintRow, kHint, kPanelFg, kPanelBg);
}

std::string trimmed(std::string_view text) {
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
        if (pollMs_ > 0 && now - last_ < std::chrono::milliseconds(pollMs_)) return false;
        last_ = now;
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
    mouseHide();
    boxLine(kHintRow, text);
    boxLine(kStopRow, kStopHint);
    mouseShow();
}

// One search, repeated while the retry dialog says so.
SearchResult searchWithRetry(const PageQuery& query, StoreSearch& found, const char* directory,
                             const SearchPacing& pacing) {
    for (;;) {
        StopWatch watch(pacing.pollMs);
        clearErrorState();
        SearchResult r = searchStore(directory, query, found, [&](int64_t done, int64_t total) {
            if (total <= pacing.quietPages) return true;
            showProgress(done, total);
            return !watch.escPressed();
        });
        if (r != SearchResult::failed) return r;
        if (!errorState.hardError) {
            errorState.errorNumber = static_cast<int16_t>(found.dosError);
            errorState.failedFile = found.failedFile;
        }
        if (askRetry() == 0) return r;
        mouseHide();
        boxLine(kHintRow, kHint);
        boxLine(kStopRow, "");
        mouseShow();
    }
}

}  // namespace

BoxOutcome runSearchBox(SearchRequest& request, const char* directory, const SearchPacing& pacing) {
    OpenBox box;
    if (!openBox(box)) return BoxOutcome::noMemory;
    drawBox();
    setCursorShape(CursorShape::normal);
    mouseShow();
    std::array<char, kFieldLength + 1> field{};
    BoxOutcome outcome = BoxOutcome::cancelled;
    for (;;) {
        if (!editLine(kTextColumn, kFieldRow, field.data(), kFieldLength)) break;
        PageQuery query = makePageQuery(std::string_view(field.data(), kFieldLength));
        if (query.empty()) continue;  // nothing to look for: the field waits for a text
        request.text = trimmed(std::string_view(field.data(), kFieldLength));
        setCursorShape(CursorShape::hidden);
        SearchResult r = searchWithRetry(query, request.found, directory, pacing);
        if (r == SearchResult::done) outcome = BoxOutcome::found;
        break;
    }
    closeBox(box);
    return outcome;
}
