#include "program/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "hosts/argument_text.h"
#include "hosts/locale_charset.h"
#include "hosts/standard_streams.h"
#include "hosts/system.h"
#include "hosts/system_reason.h"
#include "quiz/drill_record.h"
#include "quiz/start_program.h"
#include "report/run_report.h"

namespace debit_credit {

namespace {

constexpr const char* usage =
    "Использование: debit-credit [--review] [--results ФАЙЛ] [--plain]\n"
    "               debit-credit --report ФАЙЛ... [--since ДАТА] [--until ДАТА]\n"
    "                            [--login ИМЯ] [--logins СПИСОК] [--host ШАБЛОН]\n"
    "                            [--attempts all|first|best|last]\n"
    "                            [--html СТРАНИЦА] [--csv ТАБЛИЦА]"
#ifdef DEBIT_CREDIT_XLSX
    " [--xlsx КНИГА]"
#endif
    "\n"
    "               debit-credit --help | --version\n"
    "\n"
    "Тренажёр к лабораторной работе номер 2 (часть 1): 54 хозяйственные операции\n"
    "в случайном порядке; для каждой укажите, по дебету или по кредиту\n"
    "названного счёта она отражается. В конце — процент правильных ответов.\n"
    "\n"
    "Клавиши: стрелка влево — «Дебет», стрелка вправо — «Кредит»,\n"
    "Enter — подтвердить ответ, Esc — выйти, Ctrl-C — прервать.\n"
    "\n"
    "  --review         после итогового экрана стрелка вправо открывает разбор\n"
    "                   ошибок: каждая неверно отвеченная операция, её номер и\n"
    "                   верная сторона; листать стрелками влево и вправо.\n"
    "  --results ФАЙЛ   в конце каждого прохода хотя бы с одним ответом,\n"
    "                   законченного или нет, дописать в ФАЙЛ строку CSV\n"
    "                   (UTF-8, заголовок в новом файле): время окончания,\n"
    "                   пользователь, компьютер, как закончен (finished — дошёл\n"
    "                   до итогового экрана, quit — Esc, broken off — Ctrl-C,\n"
    "                   сигнал или потеря терминала), вопросов, верных ответов,\n"
    "                   процент, секунд, номера операций с неверным ответом.\n"
    "                   Файл открывается при запуске; не удалось — сообщение\n"
    "                   и код 1. Строку не удалось записать — код выхода 3.\n"
    "  Оба параметра можно задать вместе.\n"
    "  --plain          построчный режим для программы чтения с экрана и\n"
    "                   брайлевского дисплея: без рисования на экране, каждое\n"
    "                   сообщение тренажёра — отдельная строка; клавиши те же.\n"
    "                   Терминал, не умеющий ставить курсор (TERM=dumb),\n"
    "                   получает этот режим сам.\n"
    "  --help           показать эту справку и выйти.\n"
    "  --version        показать версию и выйти.\n"
    "\n"
    "Отчёт преподавателя по файлу результатов (терминал не нужен):\n"
    "  --report ФАЙЛ... вывести отчёт по одному или нескольким файлам (строка,\n"
    "                   которая есть в двух файлах, считается один раз): период,\n"
    "                   студенты, проходы по окончанию, медиана, среднее,\n"
    "                   стандартное отклонение и распределение процентов,\n"
    "                   надёжность KR-20; по каждому студенту проходы, лучший\n"
    "                   и последний процент, время, ошибки последнего прохода;\n"
    "                   по каждой операции, с самых трудных, число неверных\n"
    "                   ответов, решаемость и различающая способность (от 30\n"
    "                   студентов, по одному проходу каждого).\n"
    "  --since ДАТА     только проходы, оконченные с ДАТЫ (2026-12-22 или\n"
    "  --until ДАТА     2026-12-22T09:00, местное время) или по неё включительно.\n"
    "  --login ИМЯ      только проходы пользователя ИМЯ.\n"
    "  --logins СПИСОК  только студенты из файла СПИСОК (UTF-8, логин в строке;\n"
    "                   пустые строки и строки с # в начале пропускаются).\n"
    "  --host ШАБЛОН    только проходы на компьютерах, чьё имя подходит под\n"
    "                   ШАБЛОН (* — любые символы, ? — один, [...] — один из).\n"
    "  --attempts КАКИЕ какие законченные проходы каждого студента берутся для\n"
    "                   итогов группы и операций: all — все (по умолчанию),\n"
    "                   first — первый, best — лучший, last — последний.\n"
    "  --html СТРАНИЦА  записать отчёт в СТРАНИЦУ HTML с диаграммами вместо\n"
    "                   вывода («-» — в стандартный вывод); страница ни на что\n"
    "                   не ссылается, печатается на A4.\n"
    "  --csv ТАБЛИЦА    записать таблицу студентов для журнала в ТАБЛИЦУ CSV\n"
    "                   (UTF-8) вместо вывода («-» — в стандартный вывод).\n"
#ifdef DEBIT_CREDIT_XLSX
    "  --xlsx КНИГА     записать отчёт в КНИГУ XLSX вместо вывода: листы «Группа»,\n"
    "                   «Студенты» и «Операции» («-» — в стандартный вывод).\n"
#endif
    "\n"
    "Нужен цветной терминал не меньше 80×24; кодировка — по локали: UTF-8, KOI8-R,\n"
    "KOI8-U, CP1251, CP866 или ISO-8859-5.\n";

// Where faults are reported, for a build that was given an address.
constexpr std::string_view bug_reports = DEBIT_CREDIT_BUG_REPORTS;

// In ASCII, so that it is written in any locale.
constexpr const char* version =
    "debit-credit " DEBIT_CREDIT_VERSION "\n"
    "Copyright (C) " DEBIT_CREDIT_COPYRIGHT "\n"
    "License: MIT (Expat) <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// What the command line asks for.
struct Request {
    enum class Text { none, help, version } text = Text::none;  // the first of --help and --version given
    bool review = false;
    bool plain = false;  // the line mode
    std::optional<std::string> results;
    std::optional<std::string> report_file;  // --report: the report of this file instead of the drill
    std::vector<std::string> more_reported;  // the operands after it: further files
    ReportRequest report;                    // its other options
    std::string error;  // the first fault in it, in UTF-8; empty when there is none
};

// The options: the name, the value it takes (said as "после --results нужно
// имя файла"; nullptr for none) and how it stores that in the request.
struct Option {
    std::string_view name;
    const char* value_wanted;
    void (*store)(Request&, const std::string& value);
};

void ask_for(Request& request, Request::Text text)
{
    if (request.text == Request::Text::none) request.text = text;
}

const Option options[] = {
    {"--review", nullptr, [](Request& r, const std::string&) { r.review = true; }},
    {"--plain", nullptr, [](Request& r, const std::string&) { r.plain = true; }},
    {"--results", "нужно имя файла", [](Request& r, const std::string& file) { r.results = file; }},
    {"--report", "нужно имя файла", [](Request& r, const std::string& file) { r.report_file = file; }},
    {"--since", "нужна дата", [](Request& r, const std::string& date) { r.report.since = date; }},
    {"--until", "нужна дата", [](Request& r, const std::string& date) { r.report.until = date; }},
    {"--login", "нужно имя пользователя", [](Request& r, const std::string& name) { r.report.login = name; }},
    {"--html", "нужно имя файла", [](Request& r, const std::string& file) { r.report.html = file; }},
    {"--csv", "нужно имя файла", [](Request& r, const std::string& file) { r.report.csv = file; }},
#ifdef DEBIT_CREDIT_XLSX
    {"--xlsx", "нужно имя файла", [](Request& r, const std::string& file) { r.report.xlsx = file; }},
#endif
    {"--attempts", "нужно all, first, best или last", [](Request& r, const std::string& which) { r.report.attempts = which; }},
    {"--logins", "нужно имя файла", [](Request& r, const std::string& file) { r.report.logins = file; }},
    {"--host", "нужен шаблон имени компьютера", [](Request& r, const std::string& pattern) { r.report.host = pattern; }},
    {"--help", nullptr, [](Request& r, const std::string&) { ask_for(r, Request::Text::help); }},
    {"--version", nullptr, [](Request& r, const std::string&) { ask_for(r, Request::Text::version); }},
};

const Option* find_option(std::string_view name)
{
    for (const Option& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// Reads the arguments as the GNU programs do: long options, their values
// after '=' or as the next argument, "--" ending the options. The first fault
// is kept and the rest still read, so that --help or --version anywhere wins.
Request read_command_line(const std::vector<std::string>& arguments)
{
    Request request;
    auto fault = [&](const std::string& text) {
        if (request.error.empty()) request.error = text;
    };
    std::vector<std::string_view> given;
    // The report takes further files as operands; the drill takes none.
    bool reporting = false;
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        reporting = reporting || argument == "--report" || argument.starts_with("--report=");
    }
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || !argument.starts_with("-")) {
            if (reporting && !argument.empty()) request.more_reported.push_back(argument);
            else fault("лишний аргумент «" + shown_argument(argument) + "»");
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const Option* option = argument.starts_with("--") ? find_option(argument.substr(0, equals)) : nullptr;
        if (!option) {
            fault("неизвестный аргумент «" + shown_argument(argument) + "»");
            continue;
        }
        const std::string name(option->name);
        std::string value;
        if (equals != std::string::npos) value = argument.substr(equals + 1);
        else if (option->value_wanted && i + 1 < arguments.size()) value = arguments[++i];
        if (!option->value_wanted && equals != std::string::npos) {
            fault(name + " не принимает значения");
            continue;
        }
        if (option->value_wanted && value.empty()) {
            fault("после " + name + " " + option->value_wanted);
            continue;
        }
        const bool again = std::find(given.begin(), given.end(), option->name) != given.end();
        if (again && option->value_wanted) fault(name + " задан дважды");
        given.push_back(option->name);
        option->store(request, value);
    }
    return request;
}

// Writes a UTF-8 text to standard output, in the locale's character set.
// Returns the exit status: 1, after a line on standard error, when it could
// not be written (a full disk, a closed descriptor).
int print(std::string_view utf8, const char* what)
{
    errno = 0;
    put_text(stdout, utf8);
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return 0;
    const std::string reason = system_reason(errno);
    put_text(stderr, std::string("debit-credit: не удалось вывести ") + what + ": " + reason + "\n");
    return 1;
}

// The drill: the results file opened before the terminal is taken, then the host. Returns only when one of
// them fails (1, after a line on standard error); the drill itself ends the program.
int start_drill(const Request& request)
{
    DrillOptions drill;
    drill.review = request.review;
    if (request.results) {
        // Before the terminal is taken: a student should not do the drill for nothing.
        ResultsDestination destination;
        if (int error = open_results_file(destination.file, *request.results)) {
            put_text(stderr, "debit-credit: файл результатов «" + shown_argument(*request.results) + "»: "
                                 + results_failure_reason(error) + "\n");
            return 1;
        }
        destination.login = login_name();
        destination.host = computer_name();
        drill.results = destination;
    }
    const bool lines = request.plain || !terminal_places_cursor();
    Host* host = lines ? open_line_host() : open_terminal_host();
    if (!host) return 1;
    open_console(*host, host_terminal_traits());
    start_program(drill, time_of_day_ms());
}

} // namespace

int run_command_line(int argc, char** argv)
{
    // Before anything is opened: a closed standard error must not become the results file.
    hold_standard_streams();
    const Request request = read_command_line(program_arguments(argc, argv));
    if (request.text == Request::Text::version) return print(version, "версию");
    // Every other text is Russian: where the terminal cannot show it, one line says so.
    if (!locale_charset()) {
        std::fputs(charset_unusable_line, stderr);
        return 1;
    }
    if (request.text == Request::Text::help) {
        const std::string address = bug_reports.empty() ? "" : "\nОб ошибках сообщайте: <" + std::string(bug_reports) + ">.\n";
        return print(usage + address, "справку");
    }
    if (!request.error.empty()) {
        put_text(stderr, "debit-credit: " + request.error + "; см. debit-credit --help\n");
        return 2;
    }
    if (request.report_file) {
        if (request.review || request.results) {
            put_text(stderr, "debit-credit: --report не сочетается с --review и --results; см. debit-credit --help\n");
            return 2;
        }
        ReportRequest report = request.report;
        report.results.push_back(*request.report_file);
        report.results.insert(report.results.end(), request.more_reported.begin(), request.more_reported.end());
        return run_report(report);
    }
    const ReportRequest& report = request.report;
    if (report.since || report.until || report.login || report.html || report.csv || report.xlsx || report.attempts
        || report.logins || report.host) {
        put_text(stderr, "debit-credit: --since, --until, --login, --logins, --host, --attempts, --html"
#ifdef DEBIT_CREDIT_XLSX
                         ", --csv и --xlsx"
#else
                         " и --csv"
#endif
                         " задаются только вместе с --report; см. debit-credit --help\n");
        return 2;
    }
    return start_drill(request);
}

} // namespace debit_credit
