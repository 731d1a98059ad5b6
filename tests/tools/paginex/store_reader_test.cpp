#include "tools/paginex/store_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StoreReader : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "store-reader-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The keys readIndexKeys hands over for an index of these bytes, with their lines.
    std::vector<std::pair<std::string, int64_t>> keysOf(const std::string& bytes) {
        std::ofstream(dir / "index", std::ios::binary) << bytes;
        SourceFile index;
        EXPECT_EQ(index.open((dir / "index").string()), 0);
        std::vector<std::pair<std::string, int64_t>> keys;
        EXPECT_EQ(readIndexKeys(index.fd(),
                                [&](std::string_view key, int64_t number) {
                                    keys.emplace_back(std::string(key), number);
                                }),
                  0);
        return keys;
    }
    fs::path dir;
};

using Keys = std::vector<std::pair<std::string, int64_t>>;

TEST_F(StoreReader, EveryLineCountsOnlyKeysAreHandedOver) {
    const std::string chunkFill(1 << 20, '-');  // a line that fills the first chunk
    struct {
        std::string index;
        Keys keys;
    } const cases[] = {
        {"", {}},
        {"01011997.dat\r\n02011997.dat\n", {{"01011997.dat", 0}, {"02011997.dat", 1}}},
        {"01011997.dat", {{"01011997.dat", 0}}},  // a last line without its end
        {"\n\r\n01011997.dat\r\n", {{"01011997.dat", 2}}},
        // Longer or shorter than a key, or with a second CR: no key, but still a line.
        {"01011997.dat.old\n1011997.dat\n01011997.dat\r\r\n02011997.dat\n", {{"02011997.dat", 3}}},
        {"01011997.datX\r\n01011997.dat\r", {{"01011997.dat", 1}}},
        // A key split across two reads, and one that begins a read.
        {chunkFill.substr(0, (1 << 20) - 7) + "\n01011997.dat\n", {{"01011997.dat", 1}}},
        {chunkFill.substr(0, (1 << 20) - 1) + "\n02011997.dat\n", {{"02011997.dat", 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.index), c.keys) << c.index.substr(0, 40);
}

TEST_F(StoreReader, OnlyRegularFilesOpen) {
    mkfifo((dir / "fifo").c_str(), 0644);
    fs::create_directory(dir / "sub");
    fs::create_symlink("loop", dir / "loop");
    std::ofstream(dir / "file") << "x";
    for (const char* name : {"fifo", "sub", "loop", "missing"}) {
        SourceFile file;
        EXPECT_EQ(file.open((dir / name).string()), -1) << name;
        EXPECT_EQ(file.fd(), -1) << name;
        EXPECT_FALSE(isRegularFile((dir / name).string())) << name;
    }
    SourceFile device;
    EXPECT_EQ(device.open("/dev/zero"), -1);
    SourceFile file;
    EXPECT_EQ(file.open((dir / "file").string()), 0);
    EXPECT_TRUE(isRegularFile((dir / "file").string()));
}

// A read that fails is an error, never data: not the keys read before it, nor a short count.
TEST_F(StoreReader, AFailedReadIsAnError) {
    int failing = open(dir.c_str(), O_RDONLY | O_DIRECTORY);  // reads fail with EISDIR
    ASSERT_GE(failing, 0);
    int taken = 0;
    EXPECT_EQ(readIndexKeys(failing, [&](std::string_view, int64_t) { ++taken; }), -1);
    EXPECT_EQ(taken, 0);
    uint8_t data[16];
    EXPECT_EQ(readAt(failing, 0, data, sizeof data), -1);
    close(failing);
}

TEST_F(StoreReader, ReadsAtSixtyFourBitOffsets) {
    int fd = open((dir / "sparse").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const int64_t far = (int64_t{1} << 32) + 3200;
    ASSERT_EQ(pwrite(fd, "abcd", 4, far), 4);
    close(fd);
    SourceFile file;
    ASSERT_EQ(file.open((dir / "sparse").string()), 0);
    uint8_t data[8] = {};
    EXPECT_EQ(readAt(file.fd(), far, data, sizeof data), 4);  // short only at the end
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "abcd");
    EXPECT_EQ(readAt(file.fd(), far + 4, data, sizeof data), 0);
}

}  // namespace
