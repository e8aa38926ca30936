#pragma once
// The control sequences the program sends the terminal, each built in one
// place, and two sinks to build them into: an Emitter appends the bytes to a
// string, a Counter only counts them. Where there are two ways to do
// something, the choice is priced by running the very code that would send
// it into a Counter, so the price and the bytes sent cannot disagree.
//
// Positions are 0-based here and 1-based on the wire. A parameter equal to
// its default (1 for every count and position) is left out.

#include <string>
#include <string_view>

namespace debit_credit {

// Decimal digits of n >= 0.
inline int digits(int n)
{
    int count = 1;
    for (; n >= 10; n /= 10) ++count;
    return count;
}

struct Emitter {
    std::string& out;

    void put(char ch) { out += ch; }
    void put(std::string_view text) { out += text; }
    void put(char ch, int count) { out.append(static_cast<std::size_t>(count), ch); }
    void put_number(int n)
    {
        char text[12];
        int length = 0;
        do {
            text[length++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (length > 0) out += text[--length];
    }
};

struct Counter {
    int bytes = 0;

    void put(char) { ++bytes; }
    void put(std::string_view text) { bytes += static_cast<int>(text.size()); }
    void put(char, int count) { bytes += count; }
    void put_number(int n) { bytes += digits(n); }
};

// The bytes `sequence` (called with a sink) would send.
template <class Sequence> int cost(Sequence sequence)
{
    Counter counter;
    sequence(counter);
    return counter.bytes;
}

// Sends `usual` unless `other` is strictly shorter.
template <class Sink, class Usual, class Other> void send_shorter(Sink& out, Usual usual, Other other)
{
    if (cost(other) < cost(usual)) {
        other(out);
    } else {
        usual(out);
    }
}

// C0 controls that move the cursor: CR to column 0, LF one line down (never
// scrolling where the renderer uses it), BS one column back.
template <class Sink> void carriage_return(Sink& out) { out.put('\r'); }
template <class Sink> void line_feeds(Sink& out, int n) { out.put('\n', n); }
template <class Sink> void backspace(Sink& out) { out.put('\b'); }

// CSI, the control sequence introducer.
inline constexpr std::string_view csi = "\x1b[";

// CSI n <final>, n left out when it is the default 1.
template <class Sink> void csi_with_count(Sink& out, int n, char final)
{
    out.put(csi);
    if (n != 1) out.put_number(n);
    out.put(final);
}

// CUU, CUD, CUF, CUB: the cursor n lines up or down, n columns forward
// (right) or back (left), stopping at the margins.
template <class Sink> void cursor_up(Sink& out, int n) { csi_with_count(out, n, 'A'); }
template <class Sink> void cursor_down(Sink& out, int n) { csi_with_count(out, n, 'B'); }
template <class Sink> void cursor_forward(Sink& out, int n) { csi_with_count(out, n, 'C'); }
template <class Sink> void cursor_back(Sink& out, int n) { csi_with_count(out, n, 'D'); }

// CHA: the cursor to column x of its line.
template <class Sink> void cursor_to_column(Sink& out, int x) { csi_with_count(out, x + 1, 'G'); }

// VPA: the cursor to line y, in the same column.
template <class Sink> void cursor_to_line(Sink& out, int y) { csi_with_count(out, y + 1, 'd'); }

// CUP: the cursor to column x of line y. Line 1 is an empty parameter;
// column 1 is left out with its separator.
template <class Sink> void cursor_position(Sink& out, int x, int y)
{
    out.put(csi);
    if (y > 0) out.put_number(y + 1);
    if (x > 0) {
        out.put(';');
        out.put_number(x + 1);
    }
    out.put('H');
}

// EL 0: erases from the cursor to the end of its line; the cursor stays.
template <class Sink> void erase_to_line_end(Sink& out)
{
    out.put(csi);
    out.put('K');
}

// ECH: erases n characters from the cursor on; the cursor stays.
template <class Sink> void erase_characters(Sink& out, int n) { csi_with_count(out, n, 'X'); }

// ED 2: erases the whole display; the cursor stays.
template <class Sink> void erase_display(Sink& out) { out.put("\x1b[2J"); }

// The parameters of one SGR (select graphic rendition) sequence. An empty
// parameter counts as 0, which resets every attribute: a list that starts
// with "" resets and then sets the rest.
struct SgrParameters {
    std::string_view part[4];
    int count = 0;

    void add(std::string_view parameter) { part[count++] = parameter; }
};

// SGR: CSI Ps;Ps... m. With no parameters it resets every attribute.
template <class Sink> void select_graphic_rendition(Sink& out, const SgrParameters& parameters)
{
    out.put(csi);
    for (int k = 0; k < parameters.count; ++k) {
        if (k > 0) out.put(';');
        out.put(parameters.part[k]);
    }
    out.put('m');
}

// DECSET / DECRST: CSI ? n h sets, CSI ? n l resets DEC private mode n.
template <class Sink> void private_mode_sequence(Sink& out, int mode, char final_byte)
{
    out.put(csi);
    out.put('?');
    out.put_number(mode);
    out.put(final_byte);
}
template <class Sink> void set_private_mode(Sink& out, int mode) { private_mode_sequence(out, mode, 'h'); }
template <class Sink> void reset_private_mode(Sink& out, int mode) { private_mode_sequence(out, mode, 'l'); }

// DEC private modes the program sets.
constexpr int cursor_visible_mode = 25;            // DECTCEM
constexpr int alternate_screen_mode = 1049;        // the screen of its own, the shell's saved beside it
constexpr int bracketed_paste_mode = 2004;         // a paste comes marked, so that it cannot answer
constexpr int synchronized_update_mode = 2026;     // the terminal holds the screen until reset

// CUP to the top left corner.
template <class Sink> void cursor_home(Sink& out) { out.put("\x1b[H"); }

// DECSCUSR: the cursor's shape, 1 to 6; 0 the terminal's default (which some
// terminals take for a blinking block, not for the shape the user set).
template <class Sink> void cursor_shape(Sink& out, int shape)
{
    out.put(csi);
    out.put_number(shape);
    out.put(" q");
}
constexpr int cursor_blinking_underline = 3;

// The progressive keyboard enhancement protocol: push flags 1 (disambiguate
// escape codes: Esc, and Ctrl with a letter, sent as CSI u keys), pop them.
template <class Sink> void push_keyboard_disambiguation(Sink& out) { out.put("\x1b[>1u"); }
template <class Sink> void pop_keyboard_flags(Sink& out) { out.put("\x1b[<u"); }

// The start-up questions: the keyboard protocol's flags (CSI ? u), the
// cursor's shape (DECRQSS for DECSCUSR), whether synchronized update is known
// (DECRQM 2026), the terminal's name and version (XTVERSION), and primary
// device attributes, which every terminal answers.
constexpr std::string_view keyboard_protocol_query = "\x1b[?u";
constexpr std::string_view cursor_style_query = "\x1bP$q q\x1b\\";
constexpr std::string_view synchronized_output_query = "\x1b[?2026$p";
constexpr std::string_view version_query = "\x1b[>0q";
constexpr std::string_view sentinel_query = "\x1b[c";

} // namespace debit_credit
