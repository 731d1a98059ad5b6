/*
 * Checks the fixed layout of an address record and its way to and from bytes. Thirteen text fields
 * lie end to end over the first 343 bytes, and the link slot follows them. The expected offsets
 * and sizes are written out as literals, so a change in the field table that would make existing
 * files unreadable fails here. The last test sends records through a real file and reads them back
 * in order.
 */
#include "store/book/address_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/cp437.h"
#include "platform/dosfs.h"

namespace {

struct FieldCase {
    int field;
    std::size_t offset;
    std::size_t size;
};

// Field number, offset and size, where the size includes the closing zero byte: field 4 starts at
// 156 with size 5, so it holds four characters and its zero lies at 160.
constexpr FieldCase kLayout[] = {
    {0, 0, 63},    {1, 63, 30},   {2, 93, 30},   {3, 123, 33}, {4, 156, 5},
    {5, 161, 13},  {6, 174, 51},  {7, 225, 5},   {8, 230, 18}, {9, 248, 18},
    {10, 266, 18}, {11, 284, 18}, {12, 302, 41},
};

TEST(AddressRecord, FieldTableCoversTheTextBytesWithoutGaps) {
    std::size_t next = 0;
    for (const auto& c : kLayout) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(kFields[c.field].offset, c.offset);
        EXPECT_EQ(kFields[c.field].size, c.size);
        EXPECT_EQ(fieldWidth(c.field), c.size - 1);
        // Each field must start where the one before it ended. The last ends at 302 + 41 = 343,
        // which must be the link offset.
        EXPECT_EQ(c.offset, next);
        next = c.offset + c.size;
    }
    EXPECT_EQ(next, kLinkOffset);
    EXPECT_STREQ(kFields[0].label, "società"_cp);
    EXPECT_STREQ(kFields[12].label, "sito internet");
}

TEST(AddressRecord, EachFieldIsWrittenAtItsOffsetBlankPaddedWithAZeroAfter) {
    for (const auto& c : kLayout) {
        SCOPED_TRACE(c.field);
        // A new record for each field keeps the text of the previous round out of the expected
        // bytes.
        AddressRecord r = blankRecord();
        setField(r, c.field, "Xy");
        uint8_t bytes[kRecordSize];
        encodeRecord(r, bytes);
        for (std::size_t i = 0; i < kLinkOffset; ++i) {
            std::size_t fieldEnd = c.offset + c.size - 1;
            uint8_t want = ' ';
            if (i == c.offset)
                want = 'X';
            else if (i == c.offset + 1)
                want = 'y';
            else if (i == fieldEnd)
                want = 0;
            else {
                // The other fields stay blank, but each still has a zero in its own last byte.
                for (const auto& o : kLayout)
                    if (i == o.offset + o.size - 1) want = 0;
            }
            ASSERT_EQ(bytes[i], want) << "byte " << i;
        }
        for (std::size_t i = kLinkOffset; i < kRecordSize; ++i) EXPECT_EQ(bytes[i], 0);
    }
}

TEST(AddressRecord, TextLongerThanTheFieldIsCutAndKeepsTheZeroByte) {
    AddressRecord r = blankRecord();
    setField(r, 4, "123456");  // streetNumber holds 4
    setField(r, 5, "ABCDEFGHIJKLMN");
    EXPECT_EQ(fieldText(r, 4), "1234");
    EXPECT_EQ(fieldText(r, 5), "ABCDEFGHIJKL");
    uint8_t bytes[kRecordSize];
    encodeRecord(r, bytes);
    // Byte 160 is the zero of field 4 and 161 the first byte of field 5, so the cut text has not
    // run over into its neighbour.
    EXPECT_EQ(bytes[160], 0);
    EXPECT_EQ(bytes[161], 'A');
}

TEST(AddressRecord, DecodeKeepsEveryByteAndEncodeGivesThemBack) {
    uint8_t in[kRecordSize];
    // As 7 is odd, any 256 bytes in a row take every value once, zeros included. A copy that
    // stopped at a zero or tidied the padding would not give the same bytes back.
    for (std::size_t i = 0; i < kRecordSize; ++i) in[i] = static_cast<uint8_t>(i * 7 + 3);
    AddressRecord r;
    decodeRecord(in, r);
    uint8_t out[kRecordSize];
    encodeRecord(r, out);
    EXPECT_EQ(std::memcmp(in, out, kRecordSize), 0);
}

TEST(AddressRecord, FieldWithoutZeroByteIsReadOnlyToItsOwnEnd) {
    uint8_t in[kRecordSize];
    std::memset(in, 'A', kRecordSize);  // no zero byte anywhere, link slot included
    AddressRecord r;
    decodeRecord(in, r);
    for (const auto& c : kLayout) {
        SCOPED_TRACE(c.field);
        // Without a zero the text is the full size, one more than the field's width, and must not
        // run on into the next field.
        EXPECT_EQ(fieldText(r, c.field), std::string(c.size, 'A'));
    }
}

TEST(AddressRecord, FieldTextStopsAtTheFirstZeroByte) {
    uint8_t in[kRecordSize] = {};
    std::memcpy(in + 63, "Rossi", 5);  // surname, followed by zeros
    AddressRecord r;
    decodeRecord(in, r);
    EXPECT_EQ(fieldText(r, 1), "Rossi");
    EXPECT_EQ(fieldText(r, 0), "");
}

TEST(AddressRecord, LinkSlotTakesNoPartInTheText) {
    AddressRecord a = blankRecord();
    setField(a, 12, std::string(40, 'w'));
    // Field 12 is full and lies directly before the link slot, so nonzero link bytes would show at
    // once if the read went past the field.
    a.next = {0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_EQ(fieldText(a, 12), std::string(40, 'w'));
    clearLink(a);
    uint8_t out[kRecordSize];
    encodeRecord(a, out);
    // The OR is zero only when all four link bytes are zero.
    EXPECT_EQ(out[343] | out[344] | out[345] | out[346], 0);
}

TEST(AddressRecord, FileNameIsTheSystemsOwn) {
    EXPECT_EQ(kAddressFileName, "arkiv\\120asd12.rub");
}

}  // namespace

namespace {

// A directory of the test's own, gone at its end: a fixed name in the shared temporary
// directory would meet another run's file (a parallel suite, or one left by another user).
struct ScratchDir {
    std::string path = testing::TempDir() + "records-XXXXXX";
    ScratchDir() {
        // mkdtemp fills in the X's in place. On failure the path becomes empty, which the test
        // asserts on and the destructor takes as nothing to remove.
        if (!mkdtemp(path.data())) path.clear();
    }
    ~ScratchDir() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

TEST(AddressRecordFile, ReadsWholeRecordsAndIgnoresAShortTrailingPiece) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::string path = dir.path + "/records.rub";
    {
        DosFile out;
        ASSERT_EQ(out.open(path, FileMode::writeBinary), 0);
        for (char c : {'a', 'b'}) {
            AddressRecord r = blankRecord();
            setField(r, 1, std::string(1, c));
            ASSERT_EQ(writeRecord(out, r), 0);
        }
        // A piece shorter than a record: it counts in the file size below but must not be
        // delivered as a third record.
        ASSERT_EQ(out.write("partial", 7), 0);
        ASSERT_EQ(out.close(), 0);
    }
    DosFile in;
    ASSERT_EQ(in.open(path, FileMode::readBinary), 0);
    EXPECT_EQ(in.size(), static_cast<long>(2 * kRecordSize + 7));
    AddressRecord r;
    ASSERT_EQ(readRecord(in, r), 1);
    // Only the first character is compared, because setField pads the rest of the field with
    // blanks.
    EXPECT_EQ(fieldText(r, 1).substr(0, 1), "a");
    ASSERT_EQ(readRecord(in, r), 1);
    EXPECT_EQ(fieldText(r, 1).substr(0, 1), "b");
    EXPECT_EQ(readRecord(in, r), 0);
    // Asking again after the end gives 0 again.
    EXPECT_EQ(readRecord(in, r), 0);
}

}  // namespace
