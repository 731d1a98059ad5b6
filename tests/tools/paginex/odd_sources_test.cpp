// paginex on sources that are not what they should be: something other than a regular file
// in a store file's place, an endless or failing standard input, a store so large that its
// record offsets pass 2^31 and 2^32, an index whose list of pages cannot fit in memory.
// None of them may hang it or be taken for pages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/tools/paginex/paginex_fixture.h"

namespace {

using namespace paginex_test;
using namespace std::chrono_literals;

// A hang never ends; a run that ends does so in milliseconds. The deadline leaves room for
// a loaded machine without letting a hang pass.
constexpr auto kDeadline = 5s;

const std::string kIndexMissing = "Indice ARKIV\\120ASD12.IND: indice non accessibile...\n";
const std::string kArchiveMissing =
    "Indice ARKIV\\120ASD12.IND: trovato.\nArchivio ARKIV\\120ASD12.DAT: archivio non "
    "accessibile...\n";

enum class Odd { fifo, directory, symlinkLoop, endlessDevice };

void putInPlace(const fs::path& file, Odd odd) {
    fs::remove(file);
    switch (odd) {
        case Odd::fifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
            break;
        case Odd::directory:
            fs::create_directory(file);
            break;
        case Odd::symlinkLoop:
            fs::create_symlink(file.filename(), file);
            break;
        case Odd::endlessDevice:
            fs::create_symlink("/dev/zero", file);
            break;
    }
}

TEST_F(Paginex, NothingButARegularFileIsTakenForAStoreFile) {
    for (const char* file : {"120ASD12.IND", "120ASD12.DAT"})
        for (Odd odd : {Odd::fifo, Odd::directory, Odd::symlinkLoop, Odd::endlessDevice}) {
            threePages();
            putInPlace(work / "ARKIV" / file, odd);
            fs::remove(work / "out.txt");
            Result r = finishWithin(start({"ARKIV", "out.txt"}, "", "C.UTF-8"), kDeadline);
            const std::string what = std::string(file) + " " + std::to_string(int(odd));
            EXPECT_FALSE(r.timedOut) << what;
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(r.out, kSep + (file[9] == 'I' ? kIndexMissing : kArchiveMissing)) << what;
            EXPECT_FALSE(outExists()) << what;
            fs::remove_all(work / "ARKIV" / file);
        }
}

TEST_F(Paginex, AnswersAreBoundedLinesAndAFailedReadIsNoAnswer) {
    threePages();
    const std::string askPath = "Immetti il pathname della directory ARKIV - ";
    const std::string askDest = "file destinazione ? ";
    const std::string cancelled = "operazione annullata.\n";
    const std::string keptName(4096, 'n');
    struct {
        std::vector<std::string> args;
        std::string input;  // the text, or a file or device given as the standard input
        bool fromFile;
        std::string output;
    } const cases[] = {
        // A line that never ends is the end of the input, at the first prompt or the second.
        {{}, "/dev/zero", true, askPath + cancelled},
        {{"ARKIV"}, "/dev/zero", true, askDest + cancelled},
        // Reading a directory fails: nothing read before the failure is an answer.
        {{}, "/", true, askPath + cancelled},
        // The rest of a long line is dropped, never taken as the next answer.
        {{},
         std::string(5000, 'a') + "\nout.txt\n",
         false,
         askPath + askDest + kSep + "abort: pathname non accessibile...\n"},
        // A name is kept up to 4096 bytes: still too long to open, so no other file is made.
        {{"ARKIV"},
         std::string(5000, 'n') + "\n",
         false,
         askDest + kSep + checks(keptName) + keptName + ": creazione fallita!\n"},
        // A NUL ends the text of an answer, as it ended a C string.
        {{},
         std::string("ARKIV\0xyz\nout.txt\n", 18),
         false,
         askPath + askDest + kSep + checks() + "O.K.\n"},
    };
    for (const auto& c : cases) {
        fs::remove(work / "out.txt");
        stdinFrom = c.fromFile ? c.input : "";
        Result r = finishWithin(start(c.args, c.fromFile ? "" : c.input, "C.UTF-8"), kDeadline);
        EXPECT_FALSE(r.timedOut) << c.input.substr(0, 20);
        EXPECT_EQ(r.status, c.output.ends_with("O.K.\n") ? 0 : 1);
        // Compared whole, shown cut: some of these texts are thousands of bytes long.
        EXPECT_TRUE(r.out == c.output)
            << c.input.substr(0, 20) << " gave: " << r.out.substr(0, 300);
    }
}

TEST_F(Paginex, AnEndlessAnswerToTheOverwriteQuestionIsNo) {
    threePages();
    writeFile(work / "out.txt", "old");
    stdinFrom = "/dev/zero";
    Result r = finishWithin(start({"ARKIV", "out.txt"}, "", "C.UTF-8"), kDeadline);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, kSep +
                         "out.txt: file gi\xc3\xa0 esistente.\nVuoi sovrascriverlo? "
                         "(Si/No/Tutti/tErmina)? \noperazione annullata.\n");
    EXPECT_EQ(out(), "old");
}

// Records past 2^31 bytes (line 671,089 on) and past 2^32 (line 1,342,178 on) in a sparse
// archive: in 32 bits the first fails to read and the second reads the first record again.
TEST_F(Paginex, RecordOffsetsPastFourGigabytesDoNotWrap) {
    constexpr int64_t kPast31 = 671089, kPast32 = 1342178;
    std::string index = "01011997.dat\r\n";
    for (int64_t line = 1; line < kPast32 + 1; ++line)
        index += line == kPast31   ? "02011997.dat\r\n"
                 : line == kPast32 ? "03011997.dat\r\n"
                                   : "-\n";
    writeFile(work / "ARKIV" / "120ASD12.IND", index);
    int fd = open((work / "ARKIV" / "120ASD12.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::pair<int64_t, Bytes> records[] = {
        {0, record({"primo"})}, {kPast31, record({"secondo"})}, {kPast32, record({"terzo"})}};
    for (const auto& [line, bytes] : records)
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), line * 3200),
                  static_cast<ssize_t>(bytes.size()));
    close(fd);
    Result r = run({"ARKIV", "out.txt"});
    EXPECT_EQ(r.out, kSep + checks() + "O.K.\n");
    EXPECT_EQ(out(), pageOut("01 Gennaio 1997", {"primo"}) +
                         pageOut("02 Gennaio 1997", {"secondo"}) +
                         pageOut("03 Gennaio 1997", {"terzo"}));
}

// An index of 16 GB (sparse) with memory for 1 GB: the list it would need is refused before
// anything is read or written, the destination kept as it was. (The sanitizers' own
// reservations do not fit in such a limit.)
TEST_F(Paginex, AnIndexTooLargeForMemoryIsRefusedAndNothingWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not apply under the sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "address space limits do not apply under the sanitizer";
#endif
#endif
    const fs::path index = work / "ARKIV" / "120ASD12.IND";
    writeFile(index, "");
    fs::resize_file(index, 16ull << 30);
    writeFile(work / "ARKIV" / "120ASD12.DAT", record({"uno"}));
    writeFile(work / "out.txt", "kept");
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    struct rlimit small = limit;
    small.rlim_cur = 1ull << 30;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    pid_t pid = start({"ARKIV", "out.txt"}, "s\n", "C.UTF-8");
    setrlimit(RLIMIT_AS, &limit);
    Result r = finishWithin(pid, kDeadline);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    const std::string tail = checks() + "abort: memoria insufficiente...\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(out(), "kept");
}

}  // namespace
