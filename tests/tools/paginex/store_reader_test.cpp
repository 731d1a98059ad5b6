/*
 * Checks that SourceFile::open and isRegularFile accept a regular file and refuse a fifo, a
 * directory, a symlink loop and a missing name, with /dev/zero tried on open alone, inside a
 * temporary directory made anew for each test.
 */
#include "tools/paginex/store_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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

    fs::path dir;
};

TEST_F(StoreReader, OnlyRegularFilesOpen) {
    // No writer opens the fifo, so a plain blocking open for reading would hang the test here.
    mkfifo((dir / "fifo").c_str(), 0644);
    fs::create_directory(dir / "sub");
    // The link names itself, so resolving it fails instead of reaching a file.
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

}  // namespace
