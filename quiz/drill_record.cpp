/*
 * Keeps one global tally of a run and turns it into a results line. begin_record resets the tally
 * and installs save_on_ending, record_answer counts into it, and save_results writes it out,
 * called directly or by that hook. The saved flag stops the hook writing a second line, while
 * save_error lets it report an earlier failure.
 */
#include "quiz/drill_record.h"

#include "console/pause.h"
#include "console/program_end.h"
#include "hosts/locale_charset.h"

namespace debit_credit {

DrillRecord drill_record;

namespace {

// The last thing before the process ends: the drill's line, if nothing saved it yet.
void save_on_ending(Ending& ending)
{
    if (!drill_record.options.results || drill_record.asked == 0) return;
    if (!drill_record.saved) {
        // No signal and status 0 mean a deliberate exit; anything else is recorded as broken off.
        bool quit = ending.signal == 0 && ending.status == 0;
        save_results(quit ? DrillEnding::quit : DrillEnding::broken_off);
    }
    if (drill_record.save_error == 0) return;
    put_text(stderr, "debit-credit: " + not_saved_text() + "\n");
    // Ctrl-C, a signal and a lost terminal already end with a status of their own.
    if (ending.signal == 0 && ending.status == 0) ending.status = status_results_not_saved;
}

} // namespace

void begin_record(const DrillOptions& options, std::time_t wall_now)
{
    drill_record.options = options;
    drill_record.started_wall = wall_now;
    drill_record.started_ms = clock_ms();
    drill_record.asked = drill_record.right = 0;
    drill_record.mistakes.clear();
    drill_record.saved = false;
    drill_record.save_error = 0;
    set_before_ending(save_on_ending);
}

void record_answer(OperationNumber n, bool right)
{
    // Counted before the mistake is stored, so its question number starts at 1.
    ++drill_record.asked;
    if (right)
        ++drill_record.right;
    else
        drill_record.mistakes.push_back({drill_record.asked, n});
}

int save_results(DrillEnding ending)
{
    if (!drill_record.options.results) return 0;
    ResultsDestination& destination = *drill_record.options.results;
    const long long elapsed_ms = clock_ms() - drill_record.started_ms;
    DrillResult result{};
    // Rounded to the nearest second exactly as duration_s is, so end minus duration gives the
    // start: 1499 ms adds 1, 1500 ms adds 2.
    result.ended = drill_record.started_wall + std::time_t((elapsed_ms + 500) / 1000);
    result.login = destination.login;
    result.host = destination.host;
    result.ending = ending;
    result.asked = drill_record.asked;
    result.right = drill_record.right;
    result.duration_s = (elapsed_ms + 500) / 1000;
    for (const Mistake& m : drill_record.mistakes) result.wrong.push_back(m.operation);
    // Set even if the append fails: the hook then reports the error without trying again.
    drill_record.saved = true;
    drill_record.save_error = append_results(destination.file, results_header(), results_line(result));
    return drill_record.save_error;
}

std::string not_saved_text()
{
    return "Результат не записан в файл: " + results_failure_reason(drill_record.save_error);
}

} // namespace debit_credit
