// The results file on Windows, on real files in a folder of its own.

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/results_file.h"

namespace debit_credit {

namespace {

namespace fs = std::filesystem;

const std::string header = "h\r\n";

struct ResultsFileWindows : testing::Test {
    fs::path dir;
    ResultsFile file;  // the program never closes it; the test does, to remove its folder

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("results-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (file.fd >= 0) _close(file.fd);
        fs::remove_all(dir);
    }

    // A path in the folder, as UTF-8 the way the command line hands it over.
    std::string at(const std::u8string& name) const
    {
        const std::u8string path = (dir / name).u8string();
        return std::string(path.begin(), path.end());
    }

    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(ResultsFileWindows, TheHeaderOnlyInANewFileThenOneLineEach)
{
    ASSERT_EQ(open_results_file(file, at(u8"результаты группы.csv")), 0);
    EXPECT_EQ(append_results(file, header, "a\r\n"), 0);
    EXPECT_EQ(append_results(file, header, "b\r\n"), 0);
    EXPECT_EQ(contents(dir / u8"результаты группы.csv"), "h\r\na\r\nb\r\n");
}

// The header goes only into an empty file: one that holds anything, however little, gets none.
TEST_F(ResultsFileWindows, AShortFileThatIsNotEmptyGetsNoHeader)
{
    std::ofstream(dir / "r.csv", std::ios::binary) << "\r\n";
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    EXPECT_EQ(append_results(file, header, "a\r\n"), 0);
    EXPECT_EQ(contents(dir / "r.csv"), "\r\na\r\n");
}

TEST_F(ResultsFileWindows, PathsThatAreRefused)
{
    fs::create_directories(dir / "folder");
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no path", "", "нет такого каталога"},
        {"a folder", at(u8"folder"), "это каталог"},
        {"a folder that does not exist", at(u8"nowhere/r.csv"), "нет такого каталога"},
        {"a device", "NUL", "это не обычный файл"},
    };
    for (const Case& c : cases) {
        ResultsFile refused;
        EXPECT_EQ(results_failure_reason(open_results_file(refused, c.path)), c.reason) << c.name;
        EXPECT_EQ(refused.fd, -1) << c.name;
    }
    ResultsFile never_opened;
    EXPECT_EQ(append_results(never_opened, header, "x\r\n"), EBADF);
}

TEST_F(ResultsFileWindows, AFileMovedAwayIsStartedAfresh)
{
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    fs::rename(dir / "r.csv", dir / "old.csv");
    ASSERT_EQ(append_results(file, header, "b\r\n"), 0);
    EXPECT_EQ(contents(dir / "old.csv"), "h\r\na\r\n");
    EXPECT_EQ(contents(dir / "r.csv"), "h\r\nb\r\n");
}

// Another handle on the file holding its lock, as another student's drill does while it appends.
HANDLE lock_from_another_handle(const fs::path& path)
{
    HANDLE other = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED start{};
    if (other != INVALID_HANDLE_VALUE && !LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start)) {
        CloseHandle(other);
        return INVALID_HANDLE_VALUE;
    }
    return other;
}

void let_go(HANDLE other)
{
    OVERLAPPED start{};
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &start);
    CloseHandle(other);
}

TEST_F(ResultsFileWindows, AnAppendGivesUpBehindALockHeldTooLong)
{
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    HANDLE other = lock_from_another_handle(dir / "r.csv");
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(append_results(file, header, "b\r\n"), ETIMEDOUT);
    EXPECT_EQ(results_failure_reason(ETIMEDOUT), "файл занят другой программой");
    let_go(other);
    EXPECT_EQ(append_results(file, header, "c\r\n"), 0);
    EXPECT_EQ(contents(dir / "r.csv"), "h\r\na\r\nc\r\n");
}

TEST_F(ResultsFileWindows, AnAppendWaitsForALockLetGoWithinTheWait)
{
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    HANDLE other = lock_from_another_handle(dir / "r.csv");
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread lets_go([other] {
        Sleep(300);
        let_go(other);
    });
    EXPECT_EQ(append_results(file, header, "b\r\n"), 0);
    lets_go.join();
    EXPECT_EQ(contents(dir / "r.csv"), "h\r\na\r\nb\r\n");
}

// While the path names the file opened at start-up, every line goes through
// that one handle: the file is not opened again for each append.
TEST_F(ResultsFileWindows, TheFileOpenedAtTheStartTakesEveryLine)
{
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    const int opened = file.fd;
    ASSERT_GE(opened, 0);
    for (const char* line : {"a\r\n", "b\r\n", "c\r\n"}) {
        ASSERT_EQ(append_results(file, header, line), 0);
        EXPECT_EQ(file.fd, opened) << line;
    }
    EXPECT_EQ(contents(dir / "r.csv"), "h\r\na\r\nb\r\nc\r\n");
}

// Opens the file as a spreadsheet keeps an open CSV: others may read it, not write it.
HANDLE hold_unshared(const fs::path& path)
{
    return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(ResultsFileWindows, AFileHeldUnsharedAtTheStartIsWaitedForAtTheEnd)
{
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    _close(file.fd);
    file = ResultsFile{};
    HANDLE other = hold_unshared(dir / "r.csv");
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_EQ(open_results_file(file, at(u8"r.csv")), 0);
    EXPECT_EQ(file.fd, -1);
    EXPECT_TRUE(file.open_at_end);
    // Still held when the line comes: the bounded wait, then the reason.
    EXPECT_EQ(append_results(file, header, "b\r\n"), ETIMEDOUT);
    // Let go during the wait: the line goes in.
    std::thread lets_go([other] {
        Sleep(300);
        CloseHandle(other);
    });
    EXPECT_EQ(append_results(file, header, "c\r\n"), 0);
    lets_go.join();
    EXPECT_EQ(contents(dir / "r.csv"), "h\r\na\r\nc\r\n");
}

TEST_F(ResultsFileWindows, AHeldFileIsStillRefusedWhenItCouldNotBeWrittenAnyway)
{
    std::ofstream(dir / "read-only.csv") << "h\r\n";
    ASSERT_TRUE(SetFileAttributesW((dir / "read-only.csv").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE other = hold_unshared(dir / "read-only.csv");
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ResultsFile refused;
    EXPECT_EQ(results_failure_reason(open_results_file(refused, at(u8"read-only.csv"))), "нет права на запись");
    EXPECT_FALSE(refused.open_at_end);
    CloseHandle(other);
    SetFileAttributesW((dir / "read-only.csv").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace

} // namespace debit_credit
