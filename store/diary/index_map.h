// The diary index held in memory: the line of every page key, built in one pass over the
// file and kept across operations while the file stays as it was read, so that a lookup
// costs the same in a store of a thousand pages as in one of a million. Compact: a key
// of eight digits and ".dat" (every key velmora writes) is its date as a number, held
// with its line in one sorted array of 8 bytes a line; other 12-character lines (a
// damaged index) are held as they are, apart.
//
// Other programs may write the index at any time: each refresh (made under the store's
// lock) compares the file with what was read (which file, its size and times, and the
// bytes at the old end), reads only what was appended, and reads it all again when it was
// changed in any other way. What the file's times cannot show (a rewrite of the same size
// within one tick of the clock) is caught where it matters: lookUpChecked reads back the
// line the map names before a page is loaded from it or written through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "store/diary/store_format.h"

struct IndexMap {
    bool valid = false;
    FileIdentity read{};     // the file as it was read; read.size bytes are in the map
    bool readShort = false;  // the file shrank while it was read: read it all next time
    // (date << 32 | line) of every key of eight digits: [0, sorted) in ascending order,
    // the rest appended since the last sort, in line order.
    std::vector<uint64_t> dated;
    std::size_t sorted = 0;
    struct OddKey {
        std::array<char, kPageKeyLength> text;
        int64_t line;
    };
    std::vector<OddKey> odd;  // other 12-character lines, in line order
    IndexLineSplitter split;  // lines ended so far, and the bytes after the last line feed
    std::string tail;         // the last bytes read, to recognise an append
    uint64_t builds = 0;      // whole readings of the file, this one included
};

// The one map of the index this process keeps, shared by the editor, the month view, the
// search and the saves; refreshed from the file under the store's lock before each use.
IndexMap& keptIndex();

// Brings map up to date with the open index. 0, or -1 on a read error (lastDosError()
// set; the map is then emptied), or when the index has more lines than a map can name
// (lastDosError() 8, no memory for it).
int refreshIndexMap(DosFile& index, IndexMap& map);
// What findKey would find in the index the map was read from.
IndexLookup lookupKey(const IndexMap& map, std::string_view key);
// lookupKey, with a found key checked against the file: its line is read back (in an
// index of 14-byte lines a single read; in a damaged one the whole index is scanned) and
// when it no longer holds the key the map is read again whole. 0, or -1 on a read error.
// Lines of the index read back once for several lookups close together (the days of a
// month): a line within them is checked without a read of its own. They serve one
// operation, made under one hold of the lock, and are never kept for the next.
struct IndexLines {
    static constexpr int64_t kLines = 32;
    bool refreshed = false;  // the map was compared with the file in this operation
    int64_t first = -1;      // the first line held, -1 none yet
    int64_t start = 0;       // the byte bytes begin at: the one before that line's
    std::string bytes;       // what a read of kLines lines from there gave (short at the end)
};
int lookUpChecked(DosFile& index, IndexMap& map, std::string_view key, IndexLookup& lookup,
                  IndexLines* near = nullptr);
// Confirms against the file that a key the map does not hold stands on no line of it (the
// map can be stale in ways its refresh cannot see): one scan of the whole index, made
// under the exclusive lock before a page is added. When the file says otherwise, the map
// is read again and lookup takes the file's answer. 0, or -1 on a read error.
int confirmAbsent(DosFile& index, IndexMap& map, std::string_view key, IndexLookup& lookup);
// Calls visit(key, line) for every page key of the map, with the first line it stands on
// (a last line without its end included), in no particular order.
void forEachMappedKey(const IndexMap& map,
                      const std::function<void(std::string_view key, int64_t line)>& visit);
// Bytes the map holds (its arrays), for the benchmarks.
std::size_t mapBytes(const IndexMap& map);
