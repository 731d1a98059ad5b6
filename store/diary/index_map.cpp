#include "store/diary/index_map.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// File times advance in ticks of the kernel's coarse clock (a few ms); a file modified
// less than this before it was read may change again without its times changing.
constexpr int64_t kClockGrainNs = 100'000'000;
constexpr std::size_t kTailBytes = 64;

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Takes the lines of bytes appended after what the map holds: each 12-character line keyed
// to its number, the first one of a key kept.
void takeLines(IndexMap& map, const char* bytes, std::size_t count) {
    map.split.feed(bytes, count, [&map](std::string_view line, int64_t number) {
        if (line.size() == kPageKeyLength) {
            IndexKey key;
            std::memcpy(key.text.data(), line.data(), kPageKeyLength);
            map.lines.try_emplace(key, number);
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
    if (!map.valid || !now.sameFile(map.read) || now.size <= map.read.size) return false;
    if (map.tail.empty()) return true;
    std::string there(map.tail.size(), '\0');
    int64_t at = map.read.size - static_cast<int64_t>(map.tail.size());
    return index.seek(at) == 0 &&
           index.read(there.data(), there.size()) == static_cast<long>(there.size()) &&
           there == map.tail;
}

}  // namespace

int refreshIndexMap(DosFile& index, IndexMap& map) {
    FileIdentity now;
    if (index.identify(now) != 0) {
        map = IndexMap{};
        return -1;
    }
    if (map.valid && now == map.read && !map.mayChangeUnseen) return 0;
    int64_t from = 0;
    if (isAppend(index, map, now)) {
        from = map.read.size;
    } else {
        map = IndexMap{};
    }
    // One read of everything not yet in the map.
    std::vector<char> bytes(static_cast<size_t>(now.size - from));
    long got = 0;
    if (!bytes.empty()) {
        if (index.seek(from) != 0) {
            map = IndexMap{};
            return -1;
        }
        got = index.read(bytes.data(), bytes.size());
        if (got < 0) {
            map = IndexMap{};
            return -1;
        }
    }
    takeLines(map, bytes.data(), static_cast<size_t>(got));
    keepTail(map, bytes.data(), static_cast<size_t>(got));
    map.read = now;
    map.read.size = from + got;  // less when the file shrank meanwhile
    map.mayChangeUnseen =
        now.modifiedNs + kClockGrainNs >= nowNs() || got != static_cast<long>(bytes.size());
    map.valid = true;
    return 0;
}

IndexLookup lookupKey(const IndexMap& map, std::string_view key) {
    IndexLookup result;
    const bool open = map.split.hasOpen;
    result.lines = map.split.next + (open ? 1 : 0);
    if (key.size() != kPageKeyLength) {
        result.endsOpen = open;
        return result;
    }
    IndexKey k;
    std::memcpy(k.text.data(), key.data(), kPageKeyLength);
    if (auto it = map.lines.find(k); it != map.lines.end()) {
        result.found = true;
        result.line = it->second;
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

void forEachMappedKey(const IndexMap& map,
                      const std::function<void(std::string_view, int64_t)>& visit) {
    for (const auto& [key, line] : map.lines)
        visit(std::string_view(key.text.data(), key.text.size()), line);
    std::string_view last = map.split.hasOpen ? map.split.openLine() : std::string_view();
    if (last.size() == kPageKeyLength && lookupKey(map, last).line == map.split.next)
        visit(last, map.split.next);
}

IndexMap& keptIndex() {
    static IndexMap map;
    return map;
}
