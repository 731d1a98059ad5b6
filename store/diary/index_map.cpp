#include "store/diary/index_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kTailBytes = 64;
constexpr std::size_t kReadChunk = 32 << 10;
// Keys appended since the last sort that a lookup walks before they are sorted in.
constexpr std::size_t kUnsortedKeys = 1024;
constexpr int64_t kMaxLines = std::numeric_limits<uint32_t>::max();

// yyyymmdd of a line "ddmmyyyy.dat" of eight digits, or -1. A million of them are taken
// when the map is built: the eight digits are tested and turned into their four pairs at
// once, in one word.
int64_t dateOfKey(std::string_view line) {
    if (line.size() != kPageKeyLength) return -1;
    uint32_t ext;
    std::memcpy(&ext, line.data() + 8, 4);
    uint32_t dat;
    std::memcpy(&dat, ".dat", 4);
    if (ext != dat) return -1;
    uint64_t v;
    std::memcpy(&v, line.data(), 8);
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kZeros = 0x3030303030303030u;
    const uint64_t d = v - kZeros;  // each byte 0..15 once the high halves are 3
    if ((v & kHigh) != kZeros || ((d + 0x0606060606060606u) & kHigh) != 0) return -1;
    if constexpr (std::endian::native != std::endian::little) {
        auto digit = [&line](int i) { return static_cast<int64_t>(line[i] - '0'); };
        return (((digit(4) * 10 + digit(5)) * 10 + digit(6)) * 10 + digit(7)) * 10000 +
               (digit(2) * 10 + digit(3)) * 100 + digit(0) * 10 + digit(1);
    }
    // In memory order the bytes are d d m m y y y y; each pair becomes 10 a + b in the
    // low byte of its 16 bits.
    const uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
    const auto pair = [pairs](int i) { return static_cast<int64_t>(pairs >> (16 * i) & 0xFF); };
    return pair(2) * 1000000 + pair(3) * 10000 + pair(1) * 100 + pair(0);
}

void keyOfDate(int64_t date, char* out) {
    const int day = static_cast<int>(date % 100), month = static_cast<int>(date / 100 % 100);
    const int year = static_cast<int>(date / 10000);
    out[0] = static_cast<char>('0' + day / 10);
    out[1] = static_cast<char>('0' + day % 10);
    out[2] = static_cast<char>('0' + month / 10);
    out[3] = static_cast<char>('0' + month % 10);
    out[4] = static_cast<char>('0' + year / 1000);
    out[5] = static_cast<char>('0' + year / 100 % 10);
    out[6] = static_cast<char>('0' + year / 10 % 10);
    out[7] = static_cast<char>('0' + year % 10);
    std::memcpy(out + 8, ".dat", 4);
}

constexpr uint64_t packed(int64_t date, int64_t line) {
    return static_cast<uint64_t>(date) << 32 | static_cast<uint64_t>(line);
}
constexpr int64_t dateOf(uint64_t entry) {
    return static_cast<int64_t>(entry >> 32);
}
constexpr int64_t lineOf(uint64_t entry) {
    return static_cast<int64_t>(entry & 0xFFFFFFFFu);
}

void sortIn(IndexMap& map) {
    if (map.sorted == map.dated.size()) return;
    // Keys mostly arrive in date order (a page a day): often nothing is out of place.
    if (!std::is_sorted(map.dated.begin() + static_cast<std::ptrdiff_t>(map.sorted),
                        map.dated.end()) ||
        (map.sorted > 0 && map.dated[map.sorted] < map.dated[map.sorted - 1]))
        std::sort(map.dated.begin(), map.dated.end());
    map.sorted = map.dated.size();
}

// Takes the lines of bytes appended after what the map holds.
void takeLines(IndexMap& map, const char* bytes, std::size_t count) {
    map.split.feed(bytes, count, [&map](std::string_view line, int64_t number) {
        if (line.size() != kPageKeyLength) return true;
        if (int64_t date = dateOfKey(line); date >= 0) {
            map.dated.push_back(packed(date, number));
        } else {
            IndexMap::OddKey key;
            std::memcpy(key.text.data(), line.data(), kPageKeyLength);
            key.line = number;
            map.odd.push_back(key);
        }
        return true;
    });
}

void keepTail(IndexMap& map, const char* bytes, std::size_t count) {
    if (count >= kTailBytes) {
        map.tail.assign(bytes + count - kTailBytes, kTailBytes);
    } else {
        map.tail.append(bytes, count);
        if (map.tail.size() > kTailBytes) map.tail.erase(0, map.tail.size() - kTailBytes);
    }
}

// The file is the one read, grown, and its last bytes read are still there: an append.
bool isAppend(DosFile& index, const IndexMap& map, const FileIdentity& now) {
    if (!map.valid || map.readShort || !now.sameFile(map.read) || now.size <= map.read.size)
        return false;
    if (map.tail.empty()) return true;
    std::string there(map.tail.size(), '\0');
    int64_t at = map.read.size - static_cast<int64_t>(map.tail.size());
    return index.seek(at) == 0 &&
           index.read(there.data(), there.size()) == static_cast<long>(there.size()) &&
           there == map.tail;
}

int failed(IndexMap& map, int dosError = 0) {
    const uint64_t builds = map.builds;
    map = IndexMap{};
    map.builds = builds;
    if (dosError) setLastDosError(dosError);
    return -1;
}

// The first line of date among the entries: the sorted part, then the appended ones.
int64_t datedLine(const IndexMap& map, int64_t date) {
    const auto end = map.dated.begin() + static_cast<std::ptrdiff_t>(map.sorted);
    const auto at = std::lower_bound(map.dated.begin(), end, packed(date, 0));
    if (at != end && dateOf(*at) == date) return lineOf(*at);
    for (std::size_t i = map.sorted; i < map.dated.size(); ++i)
        if (dateOf(map.dated[i]) == date) return lineOf(map.dated[i]);
    return -1;
}

int64_t oddLine(const IndexMap& map, std::string_view key) {
    for (const IndexMap::OddKey& k : map.odd)
        if (std::string_view(k.text.data(), k.text.size()) == key) return k.line;
    return -1;
}

// What a read from where a line should begin gave (with the byte before it when lead):
// that line holds the key, ended or the file's last, and a line ends right before it.
bool lineHolds(std::string_view read, bool lead, std::string_view key) {
    if (lead) {
        if (read.empty() || read.front() != '\n') return false;
        read.remove_prefix(1);
    }
    std::string_view line = read.substr(0, read.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == key;
}

int takeFile(DosFile& index, IndexMap& map, const FileIdentity& now, int64_t from);

// Reads the whole index again into map: 0, or -1.
int rebuild(DosFile& index, IndexMap& map) {
    map.valid = false;
    return refreshIndexMap(index, map);
}

}  // namespace

int refreshIndexMap(DosFile& index, IndexMap& map) {
    FileIdentity now;
    if (index.identify(now) != 0) return failed(map);
    if (map.valid && !map.readShort && now == map.read) return 0;
    int64_t from = 0;
    if (isAppend(index, map, now)) {
        from = map.read.size;
    } else {
        const uint64_t builds = map.builds;
        map = IndexMap{};
        map.builds = builds + 1;
    }
    try {
        return takeFile(index, map, now, from);
    } catch (const std::bad_alloc&) {
        return failed(map, kDosNoMemory);  // more than this machine can hold
    }
}

namespace {

int takeFile(DosFile& index, IndexMap& map, const FileIdentity& now, int64_t from) {
    // Sized once: a key line takes at least 13 bytes.
    if (from == 0) map.dated.reserve(static_cast<std::size_t>(now.size / (kPageKeyLength + 1) + 1));
    // Read in small pieces into one buffer on the stack: building the map needs no second
    // copy of the file, and a first build touches no fresh memory but the map's own.
    std::array<char, kReadChunk> chunk;
    int64_t got = 0;
    while (from + got < now.size) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<int64_t>(now.size - from - got, static_cast<int64_t>(chunk.size())));
        long n = index.readAt(from + got, chunk.data(), want);
        if (n < 0) return failed(map);
        if (n == 0) break;  // the file shrank meanwhile
        takeLines(map, chunk.data(), static_cast<std::size_t>(n));
        keepTail(map, chunk.data(), static_cast<std::size_t>(n));
        got += n;
        // More lines than a map can number: more than velmora can serve.
        if (map.split.next + 1 > kMaxLines) return failed(map, kDosNoMemory);
    }
    if (map.dated.size() - map.sorted > (from == 0 ? 0 : kUnsortedKeys)) sortIn(map);
    map.read = now;
    map.read.size = from + got;
    map.readShort = from + got != now.size;
    map.valid = true;
    return 0;
}

}  // namespace

IndexLookup lookupKey(const IndexMap& map, std::string_view key) {
    IndexLookup result;
    const bool open = map.split.hasOpen;
    result.lines = map.split.next + (open ? 1 : 0);
    if (key.size() != kPageKeyLength) {
        result.endsOpen = open;
        return result;
    }
    const int64_t date = dateOfKey(key);
    const int64_t line = date >= 0 ? datedLine(map, date) : oddLine(map, key);
    if (line >= 0) {
        result.found = true;
        result.line = line;
        return result;
    }
    if (open && map.split.openLine() == key) {
        result.found = true;
        result.line = map.split.next;
        return result;
    }
    result.endsOpen = open;
    return result;
}

int lookUpChecked(DosFile& index, IndexMap& map, std::string_view key, IndexLookup& lookup,
                  IndexLines* near) {
    // Within one operation the file is compared with the map once, at its first lookup.
    if (!near || !near->refreshed) {
        if (refreshIndexMap(index, map) != 0) return -1;
        if (near) near->refreshed = true;
    }
    lookup = lookupKey(map, key);
    if (!lookup.found) return 0;
    bool holds = false;
    if (map.split.regular) {
        // Line n starts at byte 14 n: read back, it is the key, ended or the file's last,
        // and the byte before it ends a line.
        constexpr int64_t kLineBytes = kPageKeyLength + 2;
        const int64_t lead = lookup.line > 0 ? 1 : 0;
        const int64_t from = lookup.line * kLineBytes - lead;
        char there[kLineBytes + 1];
        std::string_view read;
        if (!near) {
            long n = index.readAt(from, there, static_cast<std::size_t>(kLineBytes + lead));
            if (n < 0) return -1;
            read = std::string_view(there, static_cast<std::size_t>(n));
        } else {
            if (near->first < 0 || lookup.line < near->first ||
                lookup.line >= near->first + IndexLines::kLines) {
                near->first = -1;
                near->bytes.resize(static_cast<std::size_t>(IndexLines::kLines * kLineBytes + 1));
                long n =
                    index.readAt(from, near->bytes.data(),
                                 static_cast<std::size_t>(IndexLines::kLines * kLineBytes + lead));
                if (n < 0) return -1;
                near->bytes.resize(static_cast<std::size_t>(n));
                near->first = lookup.line;
                near->start = from;
            }
            // The same bytes a read of this one line would give.
            const auto at = static_cast<std::size_t>(from - near->start);
            read = std::string_view(near->bytes)
                       .substr(std::min(at, near->bytes.size()),
                               static_cast<std::size_t>(kLineBytes + lead));
        }
        holds = lineHolds(read, lead != 0, key);
    } else {
        IndexLookup scanned;
        if (index.seek(0) != 0 || findKey(index, key, scanned) != 0) return -1;
        holds = scanned.found && scanned.line == lookup.line;
    }
    if (holds) return 0;
    if (near) near->first = -1;  // read before the file was found changed
    if (rebuild(index, map) != 0) return -1;
    lookup = lookupKey(map, key);
    return 0;
}

int confirmAbsent(DosFile& index, IndexMap& map, std::string_view key, IndexLookup& lookup) {
    IndexLookup scanned;
    if (index.seek(0) != 0 || findKey(index, key, scanned) != 0) return -1;
    if (scanned.found == lookup.found && scanned.lines == lookup.lines &&
        scanned.endsOpen == lookup.endsOpen)
        return 0;
    if (rebuild(index, map) != 0) return -1;
    lookup = scanned;
    return 0;
}

void forEachMappedKey(const IndexMap& map,
                      const std::function<void(std::string_view, int64_t)>& visit) {
    char key[kPageKeyLength];
    for (std::size_t i = 0; i < map.dated.size(); ++i) {
        const int64_t date = dateOf(map.dated[i]), line = lineOf(map.dated[i]);
        // In the sorted part the first line of a date comes first; an appended one may
        // repeat a key already there.
        if (i < map.sorted ? (i > 0 && dateOf(map.dated[i - 1]) == date)
                           : datedLine(map, date) != line)
            continue;
        keyOfDate(date, key);
        visit(std::string_view(key, kPageKeyLength), line);
    }
    for (const IndexMap::OddKey& k : map.odd) {
        const std::string_view text(k.text.data(), k.text.size());
        if (oddLine(map, text) == k.line) visit(text, k.line);
    }
    std::string_view last = map.split.hasOpen ? map.split.openLine() : std::string_view();
    if (last.size() == kPageKeyLength && lookupKey(map, last).line == map.split.next)
        visit(last, map.split.next);
}

std::size_t mapBytes(const IndexMap& map) {
    return map.dated.capacity() * sizeof(uint64_t) + map.odd.capacity() * sizeof(IndexMap::OddKey);
}

IndexMap& keptIndex() {
    static IndexMap map;
    return map;
}
