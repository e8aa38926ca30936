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

std::optional<debit_credit::Attempts> attempts_named(const std::string& word)
{
    using debit_credit::Attempts;
    for (const auto& [name, attempts] : {std::pair{"all", Attempts::all}, std::pair{"first", Attempts::first},
                                         std::pair{"best", Attempts::best}, std::pair{"last", Attempts::last}})
        if (word == name) return attempts;
    return std::nullopt;
}

// The logins of a --logins file, sorted: one a line, blanks around it dropped, blank lines and lines whose
// first character is # skipped. Empty on success, else why not ("строка N: ..." for a line that does not do).
std::string read_logins(const std::string& path, std::vector<std::string>& logins)
{
    std::string bad;
    debit_credit::StreamedFile file;
    std::string why = debit_credit::stream_lines(path, file, [&](std::string_view line, int number) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') return;
        std::string again;
        for (char32_t c : decode_utf8(line)) append_utf8(again, c);
        if (again != line && bad.empty()) bad = "строка " + std::to_string(number) + ": не UTF-8";
        logins.emplace_back(line);
    });
    if (why.empty()) why = bad;
    if (why.empty() && file.overlong) why = "слишком длинная строка";
    std::sort(logins.begin(), logins.end());
    return why;
}

} // namespace

int run_report(const ReportRequest& request)
{
    ReportFilter filter;
    ReportChoice choice;
    std::string selection;
    const auto select = [&](const std::string& words) { selection += (selection.empty() ? "" : ", ") + words; };
    const struct {
        const std::optional<std::string>& given;
        std::optional<long long>& bound;
        bool to_its_end;
        const char* option;
        const char* words;
    } bounds[] = {{request.since, filter.since_local, false, "--since", "с "},
                  {request.until, filter.until_local, true, "--until", "по "}};
    for (const auto& b : bounds) {
        if (!b.given) continue;
        b.bound = period_bound(*b.given, b.to_its_end);
        if (!b.bound)
            return usage_error(std::string("после ") + b.option + " нужна дата вида 2026-12-22 или 2026-12-22T09:00, а не «"
                               + shown_argument(*b.given) + "»");
        select(b.words + shown_argument(*b.given));
    }
    if (filter.since_local && filter.until_local && *filter.since_local > *filter.until_local)
        return usage_error("--since «" + shown_argument(*request.since) + "» позже --until «" + shown_argument(*request.until) + "»");
    if (request.login) {
        filter.login = argument_text(*request.login);
        select("студент " + shown_argument(*request.login));
    }
    if (request.attempts) {
        const auto attempts = attempts_named(*request.attempts);
        if (!attempts)
            return usage_error("после --attempts нужно all, first, best или last, а не «" + shown_argument(*request.attempts) + "»");
        choice.attempts = *attempts;
    }
    if (request.host) {
        choice.host_pattern = *request.host;
        select("компьютер " + shown_argument(*request.host));
    }

    const struct {
        const std::optional<std::string>& out;
        const char *what, *option;
    } outputs[] = {{request.html, "страница отчёта", "--html"}, {request.csv, "таблица", "--csv"},
#ifdef DEBIT_CREDIT_XLSX
                   {request.xlsx, "электронная таблица", "--xlsx"},
#endif
    };
    std::string output_options;  // "--html или --csv", as the message below names them
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        output_options += std::string(i == 0 ? "" : i + 1 == std::size(outputs) ? " или " : ", ") + outputs[i].option;
    int to_standard_output = 0;
    for (const auto& [out, what, option] : outputs) {
        if (!out) continue;
        to_standard_output += *out == standard_output_name;
        for (const std::string& results : request.results)
            if (*out != standard_output_name && names_one_file(*out, results))
                return usage_error(std::string(what) + " «" + shown_argument(*out) + "» — это сам файл результатов");
    }
    if (to_standard_output > 1) return usage_error("на стандартный вывод (-) можно направить только " + output_options);

    if (request.logins) {
        std::vector<std::string> logins;
        if (std::string why = read_logins(*request.logins, logins); !why.empty()) {
            put_text(stderr, "debit-credit: список студентов «" + shown_argument(*request.logins) + "»: " + why + "\n");
            return why.starts_with("строка ") ? 2 : 1;
        }
        choice.logins = std::move(logins);
        select("студенты из " + shown_argument(*request.logins));
    }

    load_bank();
    ReportTally tally;
    tally.filter = filter;
    tally.choice = choice;
    tally.several_files = request.results.size() > 1;
    std::string sources;
    for (const std::string& results : request.results) {
        start_file(tally, shown_argument(results));
        sources += (sources.empty() ? "" : ", ") + argument_text(results);
        StreamedFile file;
        std::string why = stream_lines(
            results, file, [&](std::string_view line, int number) { add_line(tally, line, number); },
            [&] { count_pending(tally); });
        if (!why.empty()) return failed("файл результатов «" + shown_argument(results) + "»", why);
        SourceNotes& notes = tally.sources.back();
        notes.skipped += file.overlong;
        notes.cut_last_line = file.cut_last_line;
    }
    const ReportFigures figures = figures_of(tally);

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
        const auto write = [&](const std::string& name) { return write_spreadsheet(name, figures, sources, selection); };
        if (int error = write_output_file_by_name(*request.xlsx, write))
            return failed("электронная таблица «" + shown_argument(*request.xlsx) + "»", results_failure_reason(error));
    }
#endif
    if (request.csv || request.html || request.xlsx) return 0;
    errno = 0;
    put_text(stdout, text_report(figures, sources, selection));
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failed("не удалось вывести отчёт", system_reason(errno ? errno : EIO));
}

} // namespace debit_credit
