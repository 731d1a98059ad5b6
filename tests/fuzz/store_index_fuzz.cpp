// The diary index readers: the kept key map, read whole or grown by an append at any
// point, answers as the line-by-line reader does, and that one counts every line once.
// Input: a split byte, then the index's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/diary/index_map.h"
#include "store/diary/store_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The scratch directory goes when the run ends.
struct ScratchRemoval {
    std::string dir;
    ~ScratchRemoval() { std::filesystem::remove_all(dir); }
};

const std::string& indexPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/velmora-fuzz-index-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        static const ScratchRemoval removal{tmpl};
        return std::string(tmpl) + "/index";
    }();
    return path;
}

void writeIndex(std::string_view bytes, bool append) {
    std::ofstream out(indexPath(), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void refresh(IndexMap& map) {
    DosFile f;
    FUZZ_CHECK(f.open(indexPath(), FileMode::readBinary) == 0);
    FUZZ_CHECK(refreshIndexMap(f, map) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = data[0] * text.size() / 255;

    IndexMap map;
    writeIndex(text.substr(0, split), false);
    refresh(map);
    writeIndex(text.substr(split), true);
    refresh(map);

    // Every 12-character line of the input, and keys no line holds.
    std::vector<std::string> keys = {"05091997.dat", "0509199.dat", ""};
    int64_t lineEnds = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') continue;
        std::string line(text.substr(start, i - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() == kPageKeyLength) keys.push_back(line);
        if (i < text.size()) ++lineEnds;
        start = i + 1;
    }
    const int64_t lines = lineEnds + (text.empty() || text.back() == '\n' ? 0 : 1);

    // The checked lookups answer as the scan does. After a rewrite of the same size that
    // the file's times would not show (the input's lines in reverse order), one read can
    // only confirm that the line the map names, in an index of 14-byte lines, holds the key
    // where a line ends before it: lines of other lengths before it may have moved which
    // line that is. Such an answer is checked against the file's bytes; every other answer
    // must be the scan's. Every other key goes through lines read back together, as the
    // month view reads them.
    IndexLines near;
    bool together = false;
    bool rewritten = false;
    std::string file(text);
    auto checked = [&](const std::string& key) {
        DosFile f;
        FUZZ_CHECK(f.open(indexPath(), FileMode::readBinary) == 0);
        IndexLookup scanned, kept;
        FUZZ_CHECK(findKey(f, key, scanned) == 0);
        together = !together;
        FUZZ_CHECK(lookUpChecked(f, map, key, kept, together ? &near : nullptr) == 0);
        if (!kept.found) FUZZ_CHECK(confirmAbsent(f, map, key, kept) == 0);
        if (rewritten && kept.found && map.split.regular &&
            (!scanned.found || kept.line != scanned.line)) {
            const size_t at = static_cast<size_t>(kept.line) * (kPageKeyLength + 2);
            FUZZ_CHECK(at < file.size());
            std::string_view line = std::string_view(file).substr(at, kPageKeyLength + 2);
            line = line.substr(0, line.find('\n'));
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            FUZZ_CHECK(line == key);
            FUZZ_CHECK(at == 0 || file[at - 1] == '\n');
            return;
        }
        FUZZ_CHECK(kept.found == scanned.found);
        if (kept.found) FUZZ_CHECK(kept.line == scanned.line);
        if (!kept.found) FUZZ_CHECK(kept.lines == scanned.lines);
    };

    for (const std::string& key : keys) {
        DosFile f;
        FUZZ_CHECK(f.open(indexPath(), FileMode::readBinary) == 0);
        IndexLookup scanned;
        FUZZ_CHECK(findKey(f, key, scanned) == 0);
        const IndexLookup kept = lookupKey(map, key);
        FUZZ_CHECK(kept.found == scanned.found);
        if (kept.found) {
            FUZZ_CHECK(kept.line == scanned.line);
            FUZZ_CHECK(kept.line < lines);
        } else {
            FUZZ_CHECK(kept.lines == scanned.lines);
            FUZZ_CHECK(kept.lines == lines);
            FUZZ_CHECK(kept.endsOpen == scanned.endsOpen);
        }
        checked(key);
    }

    // Each line with its own end, the last one first: the same bytes, the same size.
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start < text.size();) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    std::string reversed;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) reversed += *it;
    writeIndex(reversed, false);
    file = reversed;
    rewritten = true;
    {
        DosFile f;
        FUZZ_CHECK(f.open(indexPath(), FileMode::readBinary) == 0);
        FUZZ_CHECK(f.identify(map.read) == 0);  // as if the times had not moved
    }
    near = IndexLines{};  // lines read back belong to one operation, never the next
    for (const std::string& key : keys) checked(key);
    return 0;
}
