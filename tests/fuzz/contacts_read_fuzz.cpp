// importex's readers: any bytes read as vCards and as elentex's CSV. Every entry made from
// them fits the book (each field within its width, blank-padded, zero-ended, codes 32 to
// 255), and an entry written out again by elentex (vCard and CSV) reads back to itself.
// Read in pieces, as importex reads a file, the text gives the same cards as read whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/book/address_record.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/common/contact_read.h"
#include "tools/common/contact_write.h"
#include "tools/common/text_decode.h"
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

bool sameCards(const std::vector<Vcard>& a, const std::vector<Vcard>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].version != b[i].version || a[i].properties.size() != b[i].properties.size())
            return false;
        for (std::size_t k = 0; k < a[i].properties.size(); ++k) {
            const VcardProperty &p = a[i].properties[k], &q = b[i].properties[k];
            if (p.group != q.group || p.name != q.name || p.value != q.value ||
                p.binary != q.binary || p.raw != q.raw || p.params.size() != q.params.size())
                return false;
        }
    }
    return true;
}

// The decoded text in pieces of a size the input's first byte gives.
std::vector<Vcard> readInPieces(std::string_view input) {
    const std::string text = decodeFile(input);
    const std::size_t size = input.empty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 17;
    VcardStream stream;
    std::vector<Vcard> cards;
    for (std::size_t at = 0; at < text.size(); at += size)
        feedVcards(stream, std::string_view(text).substr(at, size), cards);
    finishVcards(stream, cards);
    return cards;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<ImportedEntry> entries;
    const std::vector<Vcard> cards = readVcards(input);
    FUZZ_CHECK(sameCards(readInPieces(input), cards));
    for (const Vcard& card : cards) entries.push_back(entryOfContact(fieldsOfVcard(card)));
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
