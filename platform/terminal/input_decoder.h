// The terminal's input bytes as the PC's raw key stream and mouse states: a pure function
// of the bytes and the clock, with no terminal behind it. The backend feeds what it reads
// and takes keys and mouse states out; an incomplete sequence waits for its deadline.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace terminal {

// One byte of the raw key stream and where it came from.
struct RawKey {
    uint8_t byte = 0;
    KeyOrigin origin = KeyOrigin::typed;
    bool operator==(const RawKey&) const = default;
};

// A key sequence the terminal description names, and its KeyCode (1000 + scan code for
// an extended key, else the character).
struct KeySequence {
    std::string bytes;
    int keyCode = 0;
};

struct DecoderSetup {
    bool utf8 = true;                    // characters arrive as UTF-8; else one byte each (Latin-1)
    int escDelayMs = 25;                 // how long an Esc waits for the rest of its sequence
    std::vector<KeySequence> sequences;  // tried before the generic CSI and SS3 forms
};

// How long a paste whose end marker never came keeps input from acting as commands.
inline constexpr int kPasteSilenceMs = 2000;

struct InputState {
    DecoderSetup setup;
    std::string pending;  // the start of a sequence or character not yet complete
    int64_t pendingSinceMs = 0;
    int64_t lastInputMs = 0;
    bool tooSmall = false;      // only the size notice shows: keys and presses do nothing
    bool breakPending = false;  // Ctrl+C, never a key
    bool inPaste = false;
    bool pasteBegins = false;   // the next pasted key is the first of its paste
    bool pasteAfterCr = false;  // a line feed right after a carriage return ends no line
    std::deque<RawKey> keys;
    std::deque<MouseReport> mouse{MouseReport{}};  // front: the state reported now
    int wheel = 0;  // steps not yet taken: negative up, positive down
};

inline constexpr int kLongestMouseQueue = 64;

// Decodes bytes that arrived at nowMs (a monotonic clock in milliseconds).
void feedInput(InputState& s, std::string_view bytes, int64_t nowMs);
// When an incomplete sequence (or a paste left open) must be given its meaning, or -1.
int64_t inputDeadline(const InputState& s);
// Gives what waits its meaning once its deadline has passed: a lone Esc is Esc.
void expireInput(InputState& s, int64_t nowMs);
// The mouse state for the next poll: queued button changes one at a time.
MouseReport takeMouse(InputState& s);
// The wheel's steps since the last call.
int takeWheel(InputState& s);
// The raw keys of a text pasted as the terminal would send it (bracketed).
std::vector<RawKey> pastedKeys(std::string_view utf8);

// The mouse half of the decoder (mouse_reports.cpp).
void mouseEvent(InputState& s, int column, int row, int buttons);
void sgrMouseReport(InputState& s, std::string_view parameters, char final);
void x10MouseReport(InputState& s, int button, int column, int row);

}  // namespace terminal
