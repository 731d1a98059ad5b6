// The terminal input decoder on any bytes. Input: a flag byte (bit 0 a single-byte locale,
// bit 1 a window too small), then the bytes the terminal sent. Checks: fed at once or one
// byte at a time it decodes the same; what waits for more stays short; once its deadline
// has passed nothing is left waiting (it always drains); every key and mouse state is one
// the program can get.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/input_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using terminal::InputState;

InputState fresh(uint8_t flags) {
    InputState s;
    s.setup.utf8 = (flags & 1) == 0;
    s.setup.sequences = {{"\033OP", 1059}, {"\033[[A", 1059}, {"\033[15~", 1063}, {"\033OM", 13}};
    s.tooSmall = (flags & 2) != 0;
    return s;
}

void drainAll(InputState& s, int64_t now) {
    terminal::expireInput(s, now + s.setup.escDelayMs);
    terminal::expireInput(s, now + s.setup.escDelayMs + terminal::kPasteSilenceMs + 1);
    FUZZ_CHECK(s.pending.empty());
    FUZZ_CHECK(!s.inPaste);
    FUZZ_CHECK(terminal::inputDeadline(s) == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    InputState whole = fresh(data[0]);
    terminal::feedInput(whole, bytes, 0);
    FUZZ_CHECK(whole.pending.size() <= 80);

    InputState split = fresh(data[0]);
    for (size_t i = 0; i < bytes.size(); ++i) {
        terminal::feedInput(split, bytes.substr(i, 1), 0);
        FUZZ_CHECK(split.pending.size() <= 80);  // memory stays flat whatever comes
    }
    drainAll(whole, 0);
    drainAll(split, 0);
    FUZZ_CHECK(whole.keys == split.keys);
    FUZZ_CHECK(whole.breakPending == split.breakPending);
    FUZZ_CHECK(whole.mouse.size() == split.mouse.size());

    if (whole.tooSmall) FUZZ_CHECK(whole.keys.empty());
    for (size_t i = 0; i < whole.keys.size(); ++i) {
        const terminal::RawKey& k = whole.keys[i];
        if (k.origin != KeyOrigin::typed) {
            // Pasted text is characters, line ends and tabs: never a command.
            FUZZ_CHECK(k.byte >= 0x20 || k.byte == 9 || k.byte == 13);
        } else if (k.byte == 0) {
            FUZZ_CHECK(i + 1 < whole.keys.size());  // an extended key comes whole
            ++i;
        }
    }
    FUZZ_CHECK(whole.mouse.size() <= static_cast<size_t>(terminal::kLongestMouseQueue));
    for (size_t i = 0; i < whole.mouse.size(); ++i) {
        const MouseReport& m = whole.mouse[i];
        FUZZ_CHECK(m.buttons >= 0 && m.buttons <= 3);
        FUZZ_CHECK(m.column == split.mouse[i].column && m.row == split.mouse[i].row);
        if (i > 0 || m.column != 0) {
            FUZZ_CHECK(m.column >= 1 && m.column <= kScreenColumns);
            FUZZ_CHECK(m.row >= 1 && m.row <= kScreenRows);
        }
    }
    return 0;
}
