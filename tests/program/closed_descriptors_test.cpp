// Started with standard input, output or error closed, the program never
// hands that descriptor to a file it opens: a message for standard error
// cannot land in the results file.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"
#include "tests/support/read_file.h"

namespace debit_credit {

namespace {

const std::string csv_header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";

// Another program holding the lock on the whole of `path` until it is killed.
pid_t hold_lock(const std::string& path)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || write(ready[1], "!", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char got = 0;
    const bool held = read(ready[0], &got, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    return held ? holder : -1;
}

struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/closed-descriptors-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// Standard error closed, the results file held by another program when the
// drill ends: the reason goes nowhere, and the file keeps only its header.
TEST(ClosedDescriptors, ClosedStandardErrorAndAHeldResultsFile)
{
    Folder folder;
    const std::string results = folder.path + "/class.csv";
    {
        std::FILE* f = std::fopen(results.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(csv_header.c_str(), f);
        std::fclose(f);
    }
    const pid_t holder = hold_lock(results);
    ASSERT_GT(holder, 0);
    PtyLaunch launch;
    launch.command = {"/bin/sh", "-c", "exec \"$0\" --results \"$1\" 2>&-", program_path(), results};
    PtySession session({}, 25, 80, "xterm-256color", launch);
    auto shown_since = [&session](const std::string& text, std::size_t from) {
        return [&session, text, from](const VtermView&) { return session.output.find(text, from) != std::string::npos; };
    };
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.output;
    session.send("\x1b[C");
    ASSERT_TRUE(session.wait_for(shown_since("Кредит", 0), 15000)) << session.view.dump();
    session.send("\x1b[D\r");
    ASSERT_TRUE(session.wait_for(shown_since("Заданных вопросов", 0), 8000)) << session.view.dump();
    ASSERT_TRUE(session.wait_for(shown_since("Кредит", session.output.size()), 8000)) << session.view.dump();
    session.send("\x1b");
    const bool ended = session.wait_exit(10000);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(status_text(session.status), status_text(3 << 8)) << "the line was not written: status 3";
    EXPECT_EQ(read_file(results), csv_header);
}

// Standard input or output closed: no terminal, said on standard error, and
// the results file gets nothing.
TEST(ClosedDescriptors, ClosedStandardInputOrOutput)
{
    for (const char* closing : {"0<&-", "1>&-", "0<&- 1>&-"}) {
        SCOPED_TRACE(closing);
        Folder folder;
        const std::string results = folder.path + "/class.csv";
        PtyLaunch launch;
        launch.command = {"/bin/sh", "-c", std::string("exec \"$0\" --results \"$1\" ") + closing, program_path(), results};
        PtySession session({}, 25, 80, "xterm-256color", launch);
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(status_text(session.status), status_text(1 << 8));
        EXPECT_NE(session.output.find("нужен терминал"), std::string::npos) << session.output;
        EXPECT_EQ(read_file(results), "");
    }
}

} // namespace

} // namespace debit_credit
