// Shared pieces of the address-book suites: a fixture with a data directory and the
// critical-error hook, and helpers that build entries and book files byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/book.h"
#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "store/book/address_record.h"
#include "store/book/book_store.h"
#include "tests/support/screen_test.h"

// The tests name the fields bare.
using namespace field;

// Fields that are not listed stay blank, so two entries built here differ only in what their lists
// name.
inline AddressRecord entry(std::initializer_list<std::pair<int, std::string>> fields) {
    AddressRecord r = blankRecord();
    for (const auto& [f, text] : fields) setField(r, f, text);
    return r;
}

inline AddressRecord named(const std::string& surnameText) {
    return entry({{surname, surnameText}});
}

// The image includes the link slot as it stands in the record, zeros for a blank one.
inline std::string bytesOf(const AddressRecord& r) {
    std::string s(kRecordSize, '\0');
    encodeRecord(r, reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

// The 343 text bytes, without the identity in the link slot.
inline std::string textBytesOf(const AddressRecord& r) {
    return bytesOf(r).substr(0, kLinkOffset);
}

inline std::string fieldOf(const AddressRecord& r, int f) {
    std::string s(fieldText(r, f));
    // For a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A new book file left behind in the directory (they all begin with the fresh name).
inline bool freshFileLeftIn(const std::filesystem::path& directory) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(directory, ec))
        if (e.path().filename().string().rfind("120asd12.new", 0) == 0) return true;
    return false;
}

class BookTest : public ScreenTest {
  protected:
    // The base class comes first because it provides dir. The book, the error state and the hooks
    // are global, so they are reset here as well as in TearDown, and a test never starts with what
    // another left behind.
    void SetUp() override {
        ScreenTest::SetUp();
        std::filesystem::create_directory(dir / "ARKIV");
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
        setReplaceFileHook(nullptr);
        freeBook();
    }
    void TearDown() override {
        freeBook();
        setReplaceFileHook(nullptr);
        setCriticalErrorHook(nullptr);
        clearErrorState();
        // Last, since the steps above still belong to a test whose screen and directory exist.
        ScreenTest::TearDown();
    }

    std::filesystem::path bookPath() const { return dir / "ARKIV" / "120asd12.rub"; }

    // The tail goes behind the last record, for files that do not end on a record boundary.
    void writeBookFile(const std::vector<AddressRecord>& records, const std::string& tail = {}) {
        std::string bytes;
        for (const auto& r : records) bytes += bytesOf(r);
        writeRaw(bytes + tail);
    }
    void writeRaw(const std::string& bytes) {
        // Opening truncates, so a second call replaces the book; a link in its place is followed.
        std::ofstream out(bookPath(), std::ios::binary);
        out << bytes;
    }
    std::string fileBytes() const {
        // A missing file reads as an empty string, the same as an empty one.
        std::ifstream in(bookPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The surnames in book order.
    std::vector<std::string> surnames() const {
        std::vector<std::string> out;
        // Positions run from 1 to count; 0 and count + 1 are the sentinels and hold no entry.
        for (int p = 1; p <= addressBookState.book.count; ++p)
            out.push_back(fieldOf(recordAt(p), surname));
        return out;
    }
    // The surnames of the records in the book file, in file order.
    std::vector<std::string> fileSurnames() const {
        std::string bytes = fileBytes();
        std::vector<std::string> out;
        // A trailing piece shorter than a record is left out.
        for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
            AddressRecord r;
            decodeRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), r);
            out.push_back(fieldOf(r, surname));
        }
        return out;
    }
};
