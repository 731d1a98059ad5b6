// The diary index held in memory: the line of every page key, read in one piece and kept
// across operations while the file stays as it was read, so that a lookup costs the same
// in a store of a thousand pages as in one of a hundred thousand. Other programs may write
// the index at any time: each refresh (made under the store's lock) compares the file with
// what was read, reads only what was appended to it, and reads it all again when it was
// changed in any other way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dosfs.h"
#include "store/diary/store_format.h"

struct IndexKey {
    std::array<char, kPageKeyLength> text;
    bool operator==(const IndexKey&) const = default;
};
struct IndexKeyHash {
    std::size_t operator()(const IndexKey& k) const {
        return std::hash<std::string_view>{}(std::string_view(k.text.data(), k.text.size()));
    }
};

struct IndexMap {
    bool valid = false;
    FileIdentity read{};  // the file as it was read; read.size bytes are in the map
    // The file had been written so shortly before it was read that a rewrite of the same
    // size within the clock's grain would leave the same times: read it again next time.
    bool mayChangeUnseen = false;
    std::unordered_map<IndexKey, int64_t, IndexKeyHash> lines;  // first line of each key
    IndexLineSplitter split;  // lines ended so far, and the bytes after the last line feed
    std::string tail;         // the last bytes read, to recognise an append
};

// The one map of the index this process keeps, shared by the editor, the month view, the
// search and the saves; refreshed from the file under the store's lock before each use.
IndexMap& keptIndex();

// Brings map up to date with the open index. 0, or -1 on a read error (lastDosError()
// set; the map is then emptied).
int refreshIndexMap(DosFile& index, IndexMap& map);
// What findKey would find in the index the map was read from.
IndexLookup lookupKey(const IndexMap& map, std::string_view key);
// Calls visit(key, line) for every page key of the map, with the first line it stands on
// (a last line without its end included), in no particular order.
void forEachMappedKey(const IndexMap& map,
                      const std::function<void(std::string_view key, int64_t line)>& visit);
