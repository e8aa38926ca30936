#pragma once
// Results files for the report's tests, small enough to work out by hand.

#include <initializer_list>
#include <string>

#include "quiz/results_line.h"

namespace debit_credit {

inline const std::string header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";

// A finished drill's line, ending at 2026-12-22 `clock` (+03:00), with these operations wrong.
inline std::string finished_line(const std::string& clock, const std::string& login, std::initializer_list<int> wrong,
                          int duration_s = 300)
{
    std::string numbers;
    for (int n : wrong) numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
    const int right = 54 - int(wrong.size());
    return "2026-12-22T" + clock + "+03:00," + login + ",lab-1,finished,54," + std::to_string(right) + ","
         + percentage_text(right) + "," + std::to_string(duration_s) + "," + numbers + "\r\n";
}

// Three students over a morning; the lines of one stand out of time order.
inline const std::string morning = header
    + finished_line("09:10:00", "ivanov", {1, 2, 3, 4}, 400)  // 50 right
    + finished_line("09:50:00", "petrov", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 200)  // 45
    + finished_line("09:20:00", "petrov", {}, 100)  // 54, ended before the line above
    + finished_line("09:40:00", "ivanov", {1, 2}, 300)  // 52
    + "2026-12-22T10:00:00+03:00,ivanov,lab-1,quit,5,4,7.41,60,33\r\n"
    + "2026-12-22T08:55:00+03:00,sidorov,lab-2,broken off,2,2,3.70,30,\r\n";

} // namespace debit_credit
