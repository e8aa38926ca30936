#include <emscripten.h>

#include <string>
#include <string_view>

#include "hosts/system.h"

// The page's side of the host lives in page.js, as Module.page: its terminal,
// the key presses queued from it, its clock. Each call below is one call there.

EM_JS(double, page_now, (), { return Module.page.now(); });

// Resolves when a key press is queued or the page's clock reaches the
// deadline (-1: none). The drill's call stack is unwound meanwhile, so the
// browser runs its event loop and the tab uses nothing while the drill waits.
EM_ASYNC_JS(void, page_wait_for_key, (double deadline_ms), {
    await Module.page.waitForKey(deadline_ms);
});

// The UTF-8 length of the oldest queued key press; -1 when none is queued.
EM_JS(int, page_key_length, (), { return Module.page.keyLength(); });

// Moves the oldest key press into `to`, which holds page_key_length bytes.
EM_JS(void, page_take_key, (char* to), { HEAPU8.set(Module.page.takeKey(), to); });

EM_JS(void, page_discard_keys, (), { Module.page.discardKeys(); });

EM_JS(void, page_write, (const char* bytes, int length), { Module.page.write(HEAPU8.slice(bytes, bytes + length)); });

// Tells the page the drill is over and never resolves: the drill's stack
// stays unwound, so nothing of it runs again, and the page lets it go.
EM_ASYNC_JS(void, page_ended, (int status), {
    Module.page.ended(status);
    await new Promise(() => {});
});

// Hands one announcement to the page (Module.page.announce), as an object
// with the fields of Announcement; a page without the method ignores it.
EM_JS(void, page_announce,
      (const char* kind, const char* text, int urgent, int question, int operation, int chosen, int correct,
       double latency_ms, int asked, int right),
      {
          if (!Module.page.announce) return;
          const side = (c) => (c === 100 ? 'debit' : c === 99 ? 'credit' : "");
          Module.page.announce({
              kind : UTF8ToString(kind),
              text : UTF8ToString(text),
              urgent : urgent !== 0,
              question : question,
              operation : operation,
              chosen : side(chosen),
              correct : side(correct),
              latencyMs : latency_ms,
              asked : asked,
              right : right,
          });
      });

namespace {

// The kinds' names as the page sees them.
const char* kind_name(AnnouncementKind kind)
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

// The page's terminal is the drill's alone, so it is never given back: the
// last screen stays. Bracketed paste keeps a paste from answering. The
// cursor is an underline as on a terminal, but steady (DECSCUSR 4): the
// page's terminal blinks it with an animation that keeps the tab busy at
// every frame while the drill waits.
constexpr std::string_view opening = "\x1b[?2004h\x1b[?25h\x1b[4 q";
constexpr std::string_view closing = "\x1b[?2026l\x1b[m\x1b[?2004l\x1b[?25l";

// The page's terminal is a fixed 80x25; the page scales it to the window.
constexpr TerminalSize page_terminal{80, 25};

struct BrowserHost final : Host {
    bool broken = false;

    long long now_ms() override { return static_cast<long long>(page_now()); }

    bool wait(long long deadline_ms, std::string& input) override
    {
        if (!broken && page_key_length() < 0 && (deadline_ms < 0 || now_ms() < deadline_ms))
            page_wait_for_key(static_cast<double>(deadline_ms));
        // One key press a call: the console settles it as whole before the next comes.
        if (int length = page_key_length(); length >= 0) {
            const std::size_t at = input.size();
            input.resize(at + std::size_t(length));
            page_take_key(input.data() + at);
            // Ctrl-C is the break, as a terminal's line discipline makes it a signal.
            if (std::string_view(input).substr(at) == "\x03") {
                input.resize(at);
                broken = true;
            }
        }
        return false;
    }

    TerminalSize size() override { return page_terminal; }
    bool hands_whole_key_presses() override { return true; }
    bool break_requested() override { return broken; }

    void write_frame(std::string_view bytes) override { page_write(bytes.data(), int(bytes.size())); }

    void discard_input() override { page_discard_keys(); }

    void announce(const Announcement& a) override
    {
        page_announce(kind_name(a.kind), a.text.c_str(), a.urgent, a.question, a.operation, a.chosen, a.correct,
                      double(a.latency_ms), a.asked, a.right);
    }

    [[noreturn]] void end(int status, std::string_view farewell) override
    {
        std::string last(closing);
        for (char c : farewell) {
            if (c == '\n') last += '\r';  // the terminal has no line discipline to add it
            last += c;
        }
        write_frame(last);
        page_discard_keys();
        Ending ending{status, 0};
        run_before_ending(ending);
        page_ended(ending.status);
        __builtin_unreachable();
    }

    void open() { write_frame(opening); }
};

BrowserHost host;

} // namespace

Host* open_terminal_host()
{
    host.open();
    return &host;
}

TerminalTraits host_terminal_traits()
{
    TerminalTraits traits;
    traits.colors = ColorMode::true_color;
    traits.background_erase = true;
    traits.charset = Charset::utf8;
    return traits;
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// A page knows neither who sits at it nor the computer's name.
std::string login_name() { return ""; }
std::string computer_name() { return ""; }
