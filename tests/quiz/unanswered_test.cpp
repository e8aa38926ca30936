// Input that must never answer a question, through a pseudo-terminal and in
// real time: keys queued while a pause ends, a key flood during the
// instruction box, control strings and pastes however they are cut and
// however long they pause, keys typed under the too-small notice.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "quiz/operation_bank.h"
#include "tests/support/answers.h"
#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

const std::string label_text = "О П Е Р А Ц И Я";
const std::string right_arrow = "\x1b[C", left_arrow = "\x1b[D";
constexpr int red = 124, blue = 19;  // as the 256-colour palette shows them

bool question_ready(const VtermView& view)
{
    return operation_in(view.row(10)) != 0 && view.cell(36, 17).bg != -1
        && view.row(17).find("Кредит") != std::string::npos && !view.contains(label_text);
}

bool debit_marked(const VtermView& view) { return view.cell(12, 17).bg == red; }
bool credit_marked(const VtermView& view) { return view.cell(50, 17).bg == red; }

// A drill at its first question, nothing chosen yet.
struct FirstQuestion : testing::Test {
    PtySession session{{}};

    void SetUp() override
    {
        load_bank();
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        session.send(right_arrow);
        ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
    }

    // The question was not answered, and it still takes keys: `mark` (an
    // arrow) marks the side `marked` shows.
    void expect_waiting(const std::string& mark, bool (*marked)(const VtermView&))
    {
        session.pump(700);
        EXPECT_FALSE(session.view.contains("Вы ответили неверно")) << session.view.dump();
        EXPECT_EQ(session.view.row(7).find("Заданных"), std::string::npos) << "answered\n" << session.view.dump();
        session.send(mark);
        EXPECT_TRUE(session.wait_for(marked, 2000)) << "keys act again\n" << session.view.dump();
    }
};

TEST_F(FirstQuestion, AControlStringLongerThanAnySequenceNeverTurnsIntoKeys)
{
    session.send(left_arrow);  // so that a CR would answer
    ASSERT_TRUE(session.wait_for(debit_marked, 2000));
    session.send("\x1b]0;" + std::string(3000, 'x'));
    session.pump(30);
    session.send(std::string(2000, 'y') + "\r" + std::string(1000, 'z'));
    session.pump(30);
    session.send("\r\a");
    expect_waiting(right_arrow, credit_marked);
}

TEST_F(FirstQuestion, APasteThatPausesLongerThanItsSilenceNeverTurnsIntoKeys)
{
    session.send(left_arrow);
    ASSERT_TRUE(session.wait_for(debit_marked, 2000));
    session.send("\x1b[200~пропуск ");
    session.pump(1500);
    session.send(right_arrow + "\r\x1b[201~");
    session.pump(100);
    EXPECT_EQ(session.view.cell(50, 17).bg, blue) << "the paste's arrow marked Credit";
    expect_waiting(right_arrow, credit_marked);
}

TEST_F(FirstQuestion, UnderTheTooSmallNoticeOnlyEscActs)
{
    session.resize(20, 60);
    ASSERT_TRUE(session.wait_for_text("Нужно не меньше 80×24", 3000)) << session.view.dump();
    session.send(left_arrow + "\r");
    session.pump(300);
    session.send(right_arrow + "\r");
    session.pump(300);
    session.resize(25, 80);
    ASSERT_TRUE(session.wait_for(question_ready, 3000)) << session.view.dump();
    EXPECT_EQ(session.view.cell(36, 17).bg, red) << "marked under the notice";
    expect_waiting(left_arrow, debit_marked);

    session.resize(20, 60);
    ASSERT_TRUE(session.wait_for_text("Нужно не меньше 80×24", 3000)) << session.view.dump();
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(3000));
    EXPECT_EQ(status_text(session.status), status_text(0));
}

// Keys queued in the terminal when a pause ends: the program was stopped
// through the end of the question's label, so all 8 KB of them wait in the
// kernel when it goes on.
TEST(Unanswered, KeysQueuedWhenThePauseEndsAreDropped)
{
    load_bank();
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_for_text(label_text, 12000)) << session.view.dump();
    session.stop();
    std::string queued;
    while (queued.size() < 8192) queued += right_arrow + "\r";
    ASSERT_EQ(session.send_all(queued, 2000), queued.size());
    usleep(2300 * 1000);  // past the end of the label's two seconds
    kill(session.pid, SIGCONT);
    ASSERT_TRUE(session.wait_for(question_ready, 5000)) << session.view.dump();
    session.pump(700);
    EXPECT_EQ(session.view.cell(36, 17).bg, red) << "a queued key answered\n" << session.view.dump();
    EXPECT_FALSE(session.view.contains("Вы ответили неверно"));
    EXPECT_EQ(session.view.row(7).find("Заданных"), std::string::npos);
}

// Tens of megabytes typed during the instruction box are dropped as they
// come: the resident size stays near what it was, and the first question
// starts unanswered.
TEST(Unanswered, AKeyFloodDuringTheBoxIsDroppedInBoundedMemory)
{
    load_bank();
    PtyLaunch launch;
    launch.environment = {"ASAN_OPTIONS=quarantine_size_mb=1"};  // freed memory is not held back
    PtySession session({}, 25, 80, "xterm-256color", launch);
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_for_text("ОПРЕДЕЛИТЕ!!!", 5000)) << session.view.dump();
    long before_kb = session.resident_kb();

    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += right_arrow + "\r" + left_arrow + "abc\r";
    // The box stays on the screen through the drill; the label shows that its
    // pause is over. The label's own pause still drops keys and ends by
    // flushing them, so a flood stopped on seeing the label never reaches the
    // question however slowly this side runs.
    std::size_t typed = 0;
    while (typed < std::size_t(48) << 20 && !session.view.contains(label_text)) {
        std::size_t sent = session.send_all(chunk, 2000);
        typed += sent;
        if (sent < chunk.size()) break;
    }
    long after_kb = session.resident_kb();
    std::fprintf(stderr, "typed %zu MB, resident %ld kB before, %ld kB after\n", typed >> 20, before_kb, after_kb);
    EXPECT_GE(typed, std::size_t(16) << 20) << "the flood was not that large";
    EXPECT_LT(after_kb - before_kb, 4096) << "kB more after " << (typed >> 20) << " MB typed";

    ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
    session.pump(700);
    EXPECT_EQ(session.view.cell(36, 17).bg, red) << "a key from the flood answered\n" << session.view.dump();
    EXPECT_EQ(session.view.row(7).find("Заданных"), std::string::npos);
}

} // namespace

} // namespace debit_credit
