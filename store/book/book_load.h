// One attempt at reading the address book for a visit: every whole record of the file in
// file order, under the shared lock of the data directory. No screen code: the caller
// builds its book from the records and asks the user about a retry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/book/address_record.h"
#include "store/book/book_store.h"

struct BookRead {
    // 1 the file was read (whole, or up to a read that failed: readFailed), 0 there is no
    // file (an empty book, errorState clear), -1 it could not be opened (errorState says why).
    int status = -1;
    std::vector<AddressRecord> records;  // in file order, at most the maxRecords asked
    bool more = false;                   // the file holds more whole records than that
    bool readFailed = false;             // a read failed after these records
    int32_t freeBytes = 0;               // the free-space figure taken before the read
};

// Clears errorState (failedFile names the book), takes the free-space figure, and reads.
BookRead tryReadBook(std::size_t maxRecords, const BookFiles& files = {});
