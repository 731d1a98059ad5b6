#include "store/book/record_order.h"

#include <algorithm>
#include <string_view>

namespace {

// Walks the key of a record: its 13 fields, each up to its zero byte, end to end.
struct KeyCursor {
    const AddressRecord& record;
    int field = 0;
    std::size_t index = 0;
    std::string_view text = fieldText(record, 0);

    // The next key character, or 0 at the end of the key.
    int next() {
        while (index >= text.size()) {
            if (++field >= kFieldCount) return 0;
            text = fieldText(record, field);
            index = 0;
        }
        return foldedChar(static_cast<uint8_t>(text[index++]));
    }
};

}  // namespace

int compareRecords(const AddressRecord& a, const AddressRecord& b) {
    KeyCursor ka{a}, kb{b};
    for (;;) {
        int ca = ka.next();
        int cb = kb.next();
        if (ca != cb || ca == 0) return ca - cb;
    }
}

bool fieldsEqual(const AddressRecord& a, const AddressRecord& b, int field) {
    std::string_view x = fieldText(a, field), y = fieldText(b, field);
    // Past its text a field shows blanks: one ended early by another program still equals
    // the same value stored padded.
    auto at = [](std::string_view t, std::size_t i) {
        return i < t.size() ? foldedChar(static_cast<uint8_t>(t[i])) : int{' '};
    };
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
        if (at(x, i) != at(y, i)) return false;
    return true;
}
