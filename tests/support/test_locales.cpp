/*
 * Builds three 8-bit locales with localedef in a temporary folder and returns the folder's path,
 * or an empty string as soon as one cannot be built. A static object owns the folder, so the work
 * is done once, on the first request, and a successful build is removed at normal exit.
 */
#include "tests/support/test_locales.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace debit_credit {

namespace {

std::string make_locales()
{
    // The process id keeps test programs running at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("debit-credit-locales-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const char* const wanted[][2] = {{"ru_RU", "KOI8-R"}, {"ru_RU", "CP1251"}, {"en_US", "ISO-8859-1"}};
    for (const auto& locale : wanted) {
        const std::string command = std::string("localedef -i ") + locale[0] + " -f " + locale[1] + " '"
                                  + (folder / (std::string(locale[0]) + "." + locale[1])).string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "";
    }
    return folder.string();
}

struct Folder {
    std::string path = make_locales();
    ~Folder()
    {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& test_locale_path()
{
    static const Folder folder;
    return folder.path;
}

} // namespace debit_credit
