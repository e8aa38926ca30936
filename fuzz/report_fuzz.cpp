// Any bytes as a results file: the reader accounts for every line it takes or
// skips, the figures add up, and neither report lets a byte of the file act:
// no control character but the line end in the text, no markup from it in the page.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/html_report.h"
#include "report/report_figures.h"
#include "report/results_reader.h"
#include "report/results_stream.h"
#include "report/text_report.h"

namespace debit_credit {

namespace {

void fail(const char* what, int line)
{
    std::fprintf(stderr, "broken promise at line %d: %s\n", line, what);
    std::abort();
}

#define check(ok) ((ok) ? void() : fail(#ok, __LINE__))

bool only_line_ends_among_controls(const std::string& text)
{
    for (char c : text)
        if ((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) return false;
    return true;
}

} // namespace

} // namespace debit_credit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace debit_credit;
    static const bool loaded = (load_bank(), true);
    (void)loaded;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t line_ends = 0;
    for (char c : text) line_ends += c == '\n';

    const RecordedDrills file = read_results(text);
    check(file.drills.size() + std::size_t(file.skipped) <= line_ends);
    check(file.first_skipped.size() == std::min<std::size_t>(std::size_t(file.skipped), skipped_lines_kept));
    for (std::size_t i = 1; i < file.first_skipped.size(); ++i) check(file.first_skipped[i - 1] < file.first_skipped[i]);
    for (const RecordedDrill& d : file.drills) {
        check(d.line >= 1 && std::size_t(d.line) <= line_ends);
        check(d.right >= 0 && d.right <= d.asked && d.asked <= operation_count);
        check(__builtin_popcountll(d.wrong) == d.asked - d.right);
        check(d.wrong >> operation_count == 0);
    }

    const ReportFigures f = report_figures(file, {});
    check(f.finished + f.quit + f.broken_off == f.drills && std::size_t(f.drills) == file.drills.size());
    int in_histogram = 0, students_drills = 0;
    for (int count : f.histogram) in_histogram += count;
    check(in_histogram == f.finished);
    for (const StudentFigures& s : f.students) students_drills += s.drills;
    check(students_drills == f.drills);
    check(f.operations.size() == (f.finished ? std::size_t(operation_count) : 0));
    for (const OperationFigures& op : f.operations) {
        check(op.facility >= 0 && op.facility <= 100);
        if (op.discrimination) check(std::fabs(*op.discrimination) <= 1 + 1e-9);
    }

    // Read as the program reads a file, line by line through the tally: the same figures, to the byte.
    ReportTally tally;
    start_file(tally, "");
    StreamedFile streamed;
    split_lines(text, streamed, [&](std::string_view line, int number) { add_line(tally, line, number); });
    count_pending(tally);
    tally.sources.back().cut_last_line = streamed.cut_last_line;
    const std::string report = text_report(f, "fuzz.csv", "");
    check(text_report(figures_of(tally), "fuzz.csv", "") == report);
    check(only_line_ends_among_controls(report));
    const std::string page = html_report(f, "fuzz.csv", "");
    check(only_line_ends_among_controls(page));
    check(page.find("<script") == std::string::npos && page.find("<img") == std::string::npos);
    return 0;
}
