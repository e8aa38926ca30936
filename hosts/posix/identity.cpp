// The system's identity on POSIX: the arguments as given, the real user's
// login name and the computer's name.

#include "hosts/system.h"

#include <pwd.h>
#include <unistd.h>

namespace debit_credit {

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string login_name()
{
    const uid_t uid = getuid();
    const passwd* user = getpwuid(uid);
    return user && user->pw_name ? user->pw_name : std::to_string(uid);
}

std::string computer_name()
{
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

} // namespace debit_credit
