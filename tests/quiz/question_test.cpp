// One question on the scripted host: its screens, the selection loop, the pauses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keys.h"
#include "quiz/operation_bank.h"
#include "quiz/question.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

namespace {

// The two flags mean something when status is -2. If the question ends the program or is left
// waiting, the lines that set them are not reached and both stay false.
struct Asked {
    int status;    // -2: ask_question returned; -1: it waits for keys; else the exit status
    bool right;
    bool keys_pending;  // on return: a key would answer whatever reads keys next
};

// Asks operation n on a green screen, as the drill does.
Asked ask(ScriptedHost& host, OperationNumber n)
{
    load_bank();
    bool right = false, pending = false;
    // The lambda plays the part of the program on the scripted host, and its results come out
    // through the captured references.
    int status = run_on(host, [&] {
        set_background(green);
        clear_window();
        right = ask_question(n);
        // Asked straight after the return, before anything else can read keys, so it shows what
        // the next question would find.
        pending = key_waiting();
    });
    return {status, right, pending};
}

// The question screen of operation n with the boxes for a choice.
Painter question_screen(OperationNumber n, Choice choice)
{
    // Later calls paint over earlier ones, so the green ground has to come first.
    Painter p;
    p.fill(green);
    const int length = operation_length(n);
    // The text is centred and then moved one column left, with the halves cut off: 45 characters
    // give (80 - 45) / 2 - 1 = 16, and 68 give 5.
    p.text((80 - length) / 2 - 1, 11, operation_text(n), red, light_grey);
    p.text(7, 15, "С помощью клавиш-стрелок укажите нужный тип красным прямоугольником", white, cyan);
    p.text(25, 16, " и нажмите клавишу \"Enter\"", white, cyan);
    // Both labels are 11 characters wide, the blanks making up for the shorter word, so the boxes
    // cover columns 13 to 23 and 51 to 61.
    p.text(13, 18, "   Дебет   ", white, choice == Choice::debit ? red : blue);
    p.text(51, 18, "   Кредит  ", white, choice == Choice::credit ? red : blue);
    // The marker is one cell between the boxes. It is red until a box is chosen and then takes the
    // colour of the ground, which makes it vanish.
    p.fill_box(37, 18, 37, 18, choice == Choice::none ? red : green);
    return p;
}

TEST(Question, TheLabelBlinksForTwoSecondsAlone)
{
    ScriptedHost host;
    ask(host, 30);
    Painter label;
    label.fill(green).text(27, 10, "    О П Е Р А Ц И Я :  ", black, cyan, true);
    // front() on an empty list is undefined, so the test stops here if there was no wait.
    ASSERT_FALSE(host.waits.empty());
    EXPECT_EQ(host.waits.front().from, 0);
    EXPECT_EQ(host.waits.front().deadline, 2000);
    // The screen is the one at time 0, while the label is up; by the end of the run the question
    // has been drawn over it.
    EXPECT_EQ(screen_differences(label.screen, host.screen_at(0)), "");
}

TEST(Question, AfterTheLabelTheTextHintsAndBoxesWaitWithTheRedMarker)
{
    ScriptedHost host;
    // No keys are scripted, so the run stops at the selection loop with -1 and console_model keeps
    // the screen as the loop left it.
    Asked asked = ask(host, 1);
    ASSERT_EQ(asked.status, -1);
    // The two seconds of the label are all the time that has passed: drawing the question adds no
    // pause.
    EXPECT_EQ(host.clock, 2000);
    EXPECT_EQ(screen_differences(question_screen(1, Choice::none).screen, console_model.screen), "");
    // A 45-character text runs from column 16 to 60.
    EXPECT_EQ(operation_length(1), 45);
    EXPECT_EQ(console_model.screen.at(15, 11).bg, green);
    EXPECT_EQ(console_model.screen.at(16, 11).ch, U'О');
    EXPECT_EQ(console_model.screen.at(60, 11).ch, U')');
    EXPECT_EQ(console_model.screen.at(61, 11).bg, green);
    // The cursor rests on the marker until an arrow moves the choice.
    EXPECT_EQ(console_model.cursor_x, 37);
    EXPECT_EQ(console_model.cursor_y, 18);
}

TEST(Question, EachChoiceRedrawsTheBoxesAndMovesTheCursorPastThem)
{
    for (Choice choice : {Choice::debit, Choice::credit}) {
        ScriptedHost host;
        host.type(choice == Choice::debit ? left_arrow : right_arrow);
        ASSERT_EQ(ask(host, 12).status, -1);
        EXPECT_EQ(screen_differences(question_screen(12, choice).screen, console_model.screen), "");
        // The right box is drawn last in either case and ends in column 61, so the cursor stands
        // in 62 whichever box was chosen.
        EXPECT_EQ(console_model.cursor_x, 62);
        EXPECT_EQ(console_model.cursor_y, 18);
    }
}

// The sentence is 26 characters long and the label follows it at once, so label_column is
// sentence_column + 26: 19 gives 45, and 21 gives 47.
struct WarningCase {
    OperationNumber n;
    std::string key;
    Choice chosen;
    int sentence_column;
    const char* side_label;
    int label_column;
};

TEST(Question, AWrongAnswerWarnsWithTheCorrectSideForFiveSeconds)
{
    // Operation 30 belongs to credit and 3 to debit, so both wrong choices are covered and each
    // warning names the other side.
    const WarningCase cases[] = {
        {30, left_arrow, Choice::debit, 19, "  \" Кредит \"  ", 45},
        {3, right_arrow, Choice::credit, 21, "  \" Дебет \"  ", 47},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.n);
        ScriptedHost host;
        host.type(c.key + enter);
        Asked asked = ask(host, c.n);
        EXPECT_EQ(asked.status, -2);
        EXPECT_FALSE(asked.right);
        // 2000 for the label and 5000 for the warning; the scripted keys take no time.
        EXPECT_EQ(host.clock, 7000);
        Painter warned = question_screen(c.n, c.chosen);
        warned.text(28, 21, "В Н И М А Н И Е !!!", black, green, true);
        warned.text(c.sentence_column, 22, "Вы ответили неверно - это ", white, green);
        warned.text(c.label_column, 22, c.side_label, blue, green);
        // The warning's pause: the first wait that ends at 7000.
        const Wait* warning = nullptr;
        // More than one wait can share this deadline, so the first match is kept. The pointer goes
        // into host.waits, which must not change while it is used.
        for (const Wait& w : host.waits)
            if (!warning && w.deadline == 7000) warning = &w;
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->from, 2000);
        // Taken from the screen kept with the wait, as the warning has been wiped by the time ask
        // returns.
        EXPECT_EQ(screen_differences(warned.screen, warning->screen), "");
        // Afterwards rows 21 and 22 are green again; the rest stays.
        EXPECT_EQ(screen_differences(question_screen(c.n, c.chosen).screen, console_model.screen), "");
    }
}

TEST(Question, ARightAnswerShowsNothingAndDoesNotPause)
{
    ScriptedHost host;
    host.type(right_arrow + enter);
    Asked asked = ask(host, 27);
    EXPECT_EQ(asked.status, -2);
    EXPECT_TRUE(asked.right);
    // Just the label's two seconds: a right answer must not add the five of a warning.
    EXPECT_EQ(host.clock, 2000);
    EXPECT_EQ(screen_differences(question_screen(27, Choice::credit).screen, console_model.screen), "");
}

// right counts when status is -2 and is not looked at otherwise. resizes may be left out of a row
// and is then empty.
struct SelectionCase {
    const char* name;
    std::vector<Arrival> script;
    OperationNumber n;
    int status;  // -2 returned, 0 ended by Esc, -1 still waiting
    bool right;
    std::vector<long long> resizes = {};
};

TEST(Question, TheSelectionLoop)
{
    const std::string up = "\x1b[A", f5 = "\x1b[15~";
    // Operation 3 is debit, 30 and 54 are credit, and the value of right shows which keys were
    // taken. In the paste row the right arrow and Enter lie inside the paste brackets: taken as
    // keys they would answer credit, which is wrong for 3, so true proves that the later left
    // arrow gave the answer. In the row of other keys the first Enter must find nothing chosen, or
    // the arrow and Enter after it would be left over.
    const SelectionCase cases[] = {
        {"Enter before any arrow is ignored", {{when_waiting, enter}}, 3, -1, false},
        {"Enter, then left and Enter", {{when_waiting, enter + left_arrow + enter}}, 3, -2, true},
        {"right, left, Enter is debit", {{when_waiting, right_arrow + left_arrow + enter}}, 3, -2, true},
        {"left twice is still debit", {{when_waiting, left_arrow + left_arrow + enter}}, 30, -2, false},
        {"right, Enter is credit", {{when_waiting, right_arrow + enter}}, 30, -2, true},
        {"other keys are ignored", {{when_waiting, "x\t" + up + f5 + "\x1b[1;5C" + "ж" + enter + right_arrow + enter}}, 54, -2, true},
        {"Esc ends the program", {{when_waiting, left_arrow}, {when_waiting, esc}}, 3, 0, false},
        {"keys during the label change nothing",
         {{100, esc}, {500, right_arrow + enter}, {1990, esc}, {when_waiting, left_arrow + enter}}, 3, -2, true},
        {"keys during the warning change nothing",
         {{when_waiting, right_arrow + enter}, {3000, esc}, {6999, left_arrow + enter + esc}}, 3, -2, false},
        {"a key landing as the label ends is dropped with the rest",
         {{2000, left_arrow + enter}, {when_waiting, right_arrow + enter}}, 30, -2, true},
        {"a key landing as the warning ends is dropped with the rest",
         {{when_waiting, right_arrow + enter}, {7000, left_arrow}}, 3, -2, false},
        {"a paste starting as the label ends, with a resize, stays a paste",
         {{2000, "\x1b[200~"}, {2050, right_arrow + enter + "\x1b[201~"}, {when_waiting, left_arrow + enter}}, 3, -2, true,
         {2000}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.script.assign(c.script.begin(), c.script.end());
        host.resizes.assign(c.resizes.begin(), c.resizes.end());
        Asked asked = ask(host, c.n);
        EXPECT_EQ(asked.status, c.status);
        // An unanswered or ended question has no answer to compare, and keys may rightly remain
        // after it.
        if (c.status == -2) {
            EXPECT_EQ(asked.right, c.right);
            // Both checks are needed: the first finds keys the script has yet to deliver, the
            // second those that have arrived and wait to be read.
            EXPECT_TRUE(host.script.empty()) << "keys left unread";
            EXPECT_FALSE(asked.keys_pending) << "keys left for the next question";
        }
    }
}

TEST(Question, EscLeavesAClearedWhiteOnBlackScreen)
{
    ScriptedHost host;
    host.type(esc);
    ASSERT_EQ(ask(host, 5).status, 0);
    Painter cleared;
    cleared.fill(black);
    EXPECT_EQ(screen_differences(cleared.screen, console_model.screen), "");
    EXPECT_EQ(console_model.fg, white);
    // Esc leaves no parting text, unlike Ctrl-C, which prints ^C and a line end.
    EXPECT_EQ(host.farewell, "");
    // The cleared screen reached the terminal before the end.
    VtermView view(25, 80);
    // The frames are played in order through a terminal emulator, as each may hold no more than
    // the changes since the one before. The result is what a user would see, where console_model
    // is what the program believes is there.
    for (const std::string& frame : host.frames) view.feed(frame);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            ViewCell cell = view.cell(x, y);
            ASSERT_TRUE(cell.ch == U' ' && cell.bg == 0) << "(" << x << ", " << y << ")\n" << view.dump();
        }
}

TEST(Question, CtrlCDuringThePauseEndsAtOnceWithStatus255)
{
    ScriptedHost host;
    // 700 falls inside the label's pause of 2000, so a clock that stops at 700 shows that the
    // break did not wait for the pause to end.
    host.break_at = 700;
    EXPECT_EQ(ask(host, 5).status, 255);
    EXPECT_EQ(host.clock, 700) << "the pause was not cut short";
    EXPECT_EQ(host.farewell, "^C\n");
}

} // namespace

} // namespace debit_credit
