#include "report/run_report.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

#include "hosts/locale_charset.h"
#include "hosts/results_file.h"
#include "hosts/system_reason.h"
#include "quiz/operation_bank.h"
#include "report/html_report.h"
#include "report/report_texts.h"
#include "report/report_figures.h"
#include "report/results_reader.h"
#include "report/results_stream.h"
#include "report/students_csv.h"
#include "report/text_report.h"
#include "terminal/printable.h"
#include "terminal/utf8.h"

namespace {

int failed(const std::string& what, const std::string& why)
{
    put_text(stderr, "debit-credit: " + what + ": " + why + "\n");
    return 1;
}

// Writes a page or a table whole, "-" to standard output as it is; empty on success, else why not.
std::string write_output(const std::string& path, const std::string& page)
{
    errno = 0;
    const bool to_standard_output = path == "-";
    std::FILE* out = to_standard_output ? stdout : open_named_file(path, "wb");
    if (!out) return results_failure_reason(errno);
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    int error = errno;
    const bool closed = to_standard_output ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!closed && written) error = errno;
    if (!written || !closed) return results_failure_reason(error ? error : EIO);
    return "";
}

// The two names are one file that exists (the page would overwrite the results).
bool same_file(const std::string& one, const std::string& other)
{
#ifdef _WIN32
    const auto path = [](const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); };
    std::error_code error;
    return std::filesystem::equivalent(path(one), path(other), error);
#else
    struct stat a {}, b {};
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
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
    using namespace debit_credit;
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
        if (!b.bound) {
            put_text(stderr, std::string("debit-credit: после ") + b.option + " нужна дата вида 2026-12-22 или 2026-12-22T09:00, а не «"
                                 + printable(*b.given) + "»\n");
            return 2;
        }
        select(b.words + printable(*b.given));
    }
    if (request.login) {
        filter.login = *request.login;
        select("студент " + printable(*request.login));
    }
    if (request.attempts) {
        const auto attempts = attempts_named(*request.attempts);
        if (!attempts) {
            put_text(stderr, "debit-credit: после --attempts нужно all, first, best или last, а не «" + printable(*request.attempts)
                                 + "»; см. debit-credit --help\n");
            return 2;
        }
        choice.attempts = *attempts;
    }
    if (request.host) {
        choice.host_pattern = *request.host;
        select("компьютер " + printable(*request.host));
    }

    const std::pair<const std::optional<std::string>*, const char*> outputs[] = {{&request.html, "страница отчёта"},
                                                                                  {&request.csv, "таблица"}};
    int to_standard_output = 0;
    for (const auto& [out, what] : outputs) {
        if (!*out) continue;
        to_standard_output += **out == "-";
        for (const std::string& results : request.results)
            if (**out != "-" && same_file(**out, results)) {
                put_text(stderr, std::string("debit-credit: ") + what + " «" + printable(**out)
                                     + "» — это сам файл результатов; см. debit-credit --help\n");
                return 2;
            }
    }
    if (to_standard_output > 1) {
        put_text(stderr, "debit-credit: на стандартный вывод (-) можно направить только --html или --csv; см. debit-credit --help\n");
        return 2;
    }

    if (request.logins) {
        std::vector<std::string> logins;
        if (std::string why = read_logins(*request.logins, logins); !why.empty()) {
            put_text(stderr, "debit-credit: список студентов «" + printable(*request.logins) + "»: " + why + "\n");
            return why.starts_with("строка ") ? 2 : 1;
        }
        choice.logins = std::move(logins);
        select("студенты из " + printable(*request.logins));
    }

    load_bank();
    ReportTally tally;
    tally.filter = filter;
    tally.choice = choice;
    tally.several_files = request.results.size() > 1;
    std::string sources;
    for (const std::string& results : request.results) {
        start_file(tally, printable(results));
        sources += (sources.empty() ? "" : ", ") + results;
        StreamedFile file;
        std::string why = stream_lines(
            results, file, [&](std::string_view line, int number) { add_line(tally, line, number); },
            [&] { count_pending(tally); });
        if (!why.empty()) return failed("файл результатов «" + printable(results) + "»", why);
        SourceNotes& notes = tally.sources.back();
        notes.skipped += file.overlong;
        notes.cut_last_line = file.cut_last_line;
    }
    const ReportFigures figures = figures_of(tally);

    if (request.csv) {
        if (std::string why = write_output(*request.csv, students_csv(figures)); !why.empty())
            return failed("таблица «" + printable(*request.csv) + "»", why);
    }
    if (request.html) {
        if (std::string why = write_output(*request.html, html_report(figures, sources, selection)); !why.empty())
            return failed("страница отчёта «" + printable(*request.html) + "»", why);
    }
    if (request.csv || request.html) return 0;
    errno = 0;
    put_text(stdout, text_report(figures, sources, selection));
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failed("не удалось вывести отчёт", system_reason(errno ? errno : EIO));
}
