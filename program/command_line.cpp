#include "program/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/drill_record.h"
#include "quiz/start_program.h"
#include "report/run_report.h"
#include "console/console.h"
#include "hosts/locale_charset.h"
#include "hosts/system.h"
#include "terminal/printable.h"

namespace {

constexpr const char* usage =
    "Использование: debit-credit [--review] [--results ФАЙЛ]\n"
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
    "  --results ФАЙЛ   в конце каждого прохода, законченного или нет, дописать\n"
    "                   в ФАЙЛ строку CSV (UTF-8, заголовок в новом файле):\n"
    "                   время окончания, пользователь, компьютер, как закончен\n"
    "                   (finished — дошёл до итогового экрана, quit — Esc,\n"
    "                   broken off — Ctrl-C, сигнал или потеря терминала),\n"
    "                   вопросов, верных ответов, процент, секунд, номера\n"
    "                   операций с неверным ответом. Файл открывается при\n"
    "                   запуске; не удалось — сообщение и код 1. Строку не\n"
    "                   удалось записать — код выхода 3.\n"
    "  Оба параметра можно задать вместе.\n"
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
    "                   вывода; страница ни на что не ссылается, печатается на A4.\n"
    "\n"
    "Нужен цветной терминал не меньше 80×24; кодировка — по локали: UTF-8, KOI8-R,\n"
    "KOI8-U, CP1251, CP866 или ISO-8859-5.\n";

constexpr const char* version = "debit-credit " DEBIT_CREDIT_VERSION "\n";

// Writes a UTF-8 text to standard output, in the locale's character set.
// Returns the exit status: 1, after a line on standard error, when it could
// not be written (a full disk, a closed descriptor).
int print(std::string_view utf8, const char* what)
{
    errno = 0;
    put_text(stdout, utf8);
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return 0;
    const std::string reason = std::strerror(errno);
    put_text(stderr, std::string("debit-credit: не удалось вывести ") + what + ": " + reason + "\n");
    return 1;
}

} // namespace

int run_command_line(int argc, char** argv)
{
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    if (arguments.size() == 1 && arguments[0] == "--version") return print(version, "версию");
    // Every other text is Russian: where the terminal cannot show it, one line says so.
    if (!locale_charset()) {
        std::fputs(charset_unusable_line, stderr);
        return 1;
    }
    if (arguments.size() == 1 && arguments[0] == "--help") return print(usage, "справку");
    bool review = false;
    std::optional<std::string> results, report_file;
    ReportRequest report;
    // The options that take a value, and what the value is.
    const struct {
        std::string name;
        std::optional<std::string>& value;
        const char* what;
    } valued[] = {{"--results", results, "нужно имя файла"}, {"--report", report_file, "нужно имя файла"},
                  {"--since", report.since, "нужна дата"}, {"--until", report.until, "нужна дата"},
                  {"--login", report.login, "нужно имя пользователя"}, {"--html", report.html, "нужно имя файла"}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        bool taken = false;
        for (const auto& option : valued) {
            if (option.value || (a != option.name && !a.starts_with(option.name + "="))) continue;
            if (a.size() > option.name.size()) {
                option.value = a.substr(option.name.size() + 1);
            } else if (i + 1 < arguments.size()) {
                option.value = arguments[++i];
            } else {
                put_text(stderr, "debit-credit: после " + option.name + " " + option.what + "; см. debit-credit --help\n");
                return 2;
            }
            taken = true;
            break;
        }
        if (taken) continue;
        if (a == "--review" && !review) {
            review = true;
        } else {
            put_text(stderr, "debit-credit: неизвестный аргумент «" + printable(a) + "»; см. debit-credit --help\n");
            return 2;
        }
    }
    if (report_file) {
        if (review || results) {
            put_text(stderr, "debit-credit: --report не сочетается с --review и --results; см. debit-credit --help\n");
            return 2;
        }
        report.results = *report_file;
        return run_report(report);
    }
    if (report.since || report.until || report.login || report.html) {
        put_text(stderr, "debit-credit: --since, --until, --login и --html задаются только вместе с --report; см. debit-credit --help\n");
        return 2;
    }
    record.review = review;
    if (results) {
        // Before the terminal is taken: a student should not do the drill for nothing.
        if (std::string why = open_results_file(record.results, *results); !why.empty()) {
            put_text(stderr, "debit-credit: файл результатов «" + printable(*results) + "»: " + why + "\n");
            return 1;
        }
        record.keep_results = true;
        identify_student();
    }
    Host* host = open_terminal_host();
    if (!host) return 1;
    open_console(*host, host_terminal_traits(false));
    start_program(time_of_day_ms());
}
