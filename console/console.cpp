#include "console/console.h"

#include <cstdio>

#include "terminal/renderer.h"
#include "terminal/utf8.h"
#include "console/host_link.h"
#include "console/program_end.h"

namespace debit_credit {

// Global because the console is one per process, as the PC's text screen
// was: every call of console.h draws on it without being handed it.
Console console_model;

namespace {

Cell blank_cell()
{
    return {U' ', console_model.fg, console_model.bg, console_model.blink};
}

void touch(int row) { console_model.touched_rows |= 1u << (row - 1); }

void fill(int left, int right, int row)
{
    touch(row);
    for (int column = left; column <= right; ++column)
        console_model.screen.at(column, row) = blank_cell();
}

void scroll_window_up()
{
    const Window& w = console_model.window;
    for (int row = w.top; row < w.bottom; ++row) {
        touch(row);
        for (int column = w.left; column <= w.right; ++column)
            console_model.screen.at(column, row) = console_model.screen.at(column, row + 1);
    }
    fill(w.left, w.right, w.bottom);
}

void line_feed()
{
    console_model.cursor_x = console_model.window.left;
    if (console_model.cursor_y < console_model.window.bottom)
        ++console_model.cursor_y;
    else
        scroll_window_up();
}

void put_char(char32_t ch)
{
    touch(console_model.cursor_y);
    Console& c = console_model;
    c.screen.at(c.cursor_x, c.cursor_y) = {displayable(ch), c.fg, c.bg, c.blink};
    if (console_model.cursor_x < console_model.window.right)
        ++console_model.cursor_x;
    else
        line_feed();
}

} // namespace

char32_t displayable(char32_t ch)
{
    // Characters of one column's width, without combining marks; the drill
    // itself only uses ASCII and Cyrillic.
    bool narrow = (ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0x2FF) || (ch >= 0x370 && ch <= 0x482)
               || (ch >= 0x48A && ch <= 0x52F) || (ch >= 0x2010 && ch <= 0x2027) || (ch >= 0x2030 && ch <= 0x205E)
               || (ch >= 0x2190 && ch <= 0x21FF) || (ch >= 0x2500 && ch <= 0x25FF);
    return narrow ? ch : U'?';
}

void open_console(Host& host, ColorMode mode) { open_console(host, TerminalTraits{mode}); }

void open_console(Host& host, const TerminalTraits& traits)
{
    console_model = Console{};
    console_model.fg = light_grey;
    console_model.bg = black;
    console_model.blink = false;
    console_model.window = {1, 1, screen_columns, screen_rows};
    console_model.cursor_x = 1;
    console_model.cursor_y = 1;
    console_model.touched_rows = all_rows;
    terminal_link = HostLink{};
    terminal_link.host = &host;
    terminal_link.shown.mode = traits.colors;
    terminal_link.shown.background_erase = traits.background_erase;
    terminal_link.shown.charset = traits.charset;
    // Keys come in the terminal's set too: where 0x80-0x9F are characters there, no C1 control is read.
    terminal_link.keys.charset = traits.charset;
    terminal_link.shown.synchronized_output = traits.synchronized_output;
}

void present_screen()
{
    const Console& c = console_model;
    // The notice a terminal too small gets is said once for each size it is drawn at.
    const TerminalSize size = terminal_link.host->size();
    const bool small = !view_of(size).fits;
    if (small && (size.columns != terminal_link.told_small.columns || size.rows != terminal_link.told_small.rows)) {
        std::string text;
        for (char c : small_terminal_notice(size))  // its two lines as one
            if (c != '\r') text += c == '\n' ? ' ' : c;
        announce({AnnouncementKind::notice, text});
    }
    terminal_link.told_small = small ? size : TerminalSize{0, 0};
    std::string frame =
        render_frame(terminal_link.shown, {c.screen, c.touched_rows, c.cursor_x, c.cursor_y, terminal_link.host->size()});
    if (!frame.empty()) terminal_link.host->write_frame(frame);
    console_model.touched_rows = 0;
}

void set_text_color(int color)
{
    // Taken as the byte it was on the PC, so a negative number cannot escape the palette.
    int byte = color & 0xFF;
    console_model.fg = static_cast<std::uint8_t>(byte & 15);
    console_model.blink = byte >= 16;
}

void set_background(int color)
{
    console_model.bg = static_cast<std::uint8_t>(color & 7);
}

void set_window(int x1, int y1, int x2, int y2)
{
    // A window that is inverted or leaves the screen is refused, as the PC console did.
    if (x1 < 1 || y1 < 1 || x2 > screen_columns || y2 > screen_rows || x1 > x2 || y1 > y2) return;
    console_model.window = {x1, y1, x2, y2};
    console_model.cursor_x = x1;
    console_model.cursor_y = y1;
}

void clear_window()
{
    for (int row = console_model.window.top; row <= console_model.window.bottom; ++row)
        fill(console_model.window.left, console_model.window.right, row);
    console_model.cursor_x = console_model.window.left;
    console_model.cursor_y = console_model.window.top;
}

void clear_line_end()
{
    fill(console_model.cursor_x, console_model.window.right, console_model.cursor_y);
}

void move_to(int x, int y)
{
    const Window& w = console_model.window;
    if (x < 1 || y < 1 || x > w.right - w.left + 1 || y > w.bottom - w.top + 1) return;
    console_model.cursor_x = w.left + x - 1;
    console_model.cursor_y = w.top + y - 1;
}

void write_text(std::string_view utf8)
{
    end_on_break();
    for (char32_t ch : decode_utf8(utf8)) put_char(ch);
}

void write_text(char32_t ch)
{
    end_on_break();
    put_char(ch);
}

void write_text(int number)
{
    write_text(std::string_view(std::to_string(number)));
}

void write_text(double value, int width, int decimals)
{
    // Wider than the screen or finer than a double would only waste time.
    width = width < 0 ? 0 : width > screen_columns * screen_rows ? screen_columns * screen_rows : width;
    decimals = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
    char text[2400];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    write_text(std::string_view(text));
}

void write_line_end()
{
    end_on_break();
    line_feed();
}

void announce(const Announcement& announcement) { terminal_link.host->announce(announcement); }

const char* announcement_kind_name(AnnouncementKind kind)
{
    switch (kind) {
    case AnnouncementKind::title: return "title";
    case AnnouncementKind::instruction: return "instruction";
    case AnnouncementKind::question: return "question";
    case AnnouncementKind::operation: return "operation";
    case AnnouncementKind::choice: return "choice";
    case AnnouncementKind::verdict: return "verdict";
    case AnnouncementKind::counters: return "counters";
    case AnnouncementKind::result: return "result";
    case AnnouncementKind::review_page: return "review-page";
    case AnnouncementKind::prompt: return "prompt";
    case AnnouncementKind::notice: return "notice";
    }
    return "notice";
}

} // namespace debit_credit
