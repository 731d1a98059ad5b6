#include "tools/importex/import_entry.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "platform/cp437.h"
#include "store/book/book_merge.h"
#include "store/book/entry_identity.h"

namespace {

// The 343 text bytes: what makes two entries the same.
std::string textBytes(const AddressRecord& record) {
    uint8_t bytes[kRecordSize];
    encodeRecord(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), kLinkOffset);
}

}  // namespace

ImportedEntry entryOfContact(const ContactFields& contact) {
    ImportedEntry out;
    out.record = blankRecord();
    out.dropped = contact.dropped;
    out.droppedNames = contact.droppedNames;
    out.uid = contact.uid;
    for (int f = 0; f < kFieldCount; ++f) {
        cp437::NearestText text =
            cp437::fromUtf8Nearest(contact.values[static_cast<std::size_t>(f)]);
        for (char32_t u : text.missing) out.noForm.emplace_back(f, u);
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

ImportPlan planImport(const std::vector<AddressRecord>& diskAsRead,
                      const std::vector<ImportedEntry>& entries) {
    ImportPlan plan;
    std::vector<AddressRecord> disk = diskAsRead;
    giveIdentities(disk);
    std::set<std::string> known;
    for (const AddressRecord& r : disk) known.insert(textBytes(r));
    std::vector<AddressRecord> final = disk;
    auto withId = [&final](uint32_t id) -> AddressRecord* {
        for (AddressRecord& r : final)
            if (entryId(r) == id) return &r;
        return nullptr;
    };
    for (const ImportedEntry& e : entries) {
        Fate fate;
        const uint32_t id = e.uid.empty() ? 0 : idOfUid(e.uid);
        AddressRecord* same = id ? withId(id) : nullptr;
        if (e.blank) {
            fate = Fate::blank;
        } else if (same && textBytes(*same) == textBytes(e.record)) {
            fate = Fate::present;
            ++plan.present;
        } else if (same) {
            fate = Fate::updated;
            std::copy(e.record.text.begin(), e.record.text.end(), same->text.begin());
            known.insert(textBytes(e.record));
            ++plan.updated;
            if (!e.cutFields.empty() || !e.noForm.empty()) ++plan.cut;
            plan.dropped += e.dropped;
        } else if (known.count(textBytes(e.record))) {
            fate = Fate::present;
            ++plan.present;
        } else if (final.size() >= static_cast<std::size_t>(kMaxRecords)) {
            fate = Fate::full;
        } else {
            fate = Fate::added;
            known.insert(textBytes(e.record));
            final.push_back(e.record);
            setEntryId(final.back(), id);
            ++plan.added;
            if (!e.cutFields.empty() || !e.noForm.empty()) ++plan.cut;
            plan.dropped += e.dropped;
        }
        plan.fates.push_back(fate);
    }
    plan.book = mergeVisit(disk, final, disk);
    return plan;
}
