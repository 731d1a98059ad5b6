// An address-book entry as a vdir item: a vCard. A card velmora changes is written again
// from the version last read, with only the properties of the fields that changed
// replaced, so that what velmora has no field for (e-mail, notes, photos, further phones
// and addresses) and values longer than a field stay on the card as they were.
#pragma once

#include <string>
#include <string_view>

#include "store/book/address_record.h"

// The card of the only vCard in bytes: 0, or -1 when there is not exactly one.
struct CardEntry {
    AddressRecord record{};  // the fields as velmora holds them (identity not set)
    std::string uid;
    bool blank = true;
};
int readCardEntry(std::string_view bytes, CardEntry& entry);

// The card with the fields that differ between before and now laid in (the others as the
// card has them): 0, or -1 when bytes hold no single card.
int updateCard(std::string_view bytes, const AddressRecord& before, const AddressRecord& now,
               std::string& out);
