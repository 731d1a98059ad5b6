// Page records and small stores written by the search tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/diary/store_format.h"

// A fresh page record (blank cells, white on blue) with texts written into it.
struct TestPage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kPageRecordBytes);
    TestPage() { diary::blankRecord(bytes.data()); }
    // The CP437 text at row 0..19, column 0..79, in one colour; cut at the row's end.
    TestPage& put(int row, int column, std::string_view text, uint8_t attr = kBlankAttr) {
        for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < kPageColumns;
             ++i) {
            std::size_t cell = static_cast<std::size_t>(row * kPageColumns + column) + i;
            bytes[2 * cell] = static_cast<uint8_t>(text[i]);
            bytes[2 * cell + 1] = attr;
        }
        return *this;
    }
};

struct StoreLine {
    std::string line;  // the index line without its CR LF
    std::vector<uint8_t> record;
};

// dir/ARKIV/120ASD12.IND with CR LF lines and, unless withoutArchive, the archive of the
// records one after the other.
inline void writeTestStore(const std::filesystem::path& dir, const std::vector<StoreLine>& lines,
                           bool withoutArchive = false) {
    std::filesystem::create_directories(dir / "ARKIV");
    std::ofstream index(dir / "ARKIV" / "120ASD12.IND", std::ios::binary);
    for (const StoreLine& l : lines) index << l.line << "\r\n";
    if (withoutArchive) return;
    std::ofstream archive(dir / "ARKIV" / "120ASD12.DAT", std::ios::binary);
    for (const StoreLine& l : lines)
        archive.write(reinterpret_cast<const char*>(l.record.data()),
                      static_cast<std::streamsize>(l.record.size()));
}

// A directory of its own for each test, current while the test runs.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("velmora_search_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
               std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;

  private:
    std::filesystem::path previous_;
};
