#include "quiz/results_line.h"

#include <cstdio>

#include "terminal/printable.h"

const char* ending_word(DrillEnding ending)
{
    switch (ending) {
    case DrillEnding::finished: return "finished";
    case DrillEnding::quit: return "quit";
    case DrillEnding::broken_off: return "broken off";
    }
    return "";
}

const std::string& results_header()
{
    static const std::string header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";
    return header;
}

std::string csv_field(std::string_view text)
{
    // Escaped as the messages escape an argument, so no byte of it can act on
    // a terminal that shows the file, and no CR or LF is left to quote; the
    // backslash doubled, so that the report reads the name back as it was.
    std::string clean = debit_credit::printable_reversibly(text);
    // A spreadsheet takes a cell starting so for a formula; the apostrophe
    // makes it text there (and the instructor's report takes it off again).
    // A name of its own that starts with that apostrophe keeps it as an
    // escape, so that the report cannot take it off.
    const auto formula_start = [](char c) { return std::string_view("=+-@").find(c) != std::string_view::npos; };
    if (!clean.empty() && formula_start(clean[0]))
        clean.insert(0, 1, '\'');
    else if (clean.size() >= 2 && clean[0] == '\'' && formula_start(clean[1]))
        clean.replace(0, 1, "\\x27");
    if (clean.find_first_of(",\"") == std::string::npos) return clean;
    std::string quoted = "\"";
    for (char c : clean) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

long long days_from_civil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::string iso_8601_local(std::time_t t)
{
    // The program has one thread, so localtime's shared result is safe here.
    const std::tm* broken_down = std::localtime(&t);
    if (!broken_down) return "";  // a year past what struct tm holds
    const std::tm local = *broken_down;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset from UTC is what the local time reads past t; %z would give
    // +0300 (and is not portable), the extended form wants the colon.
    const long long local_s = days_from_civil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) * 86400
                            + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    long offset_min = static_cast<long>((local_s - static_cast<long long>(t)) / 60);
    char sign = offset_min < 0 ? '-' : '+';
    if (offset_min < 0) offset_min = -offset_min;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset_min / 60, offset_min % 60);
    return std::string(stamp) + zone;
}

std::string percentage_text(int right)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", right * 100 / double(operation_count));
    return text;
}

std::string results_line(const DrillResult& result)
{
    std::string wrong;
    for (OperationNumber n : result.wrong) {
        if (!wrong.empty()) wrong += ' ';
        wrong += std::to_string(n);
    }
    std::string line = iso_8601_local(result.ended);
    for (const std::string& field :
         {csv_field(result.login), csv_field(result.host), std::string(ending_word(result.ending)),
          std::to_string(result.asked), std::to_string(result.right), percentage_text(result.right),
          std::to_string(result.duration_s), wrong})
        line += "," + field;
    return line + "\r\n";
}
