// The page record readers against a plain model: a record read at any offset of an archive
// of any length gives exactly the bytes there (short at the end), a short record is
// completed with blank cells, and the blank-page and has-text tests read every cell.
// Input: two offset bytes, then the archive's bytes.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/diary/store_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The scratch directory goes when the run ends.
struct ScratchRemoval {
    std::string dir;
    ~ScratchRemoval() { std::filesystem::remove_all(dir); }
};

const std::string& archivePath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/velmora-fuzz-record-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        static const ScratchRemoval removal{tmpl};
        return std::string(tmpl) + "/archive";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 3 * kPageRecordBytes) return 0;
    const std::string archive(reinterpret_cast<const char*>(data + 2), size - 2);
    const int64_t offset = (data[0] | (data[1] << 8)) % (archive.size() + kPageRecordBytes + 1);
    std::ofstream(archivePath(), std::ios::binary | std::ios::trunc) << archive;

    DosFile f;
    FUZZ_CHECK(f.open(archivePath(), FileMode::readBinary) == 0);
    std::vector<uint8_t> record(kPageRecordBytes, 0xAB);
    const long count = diary::readRecord(f, offset, record.data());
    const int64_t there = std::max<int64_t>(0, static_cast<int64_t>(archive.size()) - offset);
    FUZZ_CHECK(count == std::min<int64_t>(kPageRecordBytes, there));
    for (long i = 0; i < count; ++i)
        FUZZ_CHECK(record[static_cast<size_t>(i)] == static_cast<uint8_t>(archive[offset + i]));

    diary::blankRecord(record.data(), static_cast<int>(count));
    bool blankPage = true, text = false;
    for (int i = 0; i < kPageRecordBytes; ++i) {
        const uint8_t b = record[static_cast<size_t>(i)];
        if (i >= count) FUZZ_CHECK(b == (i % 2 == 0 ? kBlankChar : kBlankAttr));
        if (b != (i % 2 == 0 ? kBlankChar : kBlankAttr)) blankPage = false;
        if (i % 2 == 0 && b != kBlankChar) text = true;
    }
    FUZZ_CHECK(recordIsBlankPage(record.data()) == blankPage);
    FUZZ_CHECK(recordHasText(record.data()) == text);
    return 0;
}
