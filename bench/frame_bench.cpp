// What each frame of the drill costs the terminal: bytes, write calls and the
// time to make the frame, for this project's renderer and for ncurses, against
// the lower bound of lower_bound.h, on the terminals of bench_terminals (16,
// 256 and true colour, and one without background erase) and three sizes.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "terminal/renderer.h"
#include "bench/curses_frames.h"
#include "bench/drill_frames.h"
#include "bench/program_run.h"
#include "bench/rendered_frames.h"

namespace debit_credit {

namespace {

using Clock = std::chrono::steady_clock;


// Position i in each of the three vectors belongs to snapshot i, so a FrameKind's index selects
// the matching entries in all of them.
struct Measured {
    std::vector<RenderedFrame> rendered;
    std::vector<WriteCount> project, curses;
};

// Loops because write() may take only part of the bytes, and gives up on an error or a zero
// return.
void write_frame(int fd, const std::string& frame)
{
    for (std::size_t sent = 0; sent < frame.size();) {
        ssize_t n = ::write(fd, frame.data() + sent, frame.size() - sent);
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

// Sends every frame in recorded order on both sides, since the cost of a frame depends on what the
// terminal shows already.
Measured measure_bytes(const DrillFrames& frames, TerminalSize size, const BenchTerminal& terminal, int project_fd)
{
    Measured m;
    m.rendered = render_drill_frames(frames, size, terminal.traits);
    for (const RenderedFrame& frame : m.rendered) {
        count_writes_to(project_fd);
        write_frame(project_fd, frame.bytes);
        m.project.push_back(counted_writes());
    }
    // The bytes that enter the program's mode are not in the first frame's own bytes; they are
    // added here as one more write, which is why main expects two writes for index 0 and one for
    // the others.
    m.project[0].bytes += mode_entering_bytes;
    m.project[0].writes += 1;

    CursesTerminal* curses = open_curses(size, terminal.traits.colors, terminal.terminfo);
    for (const Snapshot& s : frames.snapshots) {
        curses_draw(curses, s);
        // Counting restarts after the drawing, so the numbers cover the refresh alone.
        count_writes_to(curses_fd(curses));
        curses_refresh(curses);
        m.curses.push_back(counted_writes());
    }
    close_curses(curses);
    // close_curses has closed the counted descriptor, and the system may give its number to the
    // next file opened. Counting must stop, or writes to that file would be swallowed.
    count_writes_to(-1);
    return m;
}

// Medians of the timed benchmarks, by name.
struct Medians final : benchmark::BenchmarkReporter {
    // Nanoseconds, as both kinds of benchmark are registered with that unit.
    std::map<std::string, double> ns;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The repetitions also yield other aggregates, such as the mean, which are passed over.
        // function_name leaves out the suffixes the library adds for iterations and repeats, so
        // the key equals what timing_name made.
        for (const Run& run : runs)
            if (run.aggregate_name == "median") ns[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

// The one place that forms the key: register_timings registers under it and main looks the median
// up by it.
std::string timing_name(const char* who, const FrameKind& kind, const BenchTerminal& terminal)
{
    return std::string(who) + "/" + kind.name + "/" + terminal.name;
}

// Only registers; the lambdas run later, inside RunSpecifiedBenchmarks. They hold `frames` and
// `terminal` by reference, so both must outlive this call, while the index and size are copied.
void register_timings(const DrillFrames& frames, const BenchTerminal& terminal)
{
    const TerminalSize size{80, 25};
    for (const FrameKind& kind : frames.kinds) {
        const int i = kind.index;
        benchmark::RegisterBenchmark(timing_name("project", kind, terminal).c_str(), [&frames, i, &terminal, size](benchmark::State& state) {
            ShownTerminal prepared;
            prepared.mode = terminal.traits.colors;
            prepared.background_erase = terminal.traits.background_erase;
            // Replays the frames before the timed one for their effect on `prepared`. For index 5,
            // frames 0 to 4 are rendered and their bytes dropped.
            for (int k = 0; k < i; ++k) {
                const Snapshot& s = frames.snapshots[k];
                render_frame(prepared, frame_of(s, size));
            }
            if (i == 0) prepared.valid = false;
            const Snapshot& after = frames.snapshots[i];
            for (auto _ : state) {
                // A new copy for each iteration, made before the clock starts: render_frame works
                // on the state it is given, and reusing it would time a frame that is already on
                // the screen.
                ShownTerminal shown = prepared;
                auto start = Clock::now();
                std::string frame = render_frame(shown, frame_of(after, size));
                auto stop = Clock::now();
                // Keeps the compiler from dropping the work of building a string that nothing
                // reads.
                benchmark::DoNotOptimize(frame);
                // UseManualTime makes this the iteration's time, so the copy above and the freeing
                // of the string stay out of it.
                state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
            }
        })->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);

        benchmark::RegisterBenchmark(timing_name("ncurses", kind, terminal).c_str(), [&frames, i, &terminal, size](benchmark::State& state) {
            CursesTerminal* curses = open_curses(size, terminal.traits.colors, terminal.terminfo);
            // With its descriptor counted, ncurses' writes return from the replaced write()
            // without a system call, so the timed refresh contains no kernel write, just as the
            // project's side only builds a string.
            count_writes_to(curses_fd(curses));
            for (int k = 0; k < i; ++k) {
                curses_draw(curses, frames.snapshots[k]);
                curses_refresh(curses);
            }
            for (auto _ : state) {
                curses_draw(curses, frames.snapshots[i]);
                // From the second iteration on, the first frame is already on the screen and a
                // plain refresh would have nothing to send; this forces the full repaint again.
                if (i == 0) curses_repaint_all(curses);
                auto start = Clock::now();
                curses_refresh(curses);
                auto stop = Clock::now();
                state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
                // Goes back to the previous frame outside the clock, so that each iteration times
                // the same change. For the toggle at index 5 the screen alternates between
                // snapshots 4 and 5, and only the step from 4 to 5 is measured.
                if (i > 0) {
                    curses_draw(curses, frames.snapshots[i - 1]);
                    curses_refresh(curses);
                }
            }
            close_curses(curses);
            count_writes_to(-1);
        })->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);
    }
}

// A zero divisor gives 0, so the table shows a number instead of inf or nan.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Prints every frame kind's bytes, escapes made visible, for reading what is sent.
void dump_frames(const DrillFrames& frames, TerminalSize size, const BenchTerminal& terminal)
{
    const std::vector<RenderedFrame> sent = render_drill_frames(frames, size, terminal.traits);
    for (const FrameKind& kind : frames.kinds) {
        std::printf("%s (%zu bytes):\n", kind.name.c_str(), sent[kind.index].bytes.size());
        // The bytes are taken as unsigned because UTF-8 bytes from 0x80 up would be negative in a
        // signed char and pass the test for control characters. As it is, they are printed
        // unchanged and the text stays readable.
        for (unsigned char byte : sent[kind.index].bytes) {
            if (byte == 0x1b) std::printf("\\e");
            else if (byte < 0x20) std::printf("\\x%02x", byte);
            else std::putchar(byte);
        }
        std::printf("\n\n");
    }
}

// The real program through a pseudo-terminal, step by step, beside the
// recorded frames the steps correspond to (256 colours, 80x25). The
// recorded first frame counts the mode-entering bytes, not the question.
bool print_program_run(const DrillFrames& frames, const std::string& program)
{
    // Element 1 is the 256-colour terminal, which matches the TERM value given to the program
    // below.
    const std::vector<RenderedFrame> recorded = render_drill_frames(frames, {80, 25}, bench_terminals[1].traits);
    // Waits of the recording: 0 title, 1 box, 2 label, 3 question, 4 debit, 5 credit, 6 debit, 7 warning.
    const int recorded_of_step[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The answer is what the program receives once it has sent its query; an empty one means that
    // nothing is sent back.
    const struct {
        const char* name;
        const char* answer;
    } terminals[] = {
        {"a terminal that answers the sentinel only", "\x1b[?62;22c"},
        {"a terminal that reports mode 2026", "\x1b[?2026;2$y\x1b[?62;22c"},
        {"a terminal that answers nothing", ""},
    };
    bool title_ok = true;
    std::printf("\nThe program itself through a pseudo-terminal (TERM=xterm-256color, 80x25), a short drill:\n"
                "bytes received and write calls made, beside the recorded frame of the same step.\n");
    for (const auto& t : terminals) {
        const std::vector<ProgramStep> steps = run_program_in_pty(program, "xterm-256color", t.answer);
        std::printf("\n%s\n%-36s %6s %7s %9s %10s\n", t.name, "step", "bytes", "writes", "recorded", "rec writes");
        // No steps at all means that the process could not be started, which counts as a failed
        // title check.
        if (steps.empty()) {
            std::printf("(could not be run)\n");
            title_ok = false;
            continue;
        }
        for (std::size_t k = 0; k < steps.size(); ++k) {
            std::printf("%-36s %6zu %7lld", steps[k].name.c_str(), steps[k].bytes, steps[k].writes);
            // A step beyond the table has no recorded counterpart and is printed without the last
            // two columns.
            if (k < std::size(recorded_of_step)) {
                const RenderedFrame& r = recorded[std::size_t(recorded_of_step[k])];
                std::printf(" %9zu %10d", r.sent, k == 0 ? 2 : 1);
            }
            std::printf("\n");
        }
        title_ok = title_ok && steps[0].writes <= 2;
    }
    std::printf("\n(The program's title counts the start-up question too; the question shown and the answer's\n"
                "step depend on the program's own order, the recorded one on a fixed one.)\n");
    return title_ok;
}

} // namespace

} // namespace debit_credit

// The options handled here print their result and return before any benchmark is set up. The
// checks at the end are reported as text only: a "NO" still exits with 0, so a script has to read
// the output.
int main(int argc, char** argv)
{
    using namespace debit_credit;
    const DrillFrames frames = record_drill_frames();
    if (argc > 1 && std::string(argv[1]) == "--dump") {
        // --dump [256 | truecolor | noerase]: the terminals of bench_terminals, in their order.
        const std::string which = argc > 2 ? argv[2] : "";
        // Any other word, or none, selects the first terminal.
        const int index = which == "256" ? 1 : which == "truecolor" ? 2 : which == "noerase" ? 3 : 0;
        dump_frames(frames, {80, 25}, bench_terminals[index]);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--instructions") {
        // --instructions [path]: callgrind's count to a complete title (needs valgrind).
        const std::string program = argc > 2 ? argv[2] : DEBIT_CREDIT_PROGRAM;
        const long long counted = instructions_to_title(program, "\x1b[?62;22c");
        if (counted < 0) {
            std::printf("instructions to the title: not measured (valgrind's callgrind is needed)\n");
            return 1;
        }
        std::printf("instructions to the title: %.2f M (%s)\n", double(counted) / 1e6, program.c_str());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--program") {
        // --program [path]: this table alone, for the program built here or another build of it.
        const bool title_ok = print_program_run(frames, argc > 2 ? argv[2] : DEBIT_CREDIT_PROGRAM);
        std::printf("the title in at most two writes: %s\n", title_ok ? "yes" : "NO");
        return 0;
    }
    // Supplies a real descriptor number for count_writes_to; what is written to it while counted
    // never reaches the device.
    const int project_fd = open("/dev/null", O_WRONLY);
    const TerminalSize sizes[] = {{80, 25}, {80, 24}, {120, 40}};

    // Removes the library's own flags from argv.
    benchmark::Initialize(&argc, argv);
    for (const BenchTerminal& terminal : bench_terminals) register_timings(frames, terminal);
    Medians medians;
    // Has to finish before the tables are printed, as it fills the medians they show. Passing a
    // reporter replaces the library's usual console output.
    benchmark::RunSpecifiedBenchmarks(&medians);

    // Each flag starts true and is only ever combined with &&, so one failing row on one terminal
    // turns the verdict to "NO" for good.
    bool bytes_ok = true, toggle_ok = true, writes_ok = true, time_ok = true;
    std::printf("Per frame of the drill: bytes and write calls sent, and the median time to make the frame\n"
                "(this renderer: building the frame; ncurses: refresh()). bound = lower bound in bytes.\n");
    for (const BenchTerminal& terminal : bench_terminals) {
        for (TerminalSize size : sizes) {
            const Measured m = measure_bytes(frames, size, terminal, project_fd);
            // register_timings measures at 80x25 only, so the other sizes have no time columns.
            const bool timed = size.columns == 80 && size.rows == 25;
            std::printf("\n%s, %dx%d (ncurses on %s)\n", terminal.name, size.columns, size.rows, terminal.terminfo);
            std::printf("%-28s %6s %6s %7s %8s %9s %7s %9s", "frame", "bytes", "bound", "xbound", "ncurses", "xncurses",
                        "writes", "nc writes");
            if (timed) std::printf(" %9s %9s %7s", "build ns", "nc ns", "xtime");
            std::printf("\n");
            for (const FrameKind& kind : frames.kinds) {
                const WriteCount p = m.project[kind.index], c = m.curses[kind.index];
                const RenderedFrame& rendered = m.rendered[kind.index];
                const std::size_t bound = rendered.bound;
                const double x_bound = bound_ratio(rendered);
                std::printf("%-28s %6zu %6zu %7.2f %8zu %9.2f %7d %9d", kind.name.c_str(), p.bytes, bound, x_bound,
                            c.bytes, ratio(double(p.bytes), double(c.bytes)), p.writes, c.writes);
                // The toggles are recognised by the word in their name; renaming those kinds in
                // record_drill_frames would drop them from the two stricter checks.
                const bool toggle = kind.name.find("toggle") != std::string::npos;
                bytes_ok = bytes_ok && within_bound_limit(rendered);
                // With a bound of 20 bytes, a toggle of 22 passes at 1.10 and one of 24 fails at
                // 1.20.
                if (toggle) toggle_ok = toggle_ok && x_bound <= 1.15;
                writes_ok = writes_ok && p.writes == (kind.index == 0 ? 2 : 1);
                if (timed) {
                    double ours = medians.ns[timing_name("project", kind, terminal)];
                    double theirs = medians.ns[timing_name("ncurses", kind, terminal)];
                    std::printf(" %9.0f %9.0f %7.3f", ours, theirs, ratio(ours, theirs));
                    // Against an ncurses median of 5000 ns, the project's may be at most 500 ns.
                    if (toggle) time_ok = time_ok && ours <= theirs / 10;
                }
                std::printf("\n");
            }
        }
    }
    const bool title_ok = print_program_run(frames, DEBIT_CREDIT_PROGRAM);
    std::printf("\n(The first frame's bytes and writes include the one write that enters the program's mode;\n"
                "xbound is the frame's own bytes over its bound.)\n");
    std::printf("every frame within %.2f x bound: %s\n", bound_limit, bytes_ok ? "yes" : "NO");
    std::printf("arrow toggles within 1.15 x bound: %s\n", toggle_ok ? "yes" : "NO");
    std::printf("one write per frame: %s\n", writes_ok ? "yes" : "NO");
    std::printf("toggle built in at most 1/10 of ncurses' refresh: %s\n", time_ok ? "yes" : "NO");
    std::printf("the program's title in at most two writes: %s\n", title_ok ? "yes" : "NO");
    return 0;
}
