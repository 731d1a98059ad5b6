// Entries for the tests, written in UTF-8 and stored as velmora stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "store/book/address_record.h"

// The fields in order; the ones not given are blank. Link slot zeros.
inline AddressRecord recordOf(const std::vector<std::string>& utf8Fields) {
    AddressRecord r = blankRecord();
    for (std::size_t f = 0; f < utf8Fields.size(); ++f)
        setField(r, static_cast<int>(f), cp437::fromUtf8(utf8Fields[f]));
    clearLink(r);
    return r;
}

inline std::string bytesOf(const AddressRecord& r) {
    uint8_t bytes[kRecordSize];
    encodeRecord(r, bytes);
    return std::string(reinterpret_cast<char*>(bytes), kRecordSize);
}

inline std::string bookBytes(const std::vector<AddressRecord>& records) {
    std::string out;
    for (const AddressRecord& r : records) out += bytesOf(r);
    return out;
}

// Each record of a book file as its thirteen fields in UTF-8, trailing blanks cut.
inline std::vector<std::vector<std::string>> fieldsOfBook(const std::string& bytes) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
        AddressRecord r;
        decodeRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), r);
        std::vector<std::string> fields;
        for (int f = 0; f < kFieldCount; ++f) {
            std::string text(fieldText(r, f));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            fields.push_back(cp437::toUtf8(text));
        }
        out.push_back(fields);
    }
    return out;
}
