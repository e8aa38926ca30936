#include "quiz/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "quiz/drill_record.h"
#include "quiz/start_program.h"
#include "screen/console.h"
#include "screen/terminal_host.h"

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
    "Нужен цветной терминал не меньше 80×24 в кодировке UTF-8.\n";

// A path as a message shows it: control characters escaped, never sent raw to the terminal.
std::string shown_path(std::string_view path)
{
    std::string shown;
    for (unsigned char c : path) {
        if (c == 0x1b) {
            shown += "\\e";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

} // namespace

int run_command_line(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("debit-credit " DEBIT_CREDIT_VERSION);
        return 0;
    }
    bool review = false;
    const char* results = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--review" && !review) {
            review = true;
        } else if (a == "--results" && !results && i + 1 < argc) {
            results = argv[++i];
        } else if (a.starts_with("--results=") && !results) {
            results = argv[i] + 10;
        } else if (a == "--results" && !results) {
            std::fputs("debit-credit: после --results нужно имя файла; см. debit-credit --help\n", stderr);
            return 2;
        } else {
            std::fprintf(stderr, "debit-credit: неизвестный аргумент «%s»; см. debit-credit --help\n", argv[i]);
            return 2;
        }
    }
    record.review = review;
    if (results) {
        // Before the terminal is taken: a student should not do the drill for nothing.
        if (std::string why = open_results_file(record.results, results); !why.empty()) {
            std::fprintf(stderr, "debit-credit: файл результатов «%s»: %s\n", shown_path(results).c_str(), why.c_str());
            return 1;
        }
        record.keep_results = true;
        identify_student();
    }
    Host* host = open_terminal_host();
    if (!host) return 1;
    open_console(*host, terminal_color_mode());
    start_program(time_of_day_ms());
}
