#include "tools/importex/import_entry.h"

#include <cstring>
#include <set>
#include <string>

#include "platform/cp437.h"
#include "store/book/book_merge.h"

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

ImportPlan planImport(const std::vector<AddressRecord>& disk,
                      const std::vector<ImportedEntry>& entries) {
    ImportPlan plan;
    std::set<std::string> known;
    for (const AddressRecord& r : disk) known.insert(textBytes(r));
    std::vector<AddressRecord> final = disk;
    for (const ImportedEntry& e : entries) {
        Fate fate;
        if (e.blank) {
            fate = Fate::blank;
        } else if (known.count(textBytes(e.record))) {
            fate = Fate::present;
            ++plan.present;
        } else if (final.size() >= static_cast<std::size_t>(kMaxRecords)) {
            fate = Fate::full;
        } else {
            fate = Fate::added;
            known.insert(textBytes(e.record));
            final.push_back(e.record);
            ++plan.added;
            if (!e.cutFields.empty() || !e.noForm.empty()) ++plan.cut;
            plan.dropped += e.dropped;
        }
        plan.fates.push_back(fate);
    }
    plan.book = mergeVisit(disk, final, disk);
    return plan;
}
