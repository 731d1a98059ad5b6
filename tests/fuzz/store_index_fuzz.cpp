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
    }
    return 0;
}
