/*
 * Gives address records 32-bit numbers and converts those numbers to and from UIDs. giveIdentities
 * keeps the numbers already in the records and fills the gaps from a hash of the text. idOfUid
 * uses the same hash for a UID that entryUid would not produce.
 */
#include "store/book/entry_identity.h"

#include <cstdio>
#include <unordered_set>

namespace {

constexpr std::string_view kUidTail = "-rubrica@velmora";

// FNV-1a: cheap and the same on every machine; never 0 (0 is "none").
uint32_t hashOf(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h ? h : 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t entryId(const AddressRecord& record) {
    const auto& b = record.next;
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void setEntryId(AddressRecord& record, uint32_t id) {
    // Low byte first on any host: 0x01020304 is stored as 04 03 02 01, the order entryId reads.
    for (int i = 0; i < 4; ++i) record.next[static_cast<std::size_t>(i)] = (id >> (8 * i)) & 0xFF;
}

void giveIdentities(std::vector<AddressRecord>& records) {
    std::unordered_set<uint32_t> taken;
    std::vector<AddressRecord*> without;
    for (AddressRecord& r : records) {
        const uint32_t id = entryId(r);
        if (id == 0 || !taken.insert(id).second) without.push_back(&r);
    }
    // Starts only once all numbers in use are collected, so a hash cannot take one a later record
    // holds; equal texts move on to the next free number.
    for (AddressRecord* r : without) {
        uint32_t id = hashOf(std::string_view(r->text.data(), r->text.size()));
        while (id == 0 || taken.count(id)) ++id;
        taken.insert(id);
        setEntryId(*r, id);
    }
}

std::string entryUid(uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(id));
    return text + std::string(kUidTail);
}

uint32_t idOfUid(std::string_view uid) {
    if (uid.size() == 8 + kUidTail.size() && uid.substr(8) == kUidTail) {
        uint32_t id = 0;
        bool hex = true;
        for (char c : uid.substr(0, 8)) {
            const int v = hexValue(c);
            hex = hex && v >= 0;
            id = id << 4 | static_cast<uint32_t>(v < 0 ? 0 : v);
        }
        // 0000002a gives 42; a non-hex digit or all zeros falls through to the hash.
        if (hex && id != 0) return id;
    }
    return hashOf(uid);
}
