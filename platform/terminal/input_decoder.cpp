// Keys, Esc sequences and pastes; mouse reports are passed to mouse_reports.cpp.
#include "platform/terminal/input_decoder.h"

#include "platform/cp437.h"
#include "platform/terminal/key_map.h"

namespace terminal {
namespace {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kEsc = 27;
constexpr size_t kLongestSequence = 64;
constexpr std::string_view kPasteStart = "\033[200~";
constexpr std::string_view kPasteEnd = "\033[201~";

// What a step did: used so many bytes, or needs more before it can tell.
constexpr size_t kNeedMore = 0;

void pushKey(InputState& s, uint8_t byte, KeyOrigin origin = KeyOrigin::typed) {
    // A key while a button is down: the terminal lost the release.
    MouseReport& last = s.mouse.back();
    if (last.buttons != 0) mouseEvent(s, last.column, last.row, 0);
    // The user sees only the size notice: a key would act on a screen nobody sees.
    if (s.tooSmall) return;
    s.keys.push_back(RawKey{byte, origin});
}

void pushKeyCode(InputState& s, int keyCode) {
    if (keyCode >= 1000) {
        pushKey(s, 0);
        pushKey(s, static_cast<uint8_t>(keyCode - 1000));
    } else {
        pushKey(s, static_cast<uint8_t>(keyCode));
    }
}

void pushScan(InputState& s, int scan) {
    pushKeyCode(s, 1000 + scan);
}

void pushPasted(InputState& s, uint8_t byte) {
    pushKey(s, byte, s.pasteBegins ? KeyOrigin::pasteStart : KeyOrigin::pasted);
    if (!s.tooSmall) s.pasteBegins = false;
}

// The length of the UTF-8 character at b[0], its code point in u; kNeedMore when it may
// still be completed; 1 with u = 0xFFFD for a byte that starts no character.
size_t utf8Step(std::string_view b, bool atEnd, char32_t& u) {
    auto lead = static_cast<uint8_t>(b[0]);
    size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead < 0x80) length = 1;
    if (length == 0 || (lead >= 0xF8)) {
        u = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= b.size()) {
            if (!atEnd) return kNeedMore;
            u = 0xFFFD;
            return i;
        }
        if ((static_cast<uint8_t>(b[i]) & 0xC0) != 0x80) {
            u = 0xFFFD;
            return i;
        }
    }
    size_t i = 0;
    u = cp437::decodeUtf8(b.substr(0, length), i);
    return length;
}

// One character at b[0], its code point in u. Under a single-byte locale a byte that
// starts no UTF-8 character is Latin-1 (a terminal may send UTF-8 all the same).
size_t characterStep(const InputState& s, std::string_view b, bool atEnd, char32_t& u) {
    size_t used = utf8Step(b, atEnd, u);
    if (!s.setup.utf8 && used != kNeedMore && u == 0xFFFD) {
        u = static_cast<uint8_t>(b[0]);
        return 1;
    }
    return used;
}

void typedCharacter(InputState& s, char32_t u) {
    if (u == kCtrlC) {
        s.breakPending = true;
    } else if (u == 127 || u == 8) {
        pushKey(s, 8);
    } else if (u == 0 || u == 0xFFFD) {
        // Ctrl+Space would read as the start of an extended key; a broken byte is nothing.
    } else if (u < 0x80) {
        pushKey(s, static_cast<uint8_t>(u));
    } else {
        for (char c : cp437::nearestForm(u)) pushKey(s, static_cast<uint8_t>(c));
    }
}

// Pasted text is typed, never taken as commands: line ends and tabs as their keys,
// other control characters left out.
size_t pasteStep(InputState& s, std::string_view b, bool atEnd) {
    auto c = static_cast<uint8_t>(b[0]);
    if (c == kEsc) {
        if (b.starts_with(kPasteEnd)) {
            s.inPaste = false;
            return kPasteEnd.size();
        }
        if (!atEnd && kPasteEnd.starts_with(b)) return kNeedMore;
        return 1;
    }
    bool afterCr = s.pasteAfterCr;
    s.pasteAfterCr = c == '\r';
    if (c == '\r' || (c == '\n' && !afterCr)) {
        pushPasted(s, 13);
        return 1;
    }
    if (c == '\t') pushPasted(s, 9);
    if (c < 0x20 || c == 0x7F) return 1;
    char32_t u;
    size_t used = characterStep(s, b, atEnd, u);
    if (used == kNeedMore) {
        s.pasteAfterCr = afterCr;
        return kNeedMore;
    }
    if (u == 0xFFFD) return used;
    for (char form : cp437::nearestForm(u))
        if (static_cast<uint8_t>(form) >= 0x20) pushPasted(s, static_cast<uint8_t>(form));
    return used;
}

// "\e[" or "\eO" and what follows; -1 when nothing follows the introducer and nothing
// will (the caller reads it as Alt + the introducer).
long sequenceStep(InputState& s, std::string_view b, bool atEnd) {
    char introducer = b[1];
    if (introducer == 'O') {
        if (b.size() < 3) return atEnd ? -1 : static_cast<long>(kNeedMore);
        int scan = scanCodeOfSequence('O', {}, b[2]);
        if (scan >= 0) pushScan(s, scan);
        return 3;
    }
    if (b.size() >= 3 && b[2] == 'M') {
        // X10 mouse report: three values, each a character 32 + value.
        int v[3];
        size_t at = 3;
        for (int& value : v) {
            if (at >= b.size()) return atEnd ? static_cast<long>(b.size()) : kNeedMore;
            char32_t u;
            size_t used = characterStep(s, b.substr(at), atEnd, u);
            if (used == kNeedMore) return kNeedMore;
            value = static_cast<int>(u) - 32;
            at += used;
        }
        x10MouseReport(s, v[0], v[1], v[2]);
        return static_cast<long>(at);
    }
    size_t i = 2;
    for (; i < b.size() && i - 2 < kLongestSequence; ++i) {
        auto c = static_cast<uint8_t>(b[i]);
        if (c >= 0x40 && c <= 0x7E) break;
        if (c < 0x20 || c > 0x3F) return static_cast<long>(i);  // not a sequence: the byte stays
    }
    if (i >= b.size() || i - 2 >= kLongestSequence) {
        if (i - 2 >= kLongestSequence) return static_cast<long>(i);  // swallowed whole
        if (!atEnd) return kNeedMore;
        return i == 2 ? -1 : static_cast<long>(i);
    }
    std::string_view parameters = b.substr(2, i - 2);
    char final = b[i];
    if ((final == 'M' || final == 'm') && parameters.starts_with('<')) {
        sgrMouseReport(s, parameters, final);
    } else if (final == '~' && parameters == "200") {
        s.inPaste = true;
        s.pasteBegins = true;
        s.pasteAfterCr = false;
    } else if (final == '~' && parameters == "201") {
        // The end of a paste whose start was not seen: nothing.
    } else {
        int scan = scanCodeOfSequence('[', parameters, final);
        if (scan >= 0) pushScan(s, scan);
    }
    return static_cast<long>(i + 1);
}

// Esc and what follows it: a named key, a generic sequence, Alt + a key, or Esc alone.
size_t escapeStep(InputState& s, std::string_view b, bool atEnd) {
    if (b.size() == 1) {
        if (!atEnd) return kNeedMore;
        pushKey(s, kEsc);
        return 1;
    }
    const KeySequence* best = nullptr;
    bool longerMayCome = false;
    for (const KeySequence& k : s.setup.sequences) {
        if (b.starts_with(k.bytes)) {
            if (!best || k.bytes.size() > best->bytes.size()) best = &k;
        } else if (std::string_view(k.bytes).starts_with(b)) {
            longerMayCome = true;
        }
    }
    if (longerMayCome && !atEnd) return kNeedMore;
    if (best) {
        pushKeyCode(s, best->keyCode);
        return best->bytes.size();
    }
    auto next = static_cast<uint8_t>(b[1]);
    if (next == kEsc) {
        pushKey(s, kEsc);
        return 1;  // the second Esc starts over
    }
    if (next == '[' || next == 'O') {
        long used = sequenceStep(s, b, atEnd);
        if (used >= 0) return static_cast<size_t>(used);
    }
    int scan = altScanCode(next);
    if (scan >= 0) {
        pushScan(s, scan);
        return 2;
    }
    if (next >= 0x80 || next == kCtrlC) {
        // No Alt form on the PC keyboard: an Esc typed just before a letter such as "è"
        // is an Esc, and the letter is kept; so is a Ctrl+C.
        pushKey(s, kEsc);
        return 1;
    }
    return 2;  // Esc + a control or a sign without an Alt form: nothing
}

size_t step(InputState& s, std::string_view b, bool atEnd) {
    if (s.inPaste) return pasteStep(s, b, atEnd);
    if (static_cast<uint8_t>(b[0]) == kEsc) return escapeStep(s, b, atEnd);
    char32_t u;
    size_t used = characterStep(s, b, atEnd, u);
    if (used != kNeedMore) typedCharacter(s, u);
    return used;
}

void decode(InputState& s, int64_t nowMs, bool atEnd) {
    size_t at = 0;
    while (at < s.pending.size()) {
        size_t used = step(s, std::string_view(s.pending).substr(at), atEnd);
        if (used == kNeedMore) break;
        at += used;
    }
    if (at > 0) {
        s.pending.erase(0, at);
        s.pendingSinceMs = nowMs;
    }
}

}  // namespace

void feedInput(InputState& s, std::string_view bytes, int64_t nowMs) {
    if (bytes.empty()) return;
    if (s.pending.empty()) s.pendingSinceMs = nowMs;
    s.lastInputMs = nowMs;
    s.pending.append(bytes);
    decode(s, nowMs, false);
}

int64_t inputDeadline(const InputState& s) {
    if (!s.pending.empty()) return s.pendingSinceMs + s.setup.escDelayMs;
    if (s.inPaste) return s.lastInputMs + kPasteSilenceMs;
    return -1;
}

void expireInput(InputState& s, int64_t nowMs) {
    int64_t deadline = inputDeadline(s);
    if (deadline < 0 || nowMs < deadline) return;
    if (!s.pending.empty()) {
        decode(s, nowMs, true);
        return;
    }
    s.inPaste = false;  // its end marker was lost: what follows is typed again
}

std::vector<RawKey> pastedKeys(std::string_view utf8) {
    InputState s;
    std::string bytes(kPasteStart);
    bytes.append(utf8);
    bytes.append(kPasteEnd);
    feedInput(s, bytes, 0);
    return {s.keys.begin(), s.keys.end()};
}

}  // namespace terminal
