#include "program/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/printable.h"
#include "console/console.h"
#include "hosts/locale_charset.h"
#include "hosts/system.h"
#include "quiz/drill_record.h"
#include "quiz/start_program.h"

namespace {

constexpr const char* usage =
    "Использование: debit-credit [--review] [--results ФАЙЛ]\n"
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
    std::optional<std::string> results;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--review" && !review) {
            review = true;
        } else if (a == "--results" && !results && i + 1 < arguments.size()) {
            results = arguments[++i];
        } else if (a.starts_with("--results=") && !results) {
            results = a.substr(10);
        } else if (a == "--results" && !results) {
            put_text(stderr, "debit-credit: после --results нужно имя файла; см. debit-credit --help\n");
            return 2;
        } else {
            put_text(stderr, "debit-credit: неизвестный аргумент «" + printable(a) + "»; см. debit-credit --help\n");
            return 2;
        }
    }
    drill_record.review = review;
    if (results) {
        // Before the terminal is taken: a student should not do the drill for nothing.
        if (std::string why = open_results_file(drill_record.results, *results); !why.empty()) {
            put_text(stderr, "debit-credit: файл результатов «" + printable(*results) + "»: " + why + "\n");
            return 1;
        }
        drill_record.keep_results = true;
        identify_student();
    }
    Host* host = open_terminal_host();
    if (!host) return 1;
    open_console(*host, host_terminal_traits(false));
    start_program(time_of_day_ms());
}
