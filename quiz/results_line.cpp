#include "quiz/results_line.h"

#include <cstdio>

#include "screen/utf8.h"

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
    std::string clean;
    for (char32_t ch : decode_utf8(text)) append_utf8(clean, ch);
    if (clean.find_first_of(",\"\r\n") == std::string::npos) return clean;
    std::string quoted = "\"";
    for (char c : clean) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string iso_8601_local(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // %z gives +0300; the extended form wants the colon.
    long offset_min = local.tm_gmtoff / 60;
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
