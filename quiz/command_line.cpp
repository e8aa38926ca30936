#include "quiz/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/drill_record.h"
#include "quiz/start_program.h"
#include "screen/console.h"
#include "screen/locale_charset.h"
#include "screen/terminal_host.h"
#include "screen/utf8.h"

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

// Bytes of the whole multi-byte UTF-8 character at `at`; 0 where none starts
// there, or where it is a C1 control.
std::size_t utf8_sequence(std::string_view text, std::size_t at)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t need = utf8_sequence_length(lead);
    if (need < 2 || at + need > text.size()) return 0;
    for (std::size_t i = 1; i < need; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    // C1 controls (U+0080-U+009F) act on a terminal as their Esc forms do.
    if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 0;
    return need;
}

// An argument (a word, a path) as a message shows it: control characters, C1
// controls and malformed UTF-8 written as \e or \xNN, so that an argument
// echoed in a message cannot act on the terminal.
std::string printable(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '\\') out += '\\';
            out += static_cast<char>(byte);
            ++at;
        } else if (std::size_t length = byte >= 0x80 ? utf8_sequence(text, at) : 0) {
            out.append(text.substr(at, length));
            at += length;
        } else if (byte == 0x1B) {
            out += "\\e";
            ++at;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
            ++at;
        }
    }
    return out;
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
