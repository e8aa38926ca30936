#include "hosts/locale_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace debit_credit {

namespace {

// The codeset a locale name spells out: "ru_RU.KOI8-R@x" -> "KOI8-R".
std::string_view codeset_of_name(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
    return name.substr(0, name.find('@'));
}

// The locale name the environment asks for, as setlocale reads it.
std::string_view wanted_locale()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

std::optional<Charset> find_locale_charset()
{
    const char* taken = std::setlocale(LC_CTYPE, "");
    // Not installed: the set its name spells, judged as an installed one's
    // would be (a name that spells none is taken for UTF-8).
    if (!taken) return charset_named(codeset_of_name(wanted_locale()));
    if (std::strcmp(taken, "C") == 0 || std::strcmp(taken, "POSIX") == 0) return Charset::utf8;
    const std::optional<Charset> charset = charset_named(nl_langinfo(CODESET));
    // The messages too, so that the system's reasons for a failure come in
    // the locale's language, in this character set (in the C locale's they
    // would be question marks).
    if (charset) std::setlocale(LC_MESSAGES, "");
    return charset;
}

} // namespace

const char* const charset_unusable_line =
    "debit-credit: the locale's character set has no Cyrillic letters; run it in a UTF-8, KOI8-R, KOI8-U, CP1251, "
    "CP866 or ISO-8859-5 locale\n";

std::optional<Charset> locale_charset()
{
    static const std::optional<Charset> charset = find_locale_charset();
    return charset;
}

void put_text(std::FILE* to, std::string_view utf8)
{
    const Charset charset = locale_charset().value_or(Charset::utf8);
    if (charset == Charset::utf8) {  // as it stands: a report can be megabytes, not worth a copy
        std::fwrite(utf8.data(), 1, utf8.size(), to);
        return;
    }
    const std::string text = encode_text(charset, utf8);
    std::fwrite(text.data(), 1, text.size(), to);
}

} // namespace debit_credit
