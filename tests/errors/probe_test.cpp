/*
 * Runs probeDataDir against a scratch ARKIV directory and checks both its result and what it
 * leaves in errorState. Failures come from injected file faults or a real read-only mount; they
 * pass through the critical-error hook that the fixture installs. A hardware failure gives a
 * nonzero result and stays recorded until askRetry shows and clears it, while a missing directory
 * or refused permission counts as a pass.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "errors/error_state.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "screen/ask_retry.h"
#include "screen/input.h"
#include "tests/errors/errors_fixture.h"

namespace {

using ProbeTest = ErrorsTest;

TEST_F(ProbeTest, WritableDataDirectoryPasses) {
    std::filesystem::create_directory(dir / "ARKIV");
    // A leftover number, so the zero checked below proves that the probe resets it.
    errorState.errorNumber = 24;
    EXPECT_EQ(probeDataDir(), 0);
    EXPECT_EQ(errorState.errorNumber, 0);
    EXPECT_EQ(errorState.hardError, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "ARKIV"));  // the probe file is gone
}

TEST_F(ProbeTest, OldProbeFileIsReplacedAndRemoved) {
    std::filesystem::create_directory(dir / "arkiv");
    std::ofstream(dir / "arkiv" / "120asd12.tmp") << "stale";
    EXPECT_EQ(probeDataDir(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "arkiv"));
}

TEST_F(ProbeTest, MissingDataDirectoryIsNotReported) {
    errorState.errorNumber = 2;
    EXPECT_EQ(probeDataDir(), 0);
    EXPECT_EQ(errorState.errorNumber, 0);
    EXPECT_EQ(errorState.hardError, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV"));  // the probe creates nothing
}

TEST_F(ProbeTest, ReadOnlyFileSystemIsAWriteProtectedDisk) {
    std::filesystem::create_directory(dir / "ARKIV");
    injectFileFault({FileOp::open, "120ASD12.TMP", EROFS});
    EXPECT_NE(probeDataDir(), 0);
    // Drives count from zero, so 2 is shown as C:, and code 0 selects the write-protected text.
    EXPECT_EQ(errorState.hardErrorDrive, 2);
    EXPECT_EQ(errorState.hardErrorCode, 0);
    EXPECT_EQ(errorState.errorNumber, 0);

    ShownDialog seen;
    // Queued ahead of Enter, because the box can be read only while it is still open.
    headless::action([&] { seen = readDialog(); });
    headless::key(key::enter);
    EXPECT_EQ(askRetry(), 1);
    EXPECT_TRUE(seen.question);
    EXPECT_EQ(seen.title, "Errore hardware");
    EXPECT_EQ(seen.first, "Drive C:");
    EXPECT_EQ(seen.second, "protetto da scrittura. Riprovo?");
    expectStateClear();
}

TEST_F(ProbeTest, ReallyReadOnlyDataDirectory) {
    // The host's own EROFS, where a read-only file system can be mounted as ARKIV.
    std::filesystem::create_directory(dir / "ARKIV");
    if (mount("velmora-test", (dir / "ARKIV").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    int result = probeDataDir();
    umount((dir / "ARKIV").c_str());
    EXPECT_NE(result, 0);
    EXPECT_EQ(errorState.hardErrorDrive, 2);
    EXPECT_EQ(errorState.hardErrorCode, 0);  // write-protected
    EXPECT_EQ(errorState.errorNumber, 0);
}

TEST_F(ProbeTest, FailingDeleteIsCaughtToo) {
    std::filesystem::create_directory(dir / "ARKIV");
    // Opening succeeds here and only the removal fails; ENXIO becomes code 2, device not ready.
    injectFileFault({FileOp::remove, "120asd12.tmp", ENXIO});
    EXPECT_NE(probeDataDir(), 0);
    EXPECT_EQ(errorState.hardErrorCode, 2);
}

TEST_F(ProbeTest, ProbeClearsAnEarlierHardError) {
    std::filesystem::create_directory(dir / "ARKIV");
    // A stale flag must not make a good probe return nonzero.
    errorState.hardError = 1;
    EXPECT_EQ(probeDataDir(), 0);
}

TEST_F(ProbeTest, RefusedPermissionIsNotAHardwareError) {
    std::filesystem::create_directory(dir / "ARKIV");
    // Unlike EROFS, EACCES leaves the result and the error number at zero.
    injectFileFault({FileOp::open, "120asd12.tmp", EACCES});
    EXPECT_EQ(probeDataDir(), 0);
    EXPECT_EQ(errorState.errorNumber, 0);
}

}  // namespace
