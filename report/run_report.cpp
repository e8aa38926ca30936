/*
 * Carries a report request through to an exit status: options are checked first, then the results
 * files are read into one tally, and the figures worked out from it are written. Each step puts
 * its own line on standard error and returns a nonzero status when it fails, so run_report only
 * has to pass the first such status on. ReportSelection gathers what the options chose: its filter
 * and choice go to the tally, its words to the heading of the report. No results file is read
 * before the options and the logins file have passed.
 */
#include "report/run_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "hosts/argument_text.h"
#include "hosts/locale_charset.h"
#include "hosts/report_files.h"
#include "hosts/results_file.h"
#include "hosts/system_reason.h"
#include "quiz/operation_bank.h"
#include "report/html_report.h"
#include "report/report_texts.h"
#include "report/report_figures.h"
#include "report/results_reader.h"
#include "report/results_stream.h"
#include "report/spreadsheet.h"
#include "report/students_csv.h"
#include "report/text_report.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

// Returns the status as well as printing, so a caller can end with `return failed(...)`; 1 stands
// for a file or output that failed, while usage_error gives 2 for a request that does not do.
int failed(const std::string& what, const std::string& why)
{
    put_text(stderr, "debit-credit: " + what + ": " + why + "\n");
    return 1;
}

int usage_error(const std::string& what)
{
    put_text(stderr, "debit-credit: " + what + "; см. debit-credit --help\n");
    return 2;
}

// The match is exact, case included; an unknown word gives an empty optional, which read_selection
// turns into a usage error.
std::optional<Attempts> attempts_named(const std::string& word)
{
    for (const auto& [name, attempts] : {std::pair{"all", Attempts::all}, std::pair{"first", Attempts::first},
                                         std::pair{"best", Attempts::best}, std::pair{"last", Attempts::last}})
        if (word == name) return attempts;
    return std::nullopt;
}

// The logins of a --logins file, sorted: one a line, blanks around it dropped, blank lines and lines whose
// first character is # skipped. Returns the exit status, as run_report's own checks do: 0, 1 where the file
// was not read, 2 where a line does not do ("строка N: не UTF-8"), each after its line on standard error.
int read_logins(const std::string& path, std::vector<std::string>& logins)
{
    const std::string what = "список студентов «" + shown_argument(path) + "»";
    int first_bad_line = 0;
    StreamedFile file;
    const std::string why = stream_lines(path, file, [&](std::string_view line, int number) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        // Tested after the blanks are dropped, so an indented # also starts a skipped line, and a
        // line of blanks alone counts as empty.
        if (line.empty() || line.front() == '#') return;
        // A line that does not come back byte for byte from decoding and encoding is taken as not
        // UTF-8. Reading goes on to the end, but only the first such number is kept for the
        // message.
        std::string again;
        for (char32_t c : decode_utf8(line)) append_utf8(again, c);
        if (again != line && !first_bad_line) first_bad_line = number;
        logins.emplace_back(line);
    });
    // The order decides which message is given when several apply: an unread file comes before a
    // bad line, and a bad line before an overlong one. On each of these returns the caller drops
    // the logins gathered so far.
    if (!why.empty()) return failed(what, why);
    if (first_bad_line) return usage_error(what + ": строка " + std::to_string(first_bad_line) + ": не UTF-8");
    if (file.overlong) return failed(what, "слишком длинная строка");
    std::sort(logins.begin(), logins.end());
    return 0;
}

// Which drills the report takes and whose, and the words that say so in its heading.
struct ReportSelection {
    ReportFilter filter;
    ReportChoice choice;
    // Stays empty when no option adds to it; the reports then leave out their selection line.
    std::string words;
};

// Joins the parts with a comma, in the order read_selection and run_report add them: "с
// 2026-12-22", then "студент ivanov", gives "с 2026-12-22, студент ivanov".
void add_words(ReportSelection& selection, const std::string& words)
{
    selection.words += (selection.words.empty() ? "" : ", ") + words;
}

// The options that choose the drills, but for --logins. Returns 0, or 2 after a line on standard error.
int read_selection(const ReportRequest& request, ReportSelection& selection)
{
    ReportFilter& filter = selection.filter;
    ReportChoice& choice = selection.choice;
    // The members are references, so the loop below writes each bound straight into the filter;
    // one body serves both options, with their edge and wording taken from the table.
    const struct {
        const std::optional<std::string>& given;
        std::optional<long long>& bound;
        PeriodEdge edge;
        const char* option;
        const char* words;
    } bounds[] = {{request.since, filter.since_local, PeriodEdge::start, "--since", "с "},
                  {request.until, filter.until_local, PeriodEdge::end, "--until", "по "}};
    for (const auto& limit : bounds) {
        if (!limit.given) continue;
        limit.bound = period_bound(*limit.given, limit.edge);
        if (!limit.bound)
            return usage_error(std::string("после ") + limit.option + " нужна дата вида 2026-12-22 или 2026-12-22T09:00, а не «"
                               + shown_argument(*limit.given) + "»");
        add_words(selection, limit.words + shown_argument(*limit.given));
    }
    // Can be compared only once the loop has set both. Equal bounds pass; a start later than the
    // end is refused here, before it could yield an empty report.
    if (filter.since_local && filter.until_local && *filter.since_local > *filter.until_local)
        return usage_error("--since «" + shown_argument(*request.since) + "» позже --until «" + shown_argument(*request.until) + "»");
    if (request.login) {
        filter.login = argument_text(*request.login);
        add_words(selection, "студент " + shown_argument(*request.login));
    }
    // Adds nothing to the heading's words, unlike the other options here; only the choice is set.
    if (request.attempts) {
        const auto attempts = attempts_named(*request.attempts);
        if (!attempts)
            return usage_error("после --attempts нужно all, first, best или last, а не «" + shown_argument(*request.attempts) + "»");
        choice.attempts = *attempts;
    }
    if (request.host) {
        choice.host_pattern = *request.host;
        add_words(selection, "компьютер " + shown_argument(*request.host));
    }
    return 0;
}

// Refuses an output named as one of the results files, and two outputs to standard output.
// Returns 0, or 2 after a line on standard error.
int check_outputs(const ReportRequest& request)
{
    const struct {
        const std::optional<std::string>& out;
        const char *what, *option;
    } outputs[] = {{request.html, "страница отчёта", "--html"}, {request.csv, "таблица", "--csv"},
#ifdef DEBIT_CREDIT_XLSX
                   {request.xlsx, "электронная таблица", "--xlsx"},
#endif
    };
    std::string output_options;  // "--html или --csv", as the message below names them
    // Puts nothing before the first option, " или " before the last and a comma before those
    // between: three outputs give "--html, --csv или --xlsx", two give "--html или --csv".
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        output_options += std::string(i == 0 ? "" : i + 1 == std::size(outputs) ? " или " : ", ") + outputs[i].option;
    int to_standard_output = 0;
    for (const auto& [out, what, option] : outputs) {
        if (!out) continue;
        // The comparison adds 1 or 0; the total is judged after the loop, so a clash with a
        // results file is reported first.
        to_standard_output += *out == standard_output_name;
        // Every output is held against every results file, since writing a report over its own
        // input would lose the results. Standard output names no file and is left out of the
        // comparison.
        for (const std::string& results : request.results)
            if (*out != standard_output_name && names_one_file(*out, results))
                return usage_error(std::string(what) + " «" + shown_argument(*out) + "» — это сам файл результатов");
    }
    if (to_standard_output > 1) return usage_error("на стандартный вывод (-) можно направить только " + output_options);
    return 0;
}

// Reads every results file into the tally, and their names for the heading into `sources`.
// Returns 0, or 1 after a line on standard error.
int tally_files(const ReportRequest& request, ReportTally& tally, std::string& sources)
{
    for (const std::string& results : request.results) {
        // Comes before the first line is handed on, so that the lines count towards this file and
        // tally.sources.back() below is its entry.
        start_file(tally, shown_argument(results));
        sources += (sources.empty() ? "" : ", ") + argument_text(results);
        StreamedFile file;
        // count_pending runs as the before_reuse callback: lines added but not yet counted are
        // dealt with while the text they came from is still in place. Leaving it out could let the
        // tally read overwritten text.
        std::string why = stream_lines(
            results, file, [&](std::string_view line, int number) { add_line(tally, line, number); },
            [&] { count_pending(tally); });
        if (!why.empty()) return failed("файл результатов «" + shown_argument(results) + "»", why);
        SourceNotes& notes = tally.sources.back();
        // Overlong lines never reach add_line, so the tally has not counted them; they join the
        // skipped ones here.
        notes.skipped += file.overlong;
        notes.cut_last_line = file.cut_last_line;
    }
    return 0;
}

// The exports asked for, or else the text on standard output. Returns 0, or 1 after a line on standard error.
int write_report(const ReportRequest& request, const ReportFigures& figures, const std::string& sources,
                 const std::string& selection)
{
    // The exports are written in turn and the first failure ends the run, so a CSV already written
    // stays when the page then fails.
    if (request.csv) {
        if (int error = write_output_file(*request.csv, students_csv(figures)))
            return failed("таблица «" + shown_argument(*request.csv) + "»", results_failure_reason(error));
    }
    if (request.html) {
        if (int error = write_output_file(*request.html, html_report(figures, sources, selection)))
            return failed("страница отчёта «" + shown_argument(*request.html) + "»", results_failure_reason(error));
    }
#ifdef DEBIT_CREDIT_XLSX
    if (request.xlsx) {
        // The spreadsheet is written to a file by its name rather than handed over as a string
        // like the other two, hence the callback, whose errno value comes back as the result.
        const auto write = [&](const std::string& name) { return write_spreadsheet(name, figures, sources, selection); };
        if (int error = write_output_file_by_name(*request.xlsx, write))
            return failed("электронная таблица «" + shown_argument(*request.xlsx) + "»", results_failure_reason(error));
    }
#endif
    if (request.csv || request.html || request.xlsx) return 0;
    // Cleared so that an older error is not given as the reason. The text may fail while it is put
    // or only when it is flushed, so both the flush and the stream's error mark are checked; EIO
    // stands in where errno was left at 0.
    errno = 0;
    put_text(stdout, text_report(figures, sources, selection));
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failed("не удалось вывести отчёт", system_reason(errno ? errno : EIO));
}

} // namespace

int run_report(const ReportRequest& request)
{
    ReportSelection selection;
    // Options first, the logins file after them: a mistyped date is reported without any file
    // having been read.
    if (int status = read_selection(request, selection)) return status;
    if (int status = check_outputs(request)) return status;
    if (request.logins) {
        std::vector<std::string> logins;
        if (int status = read_logins(*request.logins, logins)) return status;
        selection.choice.logins = std::move(logins);
        add_words(selection, "студенты из " + shown_argument(*request.logins));
    }

    load_bank();
    ReportTally tally;
    // The filter and the choice are in place before tally_files hands over the first line, so all
    // lines are judged by the same selection.
    tally.filter = selection.filter;
    tally.choice = selection.choice;
    tally.several_files = request.results.size() > 1;
    std::string sources;
    // A single unreadable results file ends the run here, before any output is written; there is
    // no report from the files that could be read.
    if (int status = tally_files(request, tally, sources)) return status;
    return write_report(request, figures_of(tally), sources, selection.words);
}

} // namespace debit_credit
