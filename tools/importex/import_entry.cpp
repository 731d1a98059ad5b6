/*
 * Turns contacts into fixed-width records and merges them one by one into a working copy of the
 * book. The calls go startImport, then mergeEntry for each entry, then mergedBook; planImport runs
 * that same sequence over a whole list. They share an ImportMerge, whose final list grows while
 * disk stays as the baseline and known answers whether a text was already seen.
 */
#include "tools/importex/import_entry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "store/book/book_merge.h"
#include "store/book/entry_identity.h"

namespace {

// The 343 text bytes: what makes two entries the same.
std::string textBytes(const AddressRecord& record) {
    uint8_t bytes[kRecordSize];
    encodeRecord(record, bytes);
    // The length is given, so zero bytes inside are kept; what follows kLinkOffset plays no part
    // in the comparison.
    return std::string(reinterpret_cast<const char*>(bytes), kLinkOffset);
}

// The printable ASCII characters that are their own nearest form, asked of the table once.
const std::array<bool, 128>& selfForms() {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> self{};
        for (int c = 0x20; c < 0x7F; ++c) {
            const std::string one(1, static_cast<char>(c));
            const cp437::NearestText t = cp437::fromUtf8Nearest(one);
            self[static_cast<std::size_t>(c)] = t.text == one && t.missing.empty();
        }
        return self;
    }();
    return table;
}

// A value of such characters alone is its own nearest form (most values are).
cp437::NearestText nearest(const std::string& utf8) {
    const std::array<bool, 128>& self = selfForms();
    // The 0x80 test comes first because it keeps the index inside the 128 entries.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80 || !self[static_cast<unsigned char>(c)])
            return cp437::fromUtf8Nearest(utf8);
    return cp437::NearestText{utf8, {}};
}

}  // namespace

ImportedEntry entryOfContact(const ContactFields& contact) {
    ImportedEntry out;
    out.record = blankRecord();
    out.dropped = contact.dropped;
    out.droppedNames = contact.droppedNames;
    out.uid = contact.uid;
    for (int f = 0; f < kFieldCount; ++f) {
        cp437::NearestText text = nearest(contact.values[static_cast<std::size_t>(f)]);
        for (char32_t u : text.missing) out.noForm.emplace_back(f, u);
        // Cut after conversion, when a character is one byte, so no UTF-8 sequence is split. A
        // 12-byte text in a 10-byte field loses its last two.
        if (text.text.size() > fieldWidth(f)) {
            text.text.resize(fieldWidth(f));
            out.cutFields.push_back(f);
        }
        if (text.text.find_first_not_of(' ') != std::string::npos) out.blank = false;
        setField(out.record, f, text.text);
    }
    clearLink(out.record);
    return out;
}

void startImport(ImportMerge& merge, const std::vector<AddressRecord>& diskAsRead) {
    merge = ImportMerge{};
    merge.disk = diskAsRead;
    giveIdentities(merge.disk);
    for (const AddressRecord& r : merge.disk) merge.known.insert(textBytes(r));
    merge.final = merge.disk;
}

Fate mergeEntry(ImportMerge& merge, const ImportedEntry& e) {
    if (e.blank) return Fate::blank;
    const std::string text = textBytes(e.record);
    // An id of 0 stands for no identity and skips the search.
    const uint32_t id = e.uid.empty() ? 0 : idOfUid(e.uid);
    AddressRecord* same = nullptr;
    if (id)
        for (AddressRecord& r : merge.final)
            if (entryId(r) == id) {
                same = &r;
                break;
            }
    if (same && textBytes(*same) == text) {
        ++merge.present;
        return Fate::present;
    }
    if (same) {
        // Only the text is copied, so the entry keeps its identity and its place in final.
        std::copy(e.record.text.begin(), e.record.text.end(), same->text.begin());
        merge.known.insert(text);
        ++merge.updated;
        if (!e.cutFields.empty() || !e.noForm.empty()) ++merge.cut;
        merge.dropped += e.dropped;
        return Fate::updated;
    }
    if (merge.known.count(text)) {
        ++merge.present;
        return Fate::present;
    }
    // Tested after updates and duplicates, which need no room and so still succeed in a full book.
    if (merge.final.size() >= static_cast<std::size_t>(kMaxRecords)) return Fate::full;
    merge.known.insert(text);
    merge.final.push_back(e.record);
    // Set on the stored copy, so a later card with the same UID finds this entry and updates it.
    setEntryId(merge.final.back(), id);
    ++merge.added;
    // An entry counts once in cut however many fields suffered, while dropped adds up values: two
    // cut fields and three dropped values give 1 and 3.
    if (!e.cutFields.empty() || !e.noForm.empty()) ++merge.cut;
    merge.dropped += e.dropped;
    return Fate::added;
}

std::vector<AddressRecord> mergedBook(const ImportMerge& merge) {
    // Sorting happens here; merge is only read, so its entries stay in arrival order.
    return mergeVisit(merge.disk, merge.final, merge.disk);
}

ImportPlan planImport(const std::vector<AddressRecord>& disk,
                      const std::vector<ImportedEntry>& entries) {
    ImportMerge merge;
    startImport(merge, disk);
    ImportPlan plan;
    for (const ImportedEntry& e : entries) plan.fates.push_back(mergeEntry(merge, e));
    plan.book = mergedBook(merge);
    plan.added = merge.added;
    plan.updated = merge.updated;
    plan.present = merge.present;
    plan.cut = merge.cut;
    plan.dropped = merge.dropped;
    return plan;
}
