/*
 * Draws recorded snapshots through ncurses and counts what it sends for them, by taking the place
 * of the process's write(). Each open terminal has its own ncurses SCREEN on /dev/null streams,
 * and its functions select that screen first because ncurses acts on a current one. Drawing only
 * changes stdscr and the refresh sends it, so a caller draws, starts the count on the descriptor,
 * refreshes and then reads the count. Descriptor and totals are globals, so one descriptor is
 * counted at a time.
 */
#include "bench/curses_frames.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

// Must come before ncurses.h, which otherwise may not declare cchar_t, setcchar and mvadd_wch.
#define NCURSES_WIDECHAR 1
#include <ncurses.h>

#include "terminal/renderer.h"

namespace debit_credit {

namespace {

int counted_fd = -1;
WriteCount counts;

} // namespace

} // namespace debit_credit

// Every write of the process comes here; the counted descriptor's are swallowed.
extern "C" ssize_t write(int fd, const void* bytes, size_t length)
{
    if (fd == debit_credit::counted_fd && debit_credit::counted_fd >= 0) {
        debit_credit::counts.bytes += length;
        ++debit_credit::counts.writes;
        return static_cast<ssize_t>(length);
    }
    return syscall(SYS_write, fd, bytes, length);
}

namespace debit_credit {

void count_writes_to(int fd)
{
    counted_fd = fd;
    counts = {};
}

WriteCount counted_writes() { return counts; }

struct CursesTerminal {
    SCREEN* screen;
    FILE* out;
    FILE* in;
    ColorMode mode;
    View view;
    Screen drawn;
    bool anything_drawn = false;
};

CursesTerminal* open_curses(TerminalSize size, ColorMode mode, const char* terminfo)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    // /dev/null has no window size to ask for, so newterm has to find the size in these variables.
    setenv("LINES", std::to_string(size.rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(size.columns).c_str(), 1);
    auto* t = new CursesTerminal{};
    t->out = std::fopen("/dev/null", "w");
    t->in = std::fopen("/dev/null", "r");
    t->mode = mode;
    t->view = view_of(size);
    t->screen = newterm(terminfo, t->out, t->in);
    set_term(t->screen);
    start_color();
    // In direct colour a colour number is its red, green and blue, packed.
    auto number = [mode](int color) { return terminal_color(mode, color) & 0xFFFFFF; };
    // Pair 0 is reserved by ncurses, so numbering starts at 1: foreground 7 on background 1 is 1 +
    // 7 * 8 + 1 = 58. curses_draw computes the same number.
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg) init_extended_pair(1 + fg * 8 + bg, number(fg), number(bg));
    return t;
}

void close_curses(CursesTerminal* t)
{
    set_term(t->screen);
    endwin();
    delscreen(t->screen);
    std::fclose(t->out);
    std::fclose(t->in);
    delete t;
}

void curses_draw(CursesTerminal* t, const Snapshot& snapshot)
{
    set_term(t->screen);
    for (int row = t->view.first_row; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = snapshot.screen.at(column, row);
            if (t->anything_drawn && cell == t->drawn.at(column, row)) continue;
            wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
            cchar_t wide;
            setcchar(&wide, text, cell.blink ? A_BLINK : A_NORMAL, short(1 + cell.fg * 8 + cell.bg), nullptr);
            mvadd_wch(t->view.top + row - t->view.first_row, t->view.left + column - 1, &wide);
        }
    }
    // A cursor above the first visible row is put on that row.
    int row = snapshot.cursor_y < t->view.first_row ? t->view.first_row : snapshot.cursor_y;
    move(t->view.top + row - t->view.first_row, t->view.left + snapshot.cursor_x - 1);
    t->drawn = snapshot.screen;
    t->anything_drawn = true;
}

void curses_repaint_all(CursesTerminal* t)
{
    set_term(t->screen);
    clearok(curscr, TRUE);
}

void curses_refresh(CursesTerminal* t)
{
    set_term(t->screen);
    refresh();
}

int curses_fd(CursesTerminal* t) { return fileno(t->out); }

} // namespace debit_credit
