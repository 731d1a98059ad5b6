// The data sets the benchmarks run on, written byte for byte in the system's file formats,
// and the scratch directory that holds them.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// A page a day for a century.
inline constexpr int kCenturyPages = 36500;
inline constexpr int kBookEntries = 255;

// dir/ARKIV/120ASD12.IND and .DAT: kCenturyPages pages, one a day in date order, the last
// on 31 December 2026, each with a few lines of text. 0, or -1 when a file failed.
int writeCenturyStore(const std::filesystem::path& dir);
// The same for the last `pages` days up to 31 December 2026.
int writeDiaryStore(const std::filesystem::path& dir, int pages);
// The key of the n-th day after 31 December 2026 (n >= 1): a day no store holds.
std::string keyAfterStore(int n);
// The key of the store's first and last pages, and of a day the store does not hold.
std::string firstPageKey();
std::string lastPageKey();
inline constexpr const char* kNewPageKey = "01012027.dat";

enum class BookOrder { reverse, sorted };
// An address book of `entries` filled-in entries, stored from the last in sort order to
// the first (reverse) or from the first to the last. 0, or -1 when the file failed.
int writeBook(const std::filesystem::path& file, int entries, BookOrder order);

// A fresh directory under the system's temporary one, current while the object lives,
// removed with everything in it afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace bench
