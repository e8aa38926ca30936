#include "report/name_pattern.h"

#include "terminal/utf8.h"

namespace debit_credit {

namespace {

// Matches [...] at pattern[at] against c; `at` moves past the bracket. False, `at` unmoved, where it is not closed.
bool in_brackets(const std::u32string& pattern, std::size_t& at, char32_t c, bool& closed)
{
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && pattern[i] == U'!';
    if (negated) ++i;
    bool found = false;
    for (bool first = true; i < pattern.size() && (first || pattern[i] != U']'); first = false) {
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            found = found || (pattern[i] <= c && c <= pattern[i + 2]);
            i += 3;
        } else {
            found = found || pattern[i] == c;
            ++i;
        }
    }
    closed = i < pattern.size();
    if (!closed) return false;
    at = i + 1;
    return found != negated;
}

} // namespace

bool name_matches(std::string_view pattern_utf8, std::string_view name_utf8)
{
    const std::u32string pattern = decode_utf8(pattern_utf8), name = decode_utf8(name_utf8);
    // The classic matcher: on a mismatch go back to the last star and let it take one character more.
    std::size_t p = 0, n = 0, star = std::u32string::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = ++p;
            star_n = n;
            continue;
        }
        if (p < pattern.size()) {
            std::size_t next = p;
            bool closed = true, matched;
            if (pattern[p] == U'[') {
                matched = in_brackets(pattern, next, name[n], closed);
                if (!closed) matched = name[n] == U'[', next = p + 1;  // an unclosed bracket is itself
            } else {
                matched = pattern[p] == U'?' || pattern[p] == name[n];
                next = p + 1;
            }
            if (matched) {
                p = next;
                ++n;
                continue;
            }
        }
        if (star == std::u32string::npos) return false;
        p = star;
        n = ++star_n;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

} // namespace debit_credit
