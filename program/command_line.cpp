#include "program/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/printable.h"
#include "console/console.h"
#include "hosts/locale_charset.h"
#include "hosts/system.h"
#include "hosts/system_reason.h"
#include "quiz/drill_record.h"
#include "quiz/start_program.h"
#include "report/run_report.h"

namespace debit_credit {

namespace {

constexpr const char* usage =
    "Использование: debit-credit [--review] [--results ФАЙЛ] [--plain]\n"
    "               debit-credit --report ФАЙЛ [--since ДАТА] [--until ДАТА]\n"
    "                            [--login ИМЯ] [--html СТРАНИЦА]\n"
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
    "  --report ФАЙЛ    вывести отчёт: период, студенты, проходы по окончанию,\n"
    "                   медиана и распределение процентов; по каждому студенту\n"
    "                   проходы, лучший и последний процент, время; по каждой\n"
    "                   операции, с самых трудных, число неверных ответов,\n"
    "                   решаемость и различение (по законченным проходам).\n"
    "  --since ДАТА     только проходы, оконченные с ДАТЫ (2026-12-22 или\n"
    "  --until ДАТА     2026-12-22T09:00, местное время) или по неё включительно.\n"
    "  --login ИМЯ      только проходы пользователя ИМЯ.\n"
    "  --html СТРАНИЦА  записать отчёт в СТРАНИЦУ HTML с диаграммами вместо\n"
    "                   вывода («-» — в стандартный вывод); страница ни на что\n"
    "                   не ссылается, печатается на A4.\n"
    "\n"
    "Нужен цветной терминал не меньше 80×24; кодировка — по локали: UTF-8, KOI8-R,\n"
    "KOI8-U, CP1251, CP866 или ISO-8859-5.\n"
    "\n"
    "Об ошибках сообщайте: <" DEBIT_CREDIT_BUG_REPORTS ">.\n";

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
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || !argument.starts_with("-")) {
            // The program takes no operands.
            fault("лишний аргумент «" + printable(argument) + "»");
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const Option* option = argument.starts_with("--") ? find_option(argument.substr(0, equals)) : nullptr;
        if (!option) {
            fault("неизвестный аргумент «" + printable(argument) + "»");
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

} // namespace

int run_command_line(int argc, char** argv)
{
    const Request request = read_command_line(program_arguments(argc, argv));
    if (request.text == Request::Text::version) return print(version, "версию");
    // Every other text is Russian: where the terminal cannot show it, one line says so.
    if (!locale_charset()) {
        std::fputs(charset_unusable_line, stderr);
        return 1;
    }
    if (request.text == Request::Text::help) return print(usage, "справку");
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
        report.results = *request.report_file;
        return run_report(report);
    }
    const ReportRequest& report = request.report;
    if (report.since || report.until || report.login || report.html) {
        put_text(stderr, "debit-credit: --since, --until, --login и --html задаются только вместе с --report; "
                         "см. debit-credit --help\n");
        return 2;
    }
    DrillOptions drill;
    drill.review = request.review;
    if (request.results) {
        // Before the terminal is taken: a student should not do the drill for nothing.
        ResultsDestination destination;
        if (int error = open_results_file(destination.file, *request.results)) {
            put_text(stderr, "debit-credit: файл результатов «" + printable(*request.results) + "»: "
                                 + results_failure_reason(error) + "\n");
            return 1;
        }
        destination.login = login_name();
        destination.host = computer_name();
        drill.results = destination;
    }
    const bool lines = request.plain || !debit_credit::terminal_places_cursor();
    Host* host = lines ? debit_credit::open_line_host() : open_terminal_host();
    if (!host) return 1;
    open_console(*host, host_terminal_traits());
    start_program(drill, time_of_day_ms());
}

} // namespace debit_credit
