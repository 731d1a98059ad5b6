#include "errors/disk_space.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>

#include "errors/error_state.h"
#include "platform/headless/headless.h"
#include "tests/errors/errors_fixture.h"

namespace {

struct ClusterCase {
    uint32_t clusters, sectors, bytes;
    int32_t expected;
};

TEST(FreeBytesFromClusters, DosArithmetic) {
    for (ClusterCase c : {
             ClusterCase{100, 4, 512, 204800},
             {65535, 64, 512, 2147450880},  // still fits: exact
             {65535, 65, 512, 2147483647},  // one more sector a cluster: capped
             {65535, 64, 513, 2147483647},
             {65535, 65534, 65535, 2147483647},
             {0, 64, 512, 0},
             {100, 0, 512, 0},
             {100, 4, 0, 0},                   // no bytes per sector: nothing free
             {2147483647, 1, 1, 2147483647},   // exactly the largest value
             {4194303, 1, 512, 2147483136},    // the last product under the limit
             {4194304, 1, 512, 2147483647},    // the first one over it
             {0xFFFFFFFFu, 2, 1, 2147483647},  // wider than DOS figures: no wrap
             {100, 0xFFFF, 512, -1},           // DOS's answer for an invalid drive
         }) {
        SCOPED_TRACE(testing::Message() << c.clusters << " x " << c.sectors << " x " << c.bytes);
        EXPECT_EQ(freeBytesFromClusters(c.clusters, c.sectors, c.bytes), c.expected);
    }
}

using DiskSpaceTest = ErrorsTest;

TEST_F(DiskSpaceTest, HostFigureIsCappedAt32Bits) {
    struct Case {
        int64_t host;
        int32_t expected;
    };
    for (Case c : {Case{0, 0},
                   {3999, 3999},
                   {4000, 4000},
                   {2147483647, 2147483647},
                   {2147483648LL, 2147483647},
                   {int64_t{5} << 40, 2147483647}}) {
        headless::setFreeSpace(c.host);
        EXPECT_EQ(diskFreeBytes(), c.expected) << c.host;
        EXPECT_EQ(errorState.errorNumber, 0);
    }
}

TEST_F(DiskSpaceTest, UnanswerableQueryIsAnInvalidDrive) {
    setFreeSpaceHook([]() -> int64_t { return -1; });
    EXPECT_EQ(diskFreeBytes(), -1);
    EXPECT_EQ(errorState.errorNumber, 15);
}

int64_t statFree(const char* path) {
    struct statvfs st {};
    if (statvfs(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

TEST_F(DiskSpaceTest, AsksTheSmallFileSystemThatHoldsArkiv) {
    // ARKIV as the mount point of a file system of 1 MiB, under a current directory with far
    // more room; where mounting is not allowed there is nothing to compare.
    std::filesystem::create_directory(dir / "arkiv");
    if (mount("velmora-test", (dir / "arkiv").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    headless::setFreeSpace(-1);  // the host's own figure
    int32_t asked = diskFreeBytes();
    int64_t small = statFree((dir / "arkiv").c_str());
    int64_t here = statFree(".");
    umount((dir / "arkiv").c_str());
    ASSERT_GT(here, int64_t{4} << 20) << "the current directory's file system is nearly full";
    EXPECT_EQ(asked, small);
    EXPECT_LE(asked, 1 << 20);
    EXPECT_EQ(errorState.errorNumber, 0);
}

TEST_F(DiskSpaceTest, AsksTheFileSystemThatHoldsArkiv) {
    // ARKIV (found whatever its case) on another file system than the current directory.
    const char* other = "/dev/shm";
    int64_t there = statFree(other);
    int64_t here = statFree(".");
    if (there < 0 || here < 0 || std::llabs(there - here) < (int64_t{64} << 20))
        GTEST_SKIP() << "no second file system with a clearly different free figure";
    std::filesystem::path target =
        std::filesystem::path(other) / ("velmora-arkiv-" + std::to_string(getpid()));
    std::filesystem::create_directory(target);
    std::filesystem::create_directory_symlink(target, dir / "arkiv");
    headless::setFreeSpace(-1);  // the host's own figure
    int64_t asked = diskFreeBytes();
    std::filesystem::remove(target);
    int64_t cap = 2147483647;
    int64_t wantThere = std::min(statFree(other), cap);
    int64_t wantHere = std::min(here, cap);
    if (wantThere == wantHere) GTEST_SKIP() << "both figures are over the cap";
    EXPECT_LT(std::llabs(asked - wantThere), int64_t{16} << 20);
}

TEST_F(DiskSpaceTest, WithoutArkivTheCurrentDirectoryIsAsked) {
    headless::setFreeSpace(-1);
    ASSERT_FALSE(std::filesystem::exists(dir / "ARKIV"));
    int32_t asked = diskFreeBytes();
    int64_t here = std::min<int64_t>(statFree("."), 2147483647);
    EXPECT_GE(asked, 0);
    EXPECT_LT(std::llabs(asked - here), int64_t{16} << 20);
    EXPECT_EQ(errorState.errorNumber, 0);
}

}  // namespace
