#include "report/run_report.h"

#include <cerrno>
#include <cstdio>
#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

#include "hosts/argument_text.h"
#include "hosts/locale_charset.h"
#include "hosts/results_file.h"
#include "hosts/system_reason.h"
#include "quiz/operation_bank.h"
#include "report/html_report.h"
#include "report/report_texts.h"
#include "report/results_reader.h"
#include "report/text_report.h"
#ifdef _WIN32
#endif

namespace {

int failed(const std::string& what, const std::string& why)
{
    put_text(stderr, "debit-credit: " + what + ": " + why + "\n");
    return 1;
}

// Writes the page whole; empty on success, else why not.
std::string write_page(const std::string& path, const std::string& page)
{
    errno = 0;
    std::FILE* out = open_named_file(path, "wb");
    if (!out) return results_failure_reason(errno);
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    int error = errno;
    const bool closed = std::fclose(out) == 0;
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

} // namespace

int run_report(const ReportRequest& request)
{
    ReportFilter filter;
    std::string selection;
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
                                 + debit_credit::shown_argument(*b.given) + "»\n");
            return 2;
        }
        selection += (selection.empty() ? "" : ", ") + std::string(b.words) + debit_credit::shown_argument(*b.given);
    }
    if (request.login) {
        filter.login = debit_credit::argument_text(*request.login);
        selection += (selection.empty() ? "" : ", ") + std::string("студент ") + debit_credit::shown_argument(*request.login);
    }

    if (request.html && same_file(*request.html, request.results)) {
        put_text(stderr, "debit-credit: страница отчёта «" + debit_credit::shown_argument(*request.html)
                             + "» — это сам файл результатов; см. debit-credit --help\n");
        return 2;
    }

    load_bank();
    std::string text;
    if (std::string why = read_whole_file(request.results, text); !why.empty())
        return failed("файл результатов «" + debit_credit::shown_argument(request.results) + "»", why);
    const ReportFigures figures = report_figures(read_results(text), filter);
    text = std::string();  // the drills are read; the text is no longer needed

    if (request.html) {
        if (std::string why = write_page(*request.html, html_report(figures, debit_credit::argument_text(request.results), selection)); !why.empty())
            return failed("страница отчёта «" + debit_credit::shown_argument(*request.html) + "»", why);
        return 0;
    }
    errno = 0;
    put_text(stdout, text_report(figures, debit_credit::argument_text(request.results), selection));
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failed("не удалось вывести отчёт", system_reason(errno ? errno : EIO));
}
