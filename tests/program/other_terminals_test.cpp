// The real program on terminals other than a UTF-8 xterm: in a KOI8-R locale,
// and inside GNU screen in its default set-up, the screen read back through
// an emulator.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "terminal/colors.h"
#include "tests/support/iconv_charset.h"
#include "tests/support/pty_session.h"
#include "tests/support/test_locales.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

namespace {

const std::string box_text = "ОПРЕДЕЛИТЕ!!!";

// What the program wrote, read by an emulator of the program's size after
// turning the terminal's character set back into UTF-8.
struct DecodedScreen {
    PtySession& session;
    Charset charset;
    VtermView view{25, 80};
    std::size_t fed = 0;

    // Pumps until `text` shows; false on timeout.
    bool wait_for_text(const std::string& text, int timeout_ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            session.pump(20);
            view.feed(decode_with_iconv(charset, session.output.substr(fed)));
            fed = session.output.size();
            if (view.contains(text)) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
        }
    }
};

TEST(OtherTerminals, TheDrillInKoi8R)
{
    const std::string& locales = test_locale_path();
    ASSERT_NE(locales, "") << "localedef (Debian's locales) could not compile the test locales";
    PtyLaunch launch;
    launch.environment = {"LOCPATH=" + locales, "LC_ALL=ru_RU.KOI8-R"};
    PtySession session({}, 25, 80, "xterm-256color", launch);
    DecodedScreen koi8{session, Charset::koi8_r};
    ASSERT_TRUE(koi8.wait_for_text(prompt_text, 5000)) << koi8.view.dump();
    const VtermView& v = koi8.view;
    // One byte a cell: every text in its place, as in UTF-8.
    EXPECT_EQ(v.row(1).substr(12, 20), "ОРВЕЛИНТАР");
    EXPECT_NE(v.row(4).find("Кафедра \"Тревалонт\""), std::string::npos);
    EXPECT_NE(v.row(18).find("Лабораторная работа номер 2 ( часть 1 )"), std::string::npos);
    EXPECT_EQ(v.cell(44, 24).ch, U'Н');
    EXPECT_EQ(session.output.find("Нажмите"), std::string::npos) << "no UTF-8 sent";
    EXPECT_NE(session.output.find(encode_text(Charset::koi8_r, "Нажмите")), std::string::npos);
    session.send("\x1b[C");
    ASSERT_TRUE(koi8.wait_for_text(box_text, 5000)) << koi8.view.dump();
    EXPECT_NE(v.row(3).find("На дебет или кредит указанного счета"), std::string::npos) << v.dump();
    session.send("\x03");  // keys during the box are thrown away; Ctrl-C is not
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_TRUE(session.mode_restored());
}

// The program `name` on the PATH; empty when there is none.
std::string on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// A folder of its own, removed afterwards.
struct TempDir {
    std::string path;
    TempDir()
    {
        char name[] = "/tmp/other-terminals-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// GNU screen's terminfo entry has no bce: erased cells would keep the outer
// terminal's default colour. Read back on the outer terminal, every cell of
// the title screen is blue or brown, and the green screen and the box are whole.
// Screen has no alternate screen either: once the program is gone, what it
// leaves is a screen in the terminal's own colours.
TEST(OtherTerminals, TheDrillInsideGnuScreen)
{
    const std::string screen = on_path("screen");
    ASSERT_NE(screen, "") << "GNU screen (Debian's screen) is not installed";
    TempDir home, sockets;
    ASSERT_FALSE(home.path.empty() || sockets.path.empty());
    chmod(sockets.path.c_str(), 0700);
    // screen's own process outlives its client: whatever happens, the session is ended.
    const std::string name = "debit-credit-test-" + std::to_string(getpid());
    struct EndSession {
        std::string command;
        ~EndSession() { (void)!std::system(command.c_str()); }
    } end_session{"SCREENDIR='" + sockets.path + "' '" + screen + "' -S " + name + " -X quit >/dev/null 2>&1"};
    PtyLaunch launch;
    // The shell stays a moment after the program (Ctrl-C ends only the program), so that what it left can be read.
    launch.command = {screen, "-q", "-S", name, "/bin/sh", "-c", "trap '' INT; '" + program_path() + "'; sleep 3"};
    launch.environment = {"HOME=" + home.path, "SCREENDIR=" + sockets.path, "SHELL=/bin/sh"};
    PtySession session({}, 25, 80, "xterm-256color", launch);
    ASSERT_TRUE(session.wait_for_text(prompt_text, 10000)) << session.view.dump();
    session.pump(300);
    const VtermView& v = session.view;
    const int blue = 19, brown = 130, green = 34;  // as screen passes the 256-colour codes on
    std::string wrong;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            if (v.cell(x, y).bg != blue && v.cell(x, y).bg != brown && wrong.size() < 400)
                wrong += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(v.cell(x, y).bg) + " ";
    EXPECT_EQ(wrong, "") << v.dump();
    session.send("\x1b[C");
    ASSERT_TRUE(session.wait_for_text(box_text, 5000)) << v.dump();
    session.pump(300);
    wrong.clear();
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool in_box = x >= 9 && x <= 69 && y >= 1 && y <= 5;
            const int want = in_box ? brown : green;
            if (v.cell(x, y).bg != want && wrong.size() < 400)
                wrong += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(v.cell(x, y).bg) + " ";
        }
    EXPECT_EQ(wrong, "") << v.dump();
    session.send("\x03");  // keys during the box are thrown away; Ctrl-C is not
    const auto all_default = [&](const VtermView& view) {
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x)
                if (view.cell(x, y).bg != -1) return false;
        return true;
    };
    EXPECT_TRUE(session.wait_for([&](const VtermView& view) { return view.contains("^C"); }, 3000)) << v.dump();
    EXPECT_FALSE(v.contains("[screen is terminating]")) << "read too late";
    EXPECT_TRUE(all_default(v)) << "cells left in the drill's colours\n" << v.dump();
    EXPECT_TRUE(session.wait_exit(10000));
}

} // namespace

} // namespace debit_credit
