// What the browser tests hold the web page to, from the Linux program's own
// code: the title screen as the renderer draws it in true colour, read back
// through libvterm, and the operations with their sides. One JSON object on
// standard output:
//   {"title": [[[text, fg, bg, blink], ... 80 cells], ... 25 rows],
//    "operations": [{"text": ..., "side": "debit"|"credit"}, ... 54]}
// Colours are 0xRRGGBB, -1 for the terminal's default.

#include <cstdio>
#include <string>

#include "console/console.h"
#include "quiz/operation_bank.h"
#include "quiz/title_screen.h"
#include "terminal/utf8.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

namespace {

std::string json_string(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

int plain_rgb(int color) { return color < 0 ? -1 : color & 0xFFFFFF; }

} // namespace

} // namespace debit_credit

int main()
{
    using namespace debit_credit;
    ScriptedHost host;
    open_console(host, ColorMode::true_color);
    try {
        show_title_screen(11, 8);  // drawn, then it waits for a key the script does not have
    } catch (const OutOfKeys&) {
    }
    VtermView view(25, 80);
    for (const std::string& frame : host.frames) view.feed(frame);

    std::string out = "{\"title\":[";
    for (int y = 0; y < 25; ++y) {
        out += y ? ",[" : "[";
        for (int x = 0; x < 80; ++x) {
            const ViewCell cell = view.cell(x, y);
            std::string text;
            append_utf8(text, cell.ch ? cell.ch : U' ');
            out += (x ? ",[" : "[") + json_string(text) + "," + std::to_string(plain_rgb(cell.fg)) + ","
                 + std::to_string(plain_rgb(cell.bg)) + "," + (cell.blink ? "true" : "false") + "]";
        }
        out += "]";
    }
    out += "],\"operations\":[";
    load_bank();
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        out += n > 1 ? ",{" : "{";
        out += "\"text\":" + json_string(operation_text(n)) + ",\"side\":\""
             + (operation_side(n) == Side::debit ? "debit" : "credit") + "\"}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
