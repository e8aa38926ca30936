// The results file: opening it at start-up, appending under the lock, many
// students at once, and the ways it goes wrong.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/lock_wait.h"
#include "hosts/results_file.h"
#include "tests/support/read_file.h"

namespace debit_credit {

namespace {

const std::string header = "h1,h2\r\n";

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `job` in a child process; returns its exit status, or -1 when it died.
int in_child(const std::function<int()>& job)
{
    pid_t pid = fork();
    if (pid == 0) _exit(job());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ResultsFileTest : testing::Test {
    std::string dir;

    void SetUp() override
    {
        char name[] = "/tmp/results-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string at(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(ResultsFileTest, TheHeaderOnlyInANewOrEmptyFile)
{
    const std::string path = at("results.csv");
    ResultsFile file;
    ASSERT_EQ(open_results_file(file, path), 0);
    EXPECT_EQ(read_file(path), "") << "nothing is written at start-up";
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    ResultsFile second;  // a later drill
    ASSERT_EQ(open_results_file(second, path), 0);
    ASSERT_EQ(append_results(second, header, "b\r\n"), 0);
    EXPECT_EQ(read_file(path), header + "a\r\n" + "b\r\n");

    const std::string kept = at("kept.csv");
    write_file(kept, "old,line\r\n");
    ResultsFile old;
    ASSERT_EQ(open_results_file(old, kept), 0);
    ASSERT_EQ(append_results(old, header, "c\r\n"), 0);
    EXPECT_EQ(read_file(kept), "old,line\r\nc\r\n");
}

TEST_F(ResultsFileTest, ANewFileTakesTheUmask)
{
    const std::string path = at("new.csv");
    mode_t before = umask(027);
    ResultsFile file;
    const int error = open_results_file(file, path);
    umask(before);
    ASSERT_EQ(error, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ResultsFileTest, PathsThatAreRefused)
{
    mkdir(at("a directory").c_str(), 0755);
    write_file(at("target.csv"), "x\r\n");
    ASSERT_EQ(symlink(at("target.csv").c_str(), at("link.csv").c_str()), 0);
    ASSERT_EQ(symlink(at("nowhere.csv").c_str(), at("dangling.csv").c_str()), 0);
    mkfifo(at("fifo").c_str(), 0644);
    write_file(at("plain"), "");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {at("a directory"), "это каталог"},
        {at("link.csv"), "это символическая ссылка"},
        {at("dangling.csv"), "это символическая ссылка"},
        {at("fifo"), "это не обычный файл"},  // and no hang waiting for a reader
        {"/dev/null", "это не обычный файл"},
        {at("missing/results.csv"), "нет такого каталога"},
        {at("plain/results.csv"), "часть пути не каталог"},
        {"", "нет такого каталога"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ResultsFile file;
        EXPECT_EQ(results_failure_reason(open_results_file(file, c.path)), c.reason);
        EXPECT_EQ(file.fd, -1);
    }
    EXPECT_EQ(read_file(at("target.csv")), "x\r\n") << "a link's target is left alone";
    EXPECT_FALSE(std::filesystem::exists(at("nowhere.csv")));
}

TEST_F(ResultsFileTest, APathTheUserMayNotWrite)
{
    // Root may write anywhere: the check runs as an ordinary user.
    const std::string locked = at("locked");
    mkdir(locked.c_str(), 0755);
    write_file(at("locked/read-only.csv"), "");
    chmod(at("locked/read-only.csv").c_str(), 0444);
    chmod(dir.c_str(), 0755);
    for (const std::string& path : {at("locked/new.csv"), at("locked/read-only.csv")}) {
        SCOPED_TRACE(path);
        int status = in_child([&] {
            if (geteuid() == 0 && setuid(65534) != 0) return 10;
            ResultsFile file;
            return results_failure_reason(open_results_file(file, path)) == "нет права на запись" ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(at("locked/new.csv")));
}

TEST_F(ResultsFileTest, NamesWithBlanksQuotesAndCommas)
{
    const std::string path = at("итоги \"группа 3\", 'A' .csv");
    ResultsFile file;
    ASSERT_EQ(open_results_file(file, path), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    EXPECT_EQ(read_file(path), header + "a\r\n");
}

TEST_F(ResultsFileTest, AFileThatReachesTheSizeLimitKeepsWholeLines)
{
    const std::string path = at("results.csv");
    const std::string before = header + "first\r\n";
    write_file(path, before);
    const std::string line = std::string(200, 'x') + "\r\n";
    const struct {
        const char* name;
        rlim_t room;  // bytes the limit leaves after the file's end
    } cases[] = {{"no room at all", 0}, {"room for part of the line", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = in_child([&] {
            ResultsFile file;
            if (open_results_file(file, path) != 0) return 100;
            rlimit limit{before.size() + c.room, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            return append_results(file, header, line);  // SIGXFSZ would end the child: status -1
        });
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(read_file(path), before) << "the part that went in is taken out";
    }
    EXPECT_EQ(results_failure_reason(EFBIG), "файл слишком велик");
}

TEST_F(ResultsFileTest, AFullFileSystem)
{
    // A 16 KiB file system of its own, in a mount namespace that ends with the child.
    const std::string mount_point = at("small");
    mkdir(mount_point.c_str(), 0755);
    int status = in_child([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16k") != 0)
            return 200;
        // The results file fills its page exactly, the rest is taken by another file.
        const std::string path = mount_point + "/results.csv";
        const std::string before = header + std::string(4096 - header.size() - 2, 'y') + "\r\n";
        write_file(path, before);
        int filler = open((mount_point + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'z');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        ResultsFile file;
        if (open_results_file(file, path) != 0) return 201;
        int error = append_results(file, header, "line\r\n");
        if (read_file(path) != before) return 202;
        return error;
    });
    if (status == 200) GTEST_SKIP() << "no permission to mount a small file system here";
    EXPECT_EQ(status, ENOSPC);
    EXPECT_EQ(results_failure_reason(ENOSPC), "нет места на диске");
}

TEST_F(ResultsFileTest, AFileMovedAwayIsStartedAfresh)
{
    const std::string path = at("results.csv");
    ResultsFile file;
    ASSERT_EQ(open_results_file(file, path), 0);
    ASSERT_EQ(append_results(file, header, "a\r\n"), 0);
    // The instructor takes the file away while a student is still at the drill.
    ASSERT_EQ(rename(path.c_str(), at("collected.csv").c_str()), 0);
    ASSERT_EQ(append_results(file, header, "b\r\n"), 0);
    EXPECT_EQ(read_file(at("collected.csv")), header + "a\r\n");
    EXPECT_EQ(read_file(path), header + "b\r\n");
}

// Another program that takes the lock on the whole of `path`, then runs
// `holding` with the file open and exits with its status. Returns once the
// lock is taken.
pid_t start_lock_holder(const std::string& path, const std::function<int(int fd)>& holding)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
        if (write(ready[1], "!", 1) != 1) _exit(1);
        _exit(holding(fd));
    }
    char got = 0;
    if (read(ready[0], &got, 1) != 1) holder = -1;
    close(ready[0]);
    close(ready[1]);
    return holder;
}

// Another program that takes the lock and hangs with it, as on a share whose client went away.
pid_t hang_with_lock(const std::string& path)
{
    return start_lock_holder(path, [](int) {
        pause();
        return 0;
    });
}

struct TimedAppend {
    int error;
    long long waited_ms;
};

TimedAppend timed_append(ResultsFile& file)
{
    const auto start = std::chrono::steady_clock::now();
    const int error = append_results(file, header, "mine\r\n");
    return {error,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()};
}

TEST_F(ResultsFileTest, AnAppendWaitsForTheLockHolder)
{
    const std::string path = at("results.csv");
    write_file(path, header);
    // It writes slowly, then lets go.
    pid_t holder = start_lock_holder(path, [](int fd) {
        usleep(300'000);
        return write(fd, "holder\r\n", 8) == 8 ? 0 : 1;
    });
    ASSERT_GT(holder, 0);
    ResultsFile file;
    ASSERT_EQ(open_results_file(file, path), 0);
    EXPECT_EQ(append_results(file, header, "mine\r\n"), 0);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(path), header + "holder\r\nmine\r\n");
}

TEST_F(ResultsFileTest, AnAppendGivesUpBehindALockHeldPastTheWait)
{
    const std::string path = at("results.csv");
    write_file(path, header);
    pid_t holder = hang_with_lock(path);
    ASSERT_GT(holder, 0);
    ResultsFile file;
    ASSERT_EQ(open_results_file(file, path), 0);
    const TimedAppend append = timed_append(file);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(append.error, ETIMEDOUT);
    // The promised wait, neither cut short nor many times over (with room for a loaded machine;
    // the wait's clock counts whole milliseconds).
    EXPECT_GE(append.waited_ms, lock_wait_ms - 5);
    EXPECT_LT(append.waited_ms, 2 * lock_wait_ms);
    EXPECT_EQ(read_file(path), header);
}

TEST_F(ResultsFileTest, AWaitUnderWayIsCutShortByAHostThatMustEndSoon)
{
    const std::string path = at("results.csv");
    write_file(path, header);
    pid_t holder = hang_with_lock(path);
    ASSERT_GT(holder, 0);
    // In a process of its own: the cut-off lasts for the rest of the process.
    const int status = in_child([&] {
        ResultsFile file;
        if (open_results_file(file, path) != 0) return 1;
        // As a console's close handler does, on its own thread, while the append waits.
        std::thread closing([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cut_lock_waits(300);
        });
        const TimedAppend append = timed_append(file);
        closing.join();
        if (append.error != ETIMEDOUT) return 2;
        // Not the whole lock_wait_ms (with room for a loaded machine).
        return append.waited_ms >= 400 && append.waited_ms < lock_wait_ms - 1000 ? 0 : 3;
    });
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(status, 0) << "2: not ETIMEDOUT, 3: not ended soon after the cut-off";
}

TEST_F(ResultsFileTest, ManyProcessesAppendingAtOnce)
{
    constexpr int processes = 24, lines_each = 40;
    const std::string path = at("shared.csv");
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            ResultsFile file;  // each opens the file itself, as separate drills do
            if (open_results_file(file, path) != 0) _exit(1);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(2);  // all start when the pipe closes
            for (int i = 0; i < lines_each; ++i) {
                // Long lines, so that a torn or interleaved write would show.
                std::string line = "p" + std::to_string(p) + ",i" + std::to_string(i) + "," + std::string(300 + p, 'a' + p % 26) + "\r\n";
                if (append_results(file, header, line) != 0) _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const std::string text = read_file(path);
    ASSERT_EQ(text.substr(0, header.size()), header);
    std::set<std::string> seen;
    std::size_t at = header.size();
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the file ends inside a line";
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        int p = -1, i = -1;
        char letter = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "p%d,i%d,%c", &p, &i, &letter), 3) << line.substr(0, 80);
        ASSERT_TRUE(p >= 0 && p < processes && i >= 0 && i < lines_each) << line.substr(0, 80);
        const std::string tail = line.substr(line.find(',', line.find(',') + 1) + 1);
        EXPECT_EQ(tail, std::string(300 + p, 'a' + p % 26)) << "line p" << p << " i" << i << " is torn";
        EXPECT_TRUE(seen.insert(line.substr(0, line.find(',', line.find(',') + 1))).second) << "twice: " << p << " " << i;
    }
    EXPECT_EQ(seen.size(), std::size_t(processes * lines_each)) << "lines are missing";
}

} // namespace

} // namespace debit_credit
