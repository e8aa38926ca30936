// The instructor's report on large results files: the real program's time and peak memory, beside the same
// computation as a short awk script and the time to read the file at all.
//
//     ./build/bench/report_bench [lines...]
//     ./build/bench/report_bench --write FILE LINES [STUDENTS]
//
// For each size (by default 10^5, 10^6, 2 x 10^6 and 10^7 lines) it writes a results file of a class drilling
// 30 times a student (2 x 10^6: the students of 10^6, 60 times each), 88 % of drills finished, then runs, five
// times each and in turn, `cat FILE`, the awk script with mawk, `debit-credit --report FILE` and the same with
// --html, each to /dev/null, and prints the median wall time (process start to exit), the program's speed and
// the largest resident size of any run. At the end: whether the targets hold.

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

// Best, last and the wrong counts of the finished drills, and their scores, as an awk user would write it.
constexpr const char* awk_script = R"(BEGIN { FS = "," }
$4 == "finished" {
    n++; right = $6; scores[right]++
    if (!($2 in best) || right > best[$2]) best[$2] = right
    if ($1 >= when[$2]) { when[$2] = $1; last[$2] = right }
    k = split($9, w, " "); for (i = 1; i <= k; i++) wrong[w[i]]++
}
END {
    for (s in best) print s, best[s], last[s]
    for (o = 1; o <= 54; o++) print o, wrong[o] + 0, (n - wrong[o]) * 100 / n
    for (r = 0; r <= 54; r++) print r, scores[r] + 0
}
)";

struct Run {
    double ms;
    long max_rss_kb;
    int status;
};

// A program with `arguments`, its standard output to /dev/null.
Run run_program(const std::vector<std::string>& command)
{
    std::fflush(stdout);  // or the child would print what is buffered again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A results file of `lines` drills by `students` students, the same every time; its size in bytes.
long long write_results(const std::string& path, long lines, long students)
{
    unsigned long long seed = 20261222;
    auto next = [&](unsigned below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned(seed >> 33) % below;
    };
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    long long size = 0;
    const std::string& header = results_header();
    size += static_cast<long long>(std::fwrite(header.data(), 1, header.size(), out));
    std::time_t t = 1788220800;  // 2026-09-01
    for (long i = 0; i < lines; ++i) {
        t += 1 + next(3);
        DrillResult r{t, "student" + std::to_string(100000 + next(unsigned(students))), "lab-" + std::to_string(1 + next(20)),
                      DrillEnding::finished, operation_count, 0, 100 + next(400), {}};
        const unsigned kind = next(100);
        if (kind >= 88) r.ending = kind >= 96 ? DrillEnding::broken_off : DrillEnding::quit;
        r.asked = r.ending == DrillEnding::finished ? operation_count : int(1 + next(53));
        // A student's ability and the operations' difficulty both vary, so the figures are not noise.
        const int mistakes = std::min(r.asked, int(next(8) + next(8)));
        std::vector<bool> taken(operation_count + 1);
        while (int(r.wrong.size()) < mistakes) {
            const int n = int(1 + std::min(next(operation_count), next(operation_count)));
            if (!taken[std::size_t(n)]) {
                taken[std::size_t(n)] = true;
                r.wrong.push_back(n);
            }
        }
        r.right = r.asked - mistakes;
        const std::string line = results_line(r);
        size += static_cast<long long>(std::fwrite(line.data(), 1, line.size(), out));
    }
    std::fclose(out);
    return size;
}

struct Measured {
    double ms = 0;
    double rss_mb = 0;
    bool ok = true;
};

Measured median_of(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    Measured m{runs[runs.size() / 2].ms, 0, true};
    for (const Run& r : runs) {
        m.rss_mb = std::max(m.rss_mb, r.max_rss_kb / 1024.0);
        m.ok = m.ok && r.status == 0;
    }
    return m;
}

} // namespace

} // namespace debit_credit

int main(int argc, char** argv)
{
    using namespace debit_credit;
    struct Size {
        long lines, students;
    };
    // --write FILE LINES [STUDENTS]: only the results file, for profiling the program on it.
    if (argc >= 4 && std::string(argv[1]) == "--write") {
        const long lines = std::atol(argv[3]), students = argc >= 5 ? std::atol(argv[4]) : std::max(1L, lines / 30);
        return write_results(argv[2], lines, students) > 0 ? 0 : 1;
    }
    std::vector<Size> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back({std::atol(argv[i]), std::max(1L, std::atol(argv[i]) / 30)});
    if (sizes.empty()) sizes = {{100000, 3333}, {1000000, 33333}, {2000000, 33333}, {10000000, 333333}};
    const std::string dir = std::filesystem::temp_directory_path() / ("report-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string results = dir + "/results.csv", page = dir + "/report.html", script = dir + "/report.awk";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(awk_script, f);
        std::fclose(f);
    }
    std::printf("median of five runs, ms; MB/s of the program's text report; the largest resident size, MB\n\n");
    std::printf("%9s %8s %7s %7s %8s %8s %8s %6s %6s %7s %7s\n", "lines", "students", "MB", "cat", "mawk", "report",
                "--html", "MB/s", "x mawk", "RSS MB", "mawk MB");
    bool fast = true, small = true;
    for (const Size& size : sizes) {
        const long long bytes = write_results(results, size.lines, size.students);
        std::vector<Run> cat, awk, text, html;
        // Five runs, not three: on a shared machine one slow run in three moves the median a long way.
        for (int i = 0; i < 5; ++i) {
            cat.push_back(run_program({"cat", results}));
            awk.push_back(run_program({"mawk", "-f", script, results}));
            text.push_back(run_program({DEBIT_CREDIT_PROGRAM, "--report", results}));
            html.push_back(run_program({DEBIT_CREDIT_PROGRAM, "--report", results, "--html", page}));
        }
        const Measured c = median_of(cat), a = median_of(awk), t = median_of(text), h = median_of(html);
        const double mb_s = bytes / 1e6 / (t.ms / 1000), times = a.ms / t.ms;
        std::printf("%9ld %8ld %7.1f %7.1f %8.1f %8.1f %8.1f %6.0f %6.1f %7.1f %7.1f%s\n", size.lines, size.students, bytes / 1e6,
                    c.ms, a.ms, t.ms, h.ms, mb_s, times, std::max(t.rss_mb, h.rss_mb), a.rss_mb,
                    c.ok && a.ok && t.ok && h.ok ? "" : "  (a run failed)");
        if (size.lines == 1000000) fast = fast && times >= 4 && mb_s >= 300;
        if (size.lines == 1000000 || size.lines == 2000000) small = small && std::max(t.rss_mb, h.rss_mb) < 100;
    }
    std::filesystem::remove_all(dir);
    std::printf("\nat 10^6 lines at least 4 x mawk and 300 MB/s: %s\n", fast ? "yes" : "no");
    std::printf("peak memory under 100 MB at 10^6 and 2 x 10^6 lines: %s\n", small ? "yes" : "no");
    return 0;
}
