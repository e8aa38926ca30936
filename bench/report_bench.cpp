// The instructor's report on a large results file: the real program's time and peak memory.
//
//     ./build/bench/report_bench [lines]
//
// Writes a results file of 100,000 drills (a term of a large course: 400 students, 20 machines, three
// endings in about the shares a lab sees), then runs `debit-credit --report` on it, to /dev/null and with
// --html, five times each, and prints the median and the slowest wall time and the largest resident size.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quiz/results_line.h"

namespace debit_credit {

namespace {

struct Run {
    double ms;
    long max_rss_kb;
    int status;
};

// The program with `arguments`, its standard output to /dev/null.
Run run_program(const std::vector<std::string>& arguments)
{
    std::fflush(stdout);  // or the child would print what is buffered again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        std::vector<char*> argv{const_cast<char*>(DEBIT_CREDIT_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DEBIT_CREDIT_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A results file of `lines` drills, the same every time.
std::string results_text(long lines)
{
    unsigned long long seed = 20261222;
    auto next = [&](unsigned below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned(seed >> 33) % below;
    };
    std::string text = results_header();
    std::time_t t = 1788220800;  // 2026-09-01
    for (long i = 0; i < lines; ++i) {
        t += 60 + next(240);
        DrillResult r{t, "student" + std::to_string(100 + next(400)), "lab-" + std::to_string(1 + next(20)),
                      DrillEnding::finished, operation_count, 0, 100 + next(400), {}};
        const unsigned kind = next(100);
        if (kind >= 85) r.ending = kind >= 95 ? DrillEnding::broken_off : DrillEnding::quit;
        r.asked = r.ending == DrillEnding::finished ? operation_count : int(1 + next(53));
        const int mistakes = std::min(r.asked, int(next(16)));
        std::vector<bool> taken(operation_count + 1);
        while (int(r.wrong.size()) < mistakes) {
            const int n = int(1 + next(operation_count));
            if (!taken[std::size_t(n)]) {
                taken[std::size_t(n)] = true;
                r.wrong.push_back(n);
            }
        }
        r.right = r.asked - mistakes;
        text += results_line(r);
    }
    return text;
}

void report(const char* what, std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    long rss = 0;
    bool ok = true;
    for (const Run& r : runs) {
        rss = std::max(rss, r.max_rss_kb);
        ok = ok && r.status == 0;
    }
    std::printf("%-28s %9.1f %9.1f %10.1f %s\n", what, runs[runs.size() / 2].ms, runs.back().ms, rss / 1024.0,
                ok ? "" : "(a run failed)");
}

} // namespace

} // namespace debit_credit

int main(int argc, char** argv)
{
    using namespace debit_credit;
    const long lines = argc > 1 ? std::atol(argv[1]) : 100000;
    const std::string dir = std::filesystem::temp_directory_path() / ("report-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string results = dir + "/results.csv", page = dir + "/report.html";
    const std::string text = results_text(lines);
    if (std::FILE* f = std::fopen(results.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::printf("results file: %ld drills, %.1f MB\n\n", lines, text.size() / 1e6);
    std::printf("%-28s %9s %9s %10s\n", "five runs of", "median ms", "slowest", "max RSS MB");
    std::vector<Run> to_text, to_page;
    for (int i = 0; i < 5; ++i) to_text.push_back(run_program({"--report", results}));
    for (int i = 0; i < 5; ++i) to_page.push_back(run_program({"--report", results, "--html", page}));
    report("--report FILE (text)", to_text);
    report("--report FILE --html OUT", to_page);
    std::filesystem::remove_all(dir);
    return 0;
}
