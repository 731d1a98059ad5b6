// What the last sync run left in step between ARKIV and one vdir folder: for each page or
// entry, the item that carries it, the item's tag then and a digest of the page or entry
// then (for an entry, its text itself, so that a change can be sent field by field).
// One text file per folder in ARKIV, replaced whole (a new file renamed over the old once
// it is on the device), written last in a run so that it is never ahead of either side.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "store/sync/vdir.h"

struct SyncedItem {
    std::string file;     // the item's file name in the folder
    vdir::Tag tag;        // as the run left it
    uint64_t digest = 0;  // of the page record, or of the entry's text, as the run left it
    std::string text;     // an entry's 343 text bytes as the run left them (pages: empty)
    bool operator==(const SyncedItem&) const = default;
};

struct SyncState {
    std::string kind;      // "diario" or "rubrica"
    std::string folder;    // the folder's absolute path
    std::string storeTag;  // the tags of ARKIV's files the digests were taken from
    // By the page's day (AAAAMMGG) or the entry's identity (8 hex digits).
    std::map<std::string, SyncedItem> items;
    bool operator==(const SyncState&) const = default;
};

// The state file's name in the data directory for a folder (its absolute path): the
// system's own form, "ARKIV\S1234567.SIN".
std::string syncStateName(std::string_view kind, std::string_view absoluteFolder);

// 1 read, 0 there is none yet (an empty state), -1 it cannot be read or is damaged
// (lastDosError() set: a damaged state is never taken for an empty one).
int readSyncState(std::string_view name, SyncState& state);
// 0, or -1 (lastDosError() set; the old state stands). The caller holds the store's lock.
// A caller whose run changed nothing leaves the file as it is.
int writeSyncState(std::string_view name, const SyncState& state);

// 64-bit FNV-1a of bytes.
uint64_t syncDigest(std::string_view bytes);
