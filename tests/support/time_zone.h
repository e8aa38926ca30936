#pragma once
// A test's own time zone: TZ set for as long as it lives, the one before put back after.

#include <cstdlib>
#include <ctime>
#include <string>

namespace debit_credit {

struct TimeZone {
    std::string before;
    bool had;
    explicit TimeZone(const char* zone)
    {
        const char* tz = std::getenv("TZ");
        had = tz != nullptr;
        if (had) before = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (had)
            setenv("TZ", before.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
};

} // namespace debit_credit
