#include "report/run_report.h"

#include <cerrno>
#include <cstdio>

#include "hosts/locale_charset.h"
#include "hosts/report_files.h"
#include "hosts/results_file.h"
#include "hosts/system_reason.h"
#include "quiz/operation_bank.h"
#include "report/html_report.h"
#include "report/report_texts.h"
#include "report/results_reader.h"
#include "report/text_report.h"
#include "terminal/printable.h"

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
            return usage_error(std::string("после ") + b.option + " нужна дата вида 2026-12-22 или 2026-12-22T09:00, а не «"
                               + printable(*b.given) + "»");
        }
        selection += (selection.empty() ? "" : ", ") + std::string(b.words) + printable(*b.given);
    }
    if (filter.since_local && filter.until_local && *filter.since_local > *filter.until_local)
        return usage_error("--since «" + printable(*request.since) + "» позже --until «" + printable(*request.until) + "»");
    if (request.login) {
        filter.login = *request.login;
        selection += (selection.empty() ? "" : ", ") + std::string("студент ") + printable(*request.login);
    }

    using namespace debit_credit;
    if (request.html && *request.html != standard_output_name && names_one_file(*request.html, request.results))
        return usage_error("страница отчёта «" + printable(*request.html) + "» — это сам файл результатов");

    load_bank();
    std::string text;
    if (int error = read_regular_file(request.results, [&text](std::string_view piece) { text.append(piece); }))
        return failed("файл результатов «" + printable(request.results) + "»", reading_failure_reason(error));
    const ReportFigures figures = report_figures(read_results(text), filter);
    text = std::string();  // the drills are read; the text is no longer needed

    if (request.html) {
        if (int error = write_output_file(*request.html, html_report(figures, request.results, selection)))
            return failed("страница отчёта «" + printable(*request.html) + "»", results_failure_reason(error));
        return 0;
    }
    errno = 0;
    put_text(stdout, text_report(figures, request.results, selection));
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failed("не удалось вывести отчёт", system_reason(errno ? errno : EIO));
}

} // namespace debit_credit
