// The report's figures from sums, its choices of drills and students, several files, the streamed reading
// and the page's chart geometry, on small files whose answers are worked out by hand.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/html_report.h"
#include "report/item_sums.h"
#include "report/name_pattern.h"
#include "report/report_figures.h"
#include "report/report_texts.h"
#include "report/results_reader.h"
#include "report/results_stream.h"
#include "report/students_csv.h"
#include "terminal/utf8.h"
#include "tests/support/report_fixtures.h"

namespace debit_credit {
namespace {

// The figures of results files given as texts, read as the program reads them (several: each a file).
ReportFigures figures_of_files(const std::vector<std::string>& texts, const ReportChoice& choice = {},
                               const ReportFilter& filter = {})
{
    ReportTally tally;
    tally.filter = filter;
    tally.choice = choice;
    tally.several_files = texts.size() > 1;
    for (const std::string& text : texts) {
        start_file(tally, "f");
        StreamedFile file;
        split_lines(text, file, [&](std::string_view line, int number) { add_line(tally, line, number); });
        count_pending(tally);
        tally.sources.back().cut_last_line = file.cut_last_line;
    }
    return figures_of(tally);
}

const StudentFigures* student(const ReportFigures& f, const std::string& login)
{
    for (const StudentFigures& s : f.students)
        if (s.login == login) return &s;
    return nullptr;
}

double facility(const ReportFigures& f, OperationNumber n)
{
    for (const OperationFigures& op : f.operations)
        if (op.number == n) return op.facility;
    return -1;
}

TEST(ItemSums, TheGroupsFiguresFromCounters)
{
    // 4 drills: none wrong (54), 1 wrong (53), 1-2 (52), 1-3 (51). Facilities of 1, 2, 3: 0.25, 0.5, 0.75;
    // sum of p q = 0.1875 + 0.25 + 0.1875 = 0.625. Scores' mean 52.5, their variance over n: (2.25 + 0.25 +
    // 0.25 + 2.25) / 4 = 1.25. KR-20 = 54/53 (1 - 0.625 / 1.25) = 0.509434. Sample deviation: sqrt(5/3).
    ItemSums sums;
    for (auto wrong : {bits({}), bits({1}), bits({1, 2}), bits({1, 2, 3})})
        add_drill(sums, 54 - std::popcount(wrong), wrong);
    EXPECT_NEAR(*kr20(sums), 54.0 / 53 * 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(*median_right(sums), 52.5);
    EXPECT_DOUBLE_EQ(*mean_right(sums), 52.5);
    EXPECT_NEAR(*spread_right(sums), std::sqrt(5.0 / 3), 1e-12);
    EXPECT_EQ(sums.wrong[0], 3);
    EXPECT_EQ(sums.wrong_score[0], 53 + 52 + 51);

    const struct {
        const char* name;
        std::vector<std::uint64_t> drills;
        std::optional<double> median, spread, kr20;
    } cases[] = {
        {"no drills", {}, std::nullopt, std::nullopt, std::nullopt},
        {"one drill: a median, no spread", {bits({5})}, 53, std::nullopt, std::nullopt},
        {"two equal scores: no spread of them, no KR-20", {bits({5}), bits({6})}, 53, 0, std::nullopt},
        {"an odd count: the middle one", {bits({}), bits({1, 2}), bits({1, 2, 3, 4})}, 52, 2, 54.0 / 53 * (1 - (2 * 2.0 / 9 + 2 * 2.0 / 9) / (8.0 / 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemSums s;
        for (std::uint64_t wrong : c.drills) add_drill(s, 54 - std::popcount(wrong), wrong);
        EXPECT_EQ(median_right(s), c.median);
        ASSERT_EQ(spread_right(s).has_value(), c.spread.has_value());
        if (c.spread) {
            EXPECT_NEAR(*spread_right(s), *c.spread, 1e-12);
        }
        ASSERT_EQ(kr20(s).has_value(), c.kr20.has_value());
        if (c.kr20) {
            EXPECT_NEAR(*kr20(s), *c.kr20, 1e-12);
        }
    }
}

// One student, four finished drills out of time order and a quit one; another with one drill.
// ivanov: 09:10 50 right (1-4 wrong), 09:40 52 (1-2), 09:05 45 (1-9), 09:40 again 53 (1) on a later line: the
// tie for the last goes to that later line. petrov: 09:30, all right.
const std::string attempts_file = header
    + finished_line("09:10:00", "ivanov", {1, 2, 3, 4})
    + finished_line("09:40:00", "ivanov", {1, 2})
    + finished_line("09:05:00", "ivanov", {1, 2, 3, 4, 5, 6, 7, 8, 9})
    + finished_line("09:40:00", "ivanov", {1}, 200)
    + "2026-12-22T10:00:00+03:00,ivanov,lab-1,quit,5,4,7.41,60,33\r\n"
    + finished_line("09:30:00", "petrov", {});

TEST(ReportFigures, EachChoiceOfAttempts)
{
    const struct {
        Attempts attempts;
        long long used;
        double median_right;          // of the drills used
        double facility_of_1;         // per cent
        int histogram_last_tenth;     // drills at 90 % or more (49 right or more)
    } cases[] = {
        {Attempts::all, 5, 52, 20, 4},       // 45 50 52 53 54
        {Attempts::first, 2, 49.5, 50, 1},   // ivanov 45 (09:05), petrov 54
        {Attempts::best, 2, 53.5, 50, 2},    // 53, 54
        {Attempts::last, 2, 53.5, 50, 2},    // the later of the two at 09:40: 53
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.attempts));
        ReportChoice choice;
        choice.attempts = c.attempts;
        const ReportFigures f = figures_of_files({attempts_file}, choice);
        EXPECT_EQ(f.drills, 6);
        EXPECT_EQ(f.finished, 5) << "the counts are of every drill, whatever is chosen";
        EXPECT_EQ(f.used, c.used);
        EXPECT_DOUBLE_EQ(*f.median_percent, percent_of(c.median_right));
        EXPECT_DOUBLE_EQ(facility(f, 1), c.facility_of_1);
        EXPECT_EQ(f.histogram[9], c.histogram_last_tenth);
        // The student's own columns do not change with the choice.
        const StudentFigures* ivanov = student(f, "ivanov");
        ASSERT_TRUE(ivanov);
        EXPECT_EQ(ivanov->best_right, 53);
        EXPECT_EQ(ivanov->last_right, 53) << "a tie for the last: the later line";
        EXPECT_EQ(ivanov->last_wrong, bits({1}));
        EXPECT_EQ(ivanov->last_ended_local, at_local(9, 40));
        EXPECT_EQ(ivanov->median_duration_s, 300) << "200 300 300 300: the two middle ones";
    }
}

TEST(ReportFigures, DiscriminationOverOneDrillAStudent)
{
    // 30 students. First drills: 15 with nothing wrong, 15 wrong on 1 and 2, so over them operation 1 sorts
    // the students perfectly (1). Later drills, all wrong on 1 only: over every drill 1 would no longer do
    // so, and over the last drills 1 never varies (nothing shown). Below 30 students nothing is shown.
    std::string text = header;
    for (int i = 0; i < 30; ++i) {
        const std::string login = "s" + std::to_string(100 + i);
        text += finished_line("10:" + std::to_string(10 + i) + ":00", login, {1});
        text += finished_line("09:" + std::to_string(10 + i) + ":00", login,
                              i % 2 ? std::initializer_list<int>{1, 2} : std::initializer_list<int>{});
    }
    const ReportFigures all = figures_of_files({text});
    EXPECT_EQ(all.used, 60);
    EXPECT_EQ(all.discrimination_drills, 30);
    ASSERT_TRUE(all.discrimination_shown);
    const auto discrimination = [](const ReportFigures& f, OperationNumber n) {
        for (const OperationFigures& op : f.operations)
            if (op.number == n) return op.discrimination;
        return std::optional<double>();
    };
    ASSERT_TRUE(discrimination(all, 1));
    EXPECT_NEAR(*discrimination(all, 1), 1.0, 1e-12) << "over each student's first drill";
    EXPECT_DOUBLE_EQ(facility(all, 1), 25) << "the facility over every drill";
    ReportChoice last;
    last.attempts = Attempts::last;
    EXPECT_FALSE(discrimination(figures_of_files({text}, last), 1)) << "1 is wrong in every last drill";

    ReportChoice fewer;
    fewer.logins = std::vector<std::string>{};
    for (int i = 0; i < 29; ++i) fewer.logins->push_back("s" + std::to_string(100 + i));
    const ReportFigures f29 = figures_of_files({text}, fewer);
    EXPECT_EQ(f29.discrimination_drills, 29);
    EXPECT_FALSE(f29.discrimination_shown);
    for (const OperationFigures& op : f29.operations) EXPECT_FALSE(op.discrimination);
}

TEST(ReportFigures, LoginsHostsAndSeveralFiles)
{
    const std::string a = "2026-12-22T09:00:00+03:00,ivanov,lab-1,finished,54,54,100.00,100,\r\n";
    const std::string b = "2026-12-22T09:05:00+03:00,petrov,lab-2,finished,54,53,98.15,100,3\r\n";
    const std::string c = "2026-12-22T09:06:00+03:00,sidorov,room-2,quit,3,3,5.56,50,\r\n";
    const std::string lf_copy_of_a = a.substr(0, a.size() - 2) + "\n";
    const std::string bare_formula = "2026-12-22T09:07:00+03:00,=sum,lab-1,finished,54,54,100.00,100,\r\n";
    const std::string escaped_formula = "2026-12-22T09:08:00+03:00,'=sum,lab-1,finished,54,54,100.00,100,\r\n";
    const std::string escaped_tab = "2026-12-22T09:07:00+03:00,a\\x5ctb,lab-1,finished,54,54,100.00,100,\r\n";
    const std::string doubled_tab = "2026-12-22T09:08:00+03:00,a\\\\tb,lab-1,finished,54,54,100.00,100,\r\n";
    const std::string bare_tab = "2026-12-22T09:09:00+03:00,a\\tb,lab-1,finished,54,54,100.00,100,\r\n";
    // A quoted field is read into the reader's room for fields, which the next quoted line takes over.
    const std::string quoted_a = "2026-12-22T09:10:00+03:00,\"ivanov\",lab-1,finished,54,54,100.00,100,\r\n";
    const std::string quoted_long = "2026-12-22T09:11:00+03:00,\"petrov, of the long login\",lab-1,quit,3,3,5.56,50,\r\n";
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::vector<std::string>> logins;
        std::optional<std::string> host;
        std::vector<std::string> students;
        int drills;
        long long duplicates;
    } cases[] = {
        {"one file", {header + a + b + c}, std::nullopt, std::nullopt, {"ivanov", "petrov", "sidorov"}, 3, 0},
        {"a line in two files counts once, whatever its line end", {header + a + b, lf_copy_of_a + c}, std::nullopt,
         std::nullopt, {"ivanov", "petrov", "sidorov"}, 3, 1},
        {"the same drill twice in one of several files", {header + a + a, header + b}, std::nullopt, std::nullopt,
         {"ivanov", "petrov"}, 2, 1},
        {"one file keeps every line", {header + a + a}, std::nullopt, std::nullopt, {"ivanov"}, 2, 0},
        {"a list of logins", {header + a + b + c}, std::vector<std::string>{"petrov", "sidorov"}, std::nullopt,
         {"petrov", "sidorov"}, 2, 0},
        {"a room by its names", {header + a + b + c}, std::nullopt, "lab-*", {"ivanov", "petrov"}, 2, 0},
        {"one machine: a student drilling elsewhere is not listed", {header + a + b + c}, std::nullopt, "lab-[!1]",
         {"petrov"}, 1, 0},
        {"both", {header + a + b + c}, std::vector<std::string>{"ivanov", "sidorov"}, "*-2", {"sidorov"}, 1, 0},
        // The drill writes a login that starts as a formula would behind an apostrophe; a line written by hand
        // may hold it bare. Both are one student, whichever comes first, in one file or two.
        {"a login bare and escaped is one student", {header + bare_formula + escaped_formula + b}, std::nullopt,
         std::nullopt, {"=sum", "petrov"}, 3, 0},
        {"escaped first, then bare, in two files", {header + escaped_formula, header + bare_formula}, std::nullopt,
         std::nullopt, {"=sum"}, 2, 0},
        {"a backslash written three ways", {header + escaped_tab + doubled_tab + bare_tab}, std::nullopt, std::nullopt,
         {"a\\tb"}, 3, 0},
        {"picked by the login as it was", {header + bare_formula + escaped_formula + b},
         std::vector<std::string>{"=sum"}, std::nullopt, {"=sum"}, 2, 0},
        {"quoted logins, one line after the other", {header + quoted_a + quoted_long + a + quoted_long}, std::nullopt,
         std::nullopt, {"ivanov", "petrov, of the long login"}, 4, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ReportChoice choice;
        choice.logins = k.logins;
        choice.host_pattern = k.host;
        const ReportFigures f = figures_of_files(k.files, choice);
        std::vector<std::string> logins;
        for (const StudentFigures& s : f.students) logins.push_back(s.login);
        EXPECT_EQ(logins, k.students);
        EXPECT_EQ(f.drills, k.drills);
        EXPECT_EQ(f.duplicates, k.duplicates);
    }
}

// The students stand in the order of their logins byte by byte (as std::string orders them): past the
// first sixteen bytes, where one login starts another, with bytes from 0x80 up and a zero byte.
TEST(ReportFigures, StudentsInTheOrderOfTheirLogins)
{
    const std::vector<std::string> logins = {
        "petrov", "Petrov", "pet", "petrov2", "abcdefghijklmnopq1", "abcdefghijklmnopq0", "abcdefghijklmnop",
        "abcdefghijklmnopq", "abcdefghijklmno", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "\xd0\x98", "\xff", "a",
        std::string("a\0b", 3), std::string("a\0", 2), "a\x01", "0", "",
    };
    std::string file = header;
    for (const std::string& login : logins)
        file += "2026-12-22T09:00:00+03:00," + csv_field(login) + ",lab-1,quit,3,3,5.56,50,\r\n";
    const ReportFigures f = figures_of_files({file});
    std::vector<std::string> shown;
    for (const StudentFigures& st : f.students) shown.push_back(st.login);
    std::vector<std::string> sorted = logins;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
}

TEST(ReportFigures, HostPatterns)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"lab-*", "lab-7", true},       {"lab-*", "lab-", true},         {"lab-*", "xlab-7", false},
        {"lab-?", "lab-7", true},       {"lab-?", "lab-17", false},      {"*7", "lab-17", true},
        {"l*b*7", "lab-17", true},      {"l*b*8", "lab-17", false},      {"лаб-?", "лаб-ж", true},
        {"lab-[1-3]", "lab-2", true},   {"lab-[1-3]", "lab-4", false},   {"lab-[!1-3]", "lab-4", true},
        {"lab-[13]", "lab-3", true},    {"lab-[", "lab-[", true},        {"", "", true},
        {"", "a", false},               {"*", "", true},                 {"a**b", "ab", true},
    };
    for (const auto& c : cases) EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(ResultsStream, LinesAcrossTheBuffer)
{
    // Lines of every length around the buffer's 1 MiB edge, a byte-order mark, CR LF and LF, a line longer
    // than the buffer, and a last line without its end: the same lines as read from memory, but the long one.
    std::string text = "\xEF\xBB\xBF" "first\r\n";
    std::vector<std::string> expected{"first"};
    for (int i = 0; text.size() < (3u << 20); ++i) {
        std::string line(std::size_t(i * 7919 % 3000), char('a' + i % 26));
        text += line + (i % 2 ? "\r\n" : "\n");
        expected.push_back(line);
    }
    text += std::string((1u << 20) + 5, 'x') + "\n";
    text += "after\n" "cut";
    expected.push_back("after");
    const std::string path = (std::filesystem::temp_directory_path() / "report-stream-test.csv").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> lines;
    std::vector<int> numbers;
    StreamedFile file;
    EXPECT_EQ(stream_lines(path, file, [&](std::string_view line, int number) {
        lines.emplace_back(line);
        numbers.push_back(number);
    }), "");
    std::filesystem::remove(path);
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected);
    EXPECT_EQ(numbers.back(), int(expected.size()) + 1) << "the long line is counted";
    EXPECT_EQ(file.overlong, 1);
    EXPECT_TRUE(file.cut_last_line);
    StreamedFile missing;
    EXPECT_EQ(stream_lines(path, missing, [](std::string_view, int) {}), "нет такого файла");
}

TEST(ReportTexts, EveryOperationKeepsItsAccount)
{
    load_bank();
    std::vector<std::string> seen;
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        const std::string text = operation_abridged(n, 36), whole = operation_text(n);
        EXPECT_LE(decode_utf8(text).size(), 36u) << n;
        const std::string account = whole.substr(whole.rfind('('));
        EXPECT_TRUE(text.ends_with(account)) << n << ": " << text;
        for (const std::string& other : seen) EXPECT_NE(text, other) << n;
        seen.push_back(text);
    }
    EXPECT_EQ(operation_abridged(5, 36), "Начислена пенсия з...фонда (счет 69)");
    EXPECT_EQ(operation_abridged(51, 36), "Начислена пенсия з...фонда (счет 70)");
    EXPECT_EQ(operation_abridged(27, 36), "Взят кредит в  банке (счет 92)");
    EXPECT_EQ(wrapped("Лучший и последний — процент", 18), "Лучший и\nпоследний —\nпроцент\n");
}

// The <rect> elements of the page with this fill colour: (x, y, height, title) each.
struct Bar {
    double x, y, height;
    std::string title;
};
std::vector<Bar> bars_of(const std::string& html, const std::string& fill)
{
    std::vector<Bar> found;
    for (std::size_t at = 0; (at = html.find("<rect ", at)) != std::string::npos; ++at) {
        const std::size_t end = html.find("</rect>", at);
        const std::string rect = html.substr(at, end - at);
        if (rect.find("fill=\"" + fill + "\"") == std::string::npos) continue;
        auto number = [&](const std::string& name) {
            const std::size_t from = rect.find(" " + name + "=\"") + name.size() + 3;
            return std::stod(rect.substr(from, rect.find('"', from) - from));
        };
        const std::size_t title = rect.find("<title>") + 7;
        found.push_back({number("x"), number("y"), number("height"), rect.substr(title, rect.find("</title>") - title)});
    }
    return found;
}

TEST(HtmlReport, TheChartsGeometry)
{
    load_bank();
    const ReportFigures f = report_figures(read_results(morning), {});
    const std::string html = html_report(f, "итоги.csv", "");
    // Facilities: 1 and 2 at 25 %, 3 and 4 at 50 %, 5-9 at 75 %, the rest 100 %.
    const std::vector<Bar> facility = bars_of(html, "#1f5fa8");
    ASSERT_EQ(facility.size(), 54u);
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        const double expected = n <= 2 ? 25 : n <= 4 ? 50 : n <= 9 ? 75 : 100;
        const Bar& bar = facility[std::size_t(n - 1)];
        SCOPED_TRACE(bar.title);
        EXPECT_EQ(bar.title, std::to_string(n) + ": " + std::to_string(int(expected)) + " %");
        EXPECT_DOUBLE_EQ(bar.x, facility_chart_left + (n - 1) * facility_bar_step);
        EXPECT_DOUBLE_EQ(bar.height, expected * facility_chart_height / 100);
        EXPECT_DOUBLE_EQ(bar.y + bar.height, facility_chart_base);
    }
    // The histogram: 1 drill in 80-90 %, 3 in 90-100 %: the fullest is 150 pixels, the other a third of it.
    const std::vector<Bar> tenths = bars_of(html, "#a8601f");
    ASSERT_EQ(tenths.size(), 10u);
    EXPECT_EQ(tenths[8].title, "80–90 %: 1");
    EXPECT_DOUBLE_EQ(tenths[8].height, 50);
    EXPECT_EQ(tenths[9].title, "90–100 %: 3");
    EXPECT_DOUBLE_EQ(tenths[9].height, 150);
    for (int bin = 0; bin < 8; ++bin) EXPECT_DOUBLE_EQ(tenths[std::size_t(bin)].height, 0);
    EXPECT_DOUBLE_EQ(tenths[9].x - tenths[8].x, tenths[1].x - tenths[0].x);
    // Every table's header row repeats on each printed sheet: it is a <thead>.
    std::size_t tables = 0, heads = 0;
    for (std::size_t at = 0; (at = html.find("<table>", at)) != std::string::npos; ++at) ++tables;
    for (std::size_t at = 0; (at = html.find("<table>\n<thead><tr>", at)) != std::string::npos; ++at) ++heads;
    EXPECT_EQ(tables, 2u);
    EXPECT_EQ(heads, tables);
}

TEST(StudentsCsv, OneRowAStudent)
{
    const std::string csv = students_csv(report_figures(read_results(morning + finished_line("11:00:00", "=1+2", {7}) ), {}));
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find("\r\nivanov,3,2,96.30,96.30,2026-12-22 09:40,350,1 2\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nsidorov,1,0,,,,,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n'=1+2,1,1,98.15,98.15,2026-12-22 11:00,300,7\r\n"), std::string::npos) << "formula-safe: " << csv;
    EXPECT_EQ(operation_numbers(bits({1, 17, 54})), "1 17 54");
}

} // namespace
} // namespace debit_credit
