#include "quiz/drill_record.h"

#include "console/pause.h"
#include "console/program_end.h"
#include "hosts/locale_charset.h"
#include "hosts/system.h"

DrillRecord record;

namespace {

// The last thing before the process ends: the drill's line, if nothing saved it yet.
void save_on_ending(Ending& ending)
{
    if (!record.keep_results || record.asked == 0) return;
    if (!record.saved) {
        bool quit = ending.signal == 0 && ending.status == 0;
        save_results(quit ? DrillEnding::quit : DrillEnding::broken_off);
    }
    if (record.save_error == 0) return;
    put_text(stderr, "debit-credit: " + not_saved_text() + "\n");
    // Ctrl-C, a signal and a lost terminal already end with a status of their own.
    if (ending.signal == 0 && ending.status == 0) ending.status = status_results_not_saved;
}

} // namespace

void identify_student()
{
    record.login = login_name();
    record.host = computer_name();
}

void begin_record(std::time_t wall_now)
{
    record.started_wall = wall_now;
    record.started_ms = clock_ms();
    record.asked = record.right = 0;
    record.mistakes.clear();
    record.saved = false;
    record.save_error = 0;
    set_before_ending(save_on_ending);
}

void record_answer(OperationNumber n, bool right)
{
    ++record.asked;
    if (right)
        ++record.right;
    else
        record.mistakes.push_back({record.asked, n});
}

int save_results(DrillEnding ending)
{
    if (!record.keep_results) return 0;
    const long long elapsed_ms = clock_ms() - record.started_ms;
    DrillResult result{};
    result.ended = record.started_wall + std::time_t((elapsed_ms + 500) / 1000);
    result.login = record.login;
    result.host = record.host;
    result.ending = ending;
    result.asked = record.asked;
    result.right = record.right;
    result.duration_s = (elapsed_ms + 500) / 1000;
    for (const Mistake& m : record.mistakes) result.wrong.push_back(m.operation);
    record.saved = true;
    record.save_error = append_results(record.results, results_header(), results_line(result));
    return record.save_error;
}

std::string not_saved_text()
{
    return "Результат не записан в файл: " + results_failure_reason(record.save_error);
}
