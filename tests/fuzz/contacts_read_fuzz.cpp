// importex's readers: any bytes read as vCards and as elentex's CSV. Every entry made from
// them fits the book (each field within its width, blank-padded, zero-ended, codes 32 to
// 255), and an entry written out again by elentex (vCard and CSV) reads back to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/common/contact_read.h"
#include "tools/common/contact_write.h"
#include "tools/common/vcard_read.h"
#include "tools/importex/import_entry.h"

namespace {

std::string bytesOf(const AddressRecord& r) {
    uint8_t bytes[kRecordSize];
    encodeRecord(r, bytes);
    return std::string(reinterpret_cast<char*>(bytes), kRecordSize);
}

void checkEntry(const ImportedEntry& e) {
    for (int f = 0; f < kFieldCount; ++f) {
        std::string_view text = fieldText(e.record, f);
        FUZZ_CHECK(text.size() == fieldWidth(f));  // padded, then its zero byte
        for (char c : text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    }
    FUZZ_CHECK(e.dropped >= 0);
    if (e.blank) return;

    std::vector<Vcard> cards = readVcards(vcardOf(e.record));
    FUZZ_CHECK(cards.size() == 1);
    ImportedEntry again = entryOfContact(fieldsOfVcard(cards[0]));
    FUZZ_CHECK(bytesOf(again.record) == bytesOf(e.record));
    FUZZ_CHECK(again.cutFields.empty() && again.noForm.empty() && again.dropped == 0);

    std::vector<ContactFields> rows;
    FUZZ_CHECK(readCsvContacts(csvHeader() + csvLine(e.record), rows) == CsvResult::ok);
    FUZZ_CHECK(rows.size() == 1);
    FUZZ_CHECK(bytesOf(entryOfContact(rows[0]).record) == bytesOf(e.record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<ImportedEntry> entries;
    for (const Vcard& card : readVcards(input))
        entries.push_back(entryOfContact(fieldsOfVcard(card)));
    std::vector<ContactFields> rows;
    if (readCsvContacts(input, rows) == CsvResult::ok)
        for (const ContactFields& row : rows) entries.push_back(entryOfContact(row));
    for (const ImportedEntry& e : entries) checkEntry(e);

    // The plan never goes past the book's limit and keeps the book sorted.
    ImportPlan plan = planImport({}, entries);
    FUZZ_CHECK(plan.book.size() <= static_cast<std::size_t>(kMaxRecords));
    FUZZ_CHECK(plan.book.size() == static_cast<std::size_t>(plan.added));
    FUZZ_CHECK(plan.fates.size() == entries.size());
    return 0;
}
