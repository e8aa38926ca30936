// The results line for every way a drill ends, on the virtual clock.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/read_file.h"
#include "tests/support/recorded_drill.h"
#include "tests/support/time_zone.h"

namespace debit_credit {

namespace {

// Gives each test a results file of its own in a temporary directory. In the reversed order
// question k asks operation 55 - k, so a mistake at question 2 is recorded as 53 and a mix-up of
// the two numbers shows. The fixed time zone makes the times in the file end in +00:00 on any
// machine.
struct DrillResults : testing::Test {
    FreshRecord fresh;
    TimeZone utc{"UTC0"};
    std::string dir, path;
    QuestionOrder order = reversed_order();

    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/drill-results-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        path = dir + "/results.csv";
        open_record_file();
    }
    void TearDown() override
    {
        // Closed before the directory is removed, so no descriptor outlives its test.
        close_record_file();
        std::filesystem::remove_all(dir);
    }

    // The drill's options as the command line gives them with --results, for a student "ivanov" at "lab-7".
    DrillOptions options;
    // May be called again within a test: the previous descriptor is closed first, and the options
    // then carry the new one. If opening fails, the assertion returns with options.results still
    // empty.
    void open_record_file()
    {
        close_record_file();
        ResultsDestination destination{{}, "ivanov", "lab-7"};
        ASSERT_EQ(open_results_file(destination.file, path), 0);
        options.results = destination;
    }
    void close_record_file()
    {
        // The reset after the close keeps a second call from closing the same number twice, when
        // it might already belong to another file.
        if (options.results && options.results->file.fd >= 0) close(options.results->file.fd);
        options.results.reset();
    }
};

// At 2000 ms a label and 5000 ms a warning, question k's label starts at
// (k - 1) * 2000 plus 5000 for every wrong answer before it.
TEST_F(DrillResults, OneLineForEveryWayOfEnding)
{
    // A line holds the end time, student, place, way of ending, answers given, right ones,
    // percentage, seconds and the operations answered wrong. The percentage is of all 54
    // questions, so one right of three gives 1.85. Seconds are rounded to the nearest: 9600 ms
    // gives 10 and 16400 ms gives 16. The finished drill takes 54 * 2 s and two warnings of 5 s,
    // 118 s or 08:01:58.
    const struct {
        const char* name;
        int answered;      // questions answered before the end
        std::set<int> wrong;  // the questions answered wrong
        std::string then;  // keys after them
        long long break_at, signal_at;
        int signal;
        int status;
        const char* line;  // after the header; "" for none
    } cases[] = {
        {"the final screen reached", 54, {2, 3}, "", -1, -1, 0, -1,
         "2026-12-24T08:01:58+00:00,ivanov,lab-7,finished,54,52,96.30,118,53 52\r\n"},
        {"Esc at the fourth question", 3, {2, 3}, esc, -1, -1, 0, 0,
         "2026-12-24T08:00:18+00:00,ivanov,lab-7,quit,3,1,1.85,18,53 52\r\n"},
        {"Ctrl-C during the fourth label", 3, {2, 3}, "", 17000, -1, 0, 255,
         "2026-12-24T08:00:17+00:00,ivanov,lab-7,broken off,3,1,1.85,17,53 52\r\n"},
        {"a hang-up during the fourth label", 3, {2, 3}, "", -1, 16400, SIGHUP, 128 + SIGHUP,
         "2026-12-24T08:00:16+00:00,ivanov,lab-7,broken off,3,1,1.85,16,53 52\r\n"},
        {"SIGTERM during the third label", 3, {2, 3}, "", -1, 9600, SIGTERM, 128 + SIGTERM,
         "2026-12-24T08:00:10+00:00,ivanov,lab-7,broken off,2,1,1.85,10,53\r\n"},
        {"Esc before any answer", 0, {}, esc, -1, -1, 0, 0, ""},
        {"SIGTERM before any answer", 0, {}, "", -1, 1000, SIGTERM, 128 + SIGTERM, ""},
        // An answer is in the record from its Enter on: an ending during its warning writes it. Questions 1
        // and 2 wrong (operations 54 and 53): the first warning runs 2000-7000, the second 9000-14000.
        {"a hang-up in the first warning", 2, {1, 2}, "", -1, 4000, SIGHUP, 128 + SIGHUP,
         "2026-12-24T08:00:04+00:00,ivanov,lab-7,broken off,1,0,0.00,4,54\r\n"},
        {"SIGTERM in the first warning", 2, {1, 2}, "", -1, 2001, SIGTERM, 128 + SIGTERM,
         "2026-12-24T08:00:02+00:00,ivanov,lab-7,broken off,1,0,0.00,2,54\r\n"},
        {"a hang-up in the second warning", 2, {1, 2}, "", -1, 13900, SIGHUP, 128 + SIGHUP,
         "2026-12-24T08:00:14+00:00,ivanov,lab-7,broken off,2,0,0.00,14,54 53\r\n"},
        {"SIGTERM in the second warning", 2, {1, 2}, "", -1, 9001, SIGTERM, 128 + SIGTERM,
         "2026-12-24T08:00:09+00:00,ivanov,lab-7,broken off,2,0,0.00,9,54 53\r\n"},
        {"Ctrl-C in the second warning", 2, {1, 2}, "", 11000, -1, 0, 255,
         "2026-12-24T08:00:11+00:00,ivanov,lab-7,broken off,2,0,0.00,11,54 53\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRecord again;
        // Removing the file before reopening gives each case an empty one, so the header is
        // written anew and can be compared along with the line.
        std::filesystem::remove(path);
        open_record_file();
        ScriptedHost host;
        answer_questions(host, order, c.wrong, 1, c.answered);
        if (!c.then.empty()) host.type(c.then);
        // -1 in the table means that no break or signal comes.
        host.break_at = c.break_at;
        host.ending_signal_at = c.signal_at;
        host.ending_signal = c.signal;
        EXPECT_EQ(run_recorded_drill(host, order, options), c.status);
        const std::string text = read_file(path);
        // The header goes in together with the first line, so a drill that ends before an answer
        // leaves the file quite empty.
        if (*c.line)
            EXPECT_EQ(text, results_header() + c.line);
        else
            EXPECT_EQ(text, "") << "no answer, no line";
    }
}

TEST_F(DrillResults, TheFinalScreenShowsThePercentageTheFileHolds)
{
    ScriptedHost host;
    answer_questions(host, order, {2, 3});
    ASSERT_EQ(run_recorded_drill(host, order, options), -1);
    // Six columns, with the number set to the right, so 96.30 has a blank before it.
    const std::string shown = row_text(console_model.screen, 18, 51, 56);
    EXPECT_EQ(shown, " 96.30");
    // The blank is dropped and the commas are added so that the whole field has to match, not just
    // some digits inside another one.
    EXPECT_NE(read_file(path).find("," + shown.substr(1) + ","), std::string::npos);
    EXPECT_EQ(row_text(console_model.screen, 21), std::string(80, ' ')) << "no failure line when the line went in";
}

// The line is written once the final screen is reached, so it says "finished" even when Ctrl-C
// later ends the program with 255. Question 7 is operation 48, and one warning makes 54 * 2 + 5 =
// 113 s, whatever is done afterwards.
TEST_F(DrillResults, OnlyOneLineWhateverFollowsTheFinalScreen)
{
    const struct {
        const char* name;
        bool review;
        std::string keys;
        int status;
    } cases[] = {
        {"right arrow", false, right_arrow, 0},
        {"Esc", false, esc, 0},
        {"through the review", true, right_arrow + right_arrow, 0},
        {"Esc in the review", true, right_arrow + esc, 0},
        {"Ctrl-C in the review", true, right_arrow + "\x03", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRecord again;
        std::filesystem::remove(path);
        open_record_file();
        options.review = c.review;
        ScriptedHost host;
        answer_questions(host, order, {7});
        host.type(c.keys);
        if (c.keys.ends_with("\x03")) host.break_at = 54 * 2000 + 5000 + 1;  // its signal, while the review waits
        EXPECT_EQ(run_recorded_drill(host, order, options), c.status);
        const std::string text = read_file(path);
        EXPECT_EQ(text.find(results_header()), 0u);
        EXPECT_EQ(text.find(results_header(), 1), std::string::npos) << "the header once";
        // Compares all that follows the header, so a second line would fail here as well.
        EXPECT_EQ(text.substr(results_header().size()),
                  "2026-12-24T08:01:53+00:00,ivanov,lab-7,finished,54,53,98.15,113,48\r\n");
    }
}

// A drill in a child whose file size limit leaves no room for the line:
// returns the child's exit status and what it saw.
struct FailedRun {
    // The child's exit status, or -1 when a pipe could not be made or the child did not exit by
    // itself, for example when a signal killed it.
    int status;
    std::string row21, farewell_err;
};

// Runs in a child because the size limit holds for the whole process and would otherwise hit the
// test program's own files too.
FailedRun drill_with_full_file(const DrillOptions& options, const QuestionOrder& order, int answered,
                               const std::string& then)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        // The limit applies to regular files, so the pipes still carry the results back. A write
        // beyond it also raises SIGXFSZ, which by default kills the process; the run would then
        // report -1.
        rlimit limit{0, RLIM_INFINITY};  // an empty file may not grow at all
        setrlimit(RLIMIT_FSIZE, &limit);
        ScriptedHost host;
        answer_questions(host, order, {2, 3}, 1, answered);
        host.type(then);
        int status = run_recorded_drill(host, order, options);
        // The last screen waited on is the one the student saw before leaving; by now the console
        // itself may have been cleared.
        std::string row = row_text(host.waits.back().screen, 21);
        ssize_t ignored = write(out[1], row.data(), row.size());
        (void)ignored;
        // Leaves at once, without the destructors and exit handlers copied from the parent: the
        // fixture's directory stays for the parent to check, and the test framework does not
        // report twice.
        _exit(status);
    }
    // The parent has to give up its write ends, or the reads below would never see the end of the
    // pipes.
    close(out[1]);
    close(err[1]);
    FailedRun run{-1, "", ""};
    char buffer[4096];
    // Read until the child's end of the pipe closes, and before waitpid, so that a child with
    // output to deliver is not left waiting for a reader.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) run.row21.append(buffer, std::size_t(got));
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;) run.farewell_err.append(buffer, std::size_t(got));
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(out[0]);
    close(err[0]);
    return run;
}

TEST_F(DrillResults, ALineThatCannotBeWritten)
{
    // 47 characters; with a blank on either side it fills 49 columns, and the 15 before and 16
    // after make up the row of 80.
    const std::string said = "Результат не записан в файл: файл слишком велик";

    FailedRun finished = drill_with_full_file(options, order, 54, right_arrow);
    EXPECT_EQ(finished.status, status_results_not_saved);
    // On the final screen, under the result, in one line.
    EXPECT_EQ(finished.row21, std::string(15, ' ') + " " + said + " " + std::string(16, ' '));
    EXPECT_EQ(finished.farewell_err, "debit-credit: " + said + "\n");

    // Leaving in the middle must fail in the same way: the status and the message on the error
    // output do not depend on the final screen having been reached.
    FailedRun quit = drill_with_full_file(options, order, 3, esc);
    EXPECT_EQ(quit.status, status_results_not_saved);
    EXPECT_EQ(quit.farewell_err, "debit-credit: " + said + "\n");

    // Neither run may leave a part of a line behind, nor a header without one.
    EXPECT_EQ(read_file(path), "");
}

} // namespace

} // namespace debit_credit
