#include "quiz/command_line.h"

#include <cstdio>
#include <string_view>

#include "quiz/start_program.h"
#include "screen/console.h"
#include "screen/terminal_host.h"

namespace {

constexpr const char* usage =
    "Использование: debit-credit [--help | --version]\n"
    "\n"
    "Тренажёр к лабораторной работе номер 2 (часть 1): 54 хозяйственные операции\n"
    "в случайном порядке; для каждой укажите, по дебету или по кредиту\n"
    "названного счёта она отражается. В конце — процент правильных ответов.\n"
    "\n"
    "Клавиши: стрелка влево — «Дебет», стрелка вправо — «Кредит»,\n"
    "Enter — подтвердить ответ, Esc — выйти, Ctrl-C — прервать.\n"
    "\n"
    "Нужен цветной терминал не меньше 80×24 в кодировке UTF-8.\n";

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
    if (argc > 1) {
        std::fprintf(stderr, "debit-credit: неизвестный аргумент «%s»; см. debit-credit --help\n", argv[1]);
        return 2;
    }
    Host* host = open_terminal_host();
    if (!host) return 1;
    open_console(*host, terminal_color_mode());
    start_program(time_of_day_ms());
}
