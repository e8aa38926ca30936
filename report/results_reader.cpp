/*
 * Turns a results text held whole in memory into drills, passing over blank and header lines and
 * counting those that do not parse. Logins and hosts go through one shared Names, so a drill keeps
 * indices into file.names instead of strings.
 */
#include "report/results_reader.h"

#include <unordered_map>

namespace debit_credit {

namespace {

struct Names {
    std::vector<std::string>& names;
    std::unordered_map<std::string, int> index;
    int of(std::string name)
    {
        // The size is taken before the push, so a new name's index is the place it then lands in.
        // The map copies its key from `name`, which leaves the string whole for the move below.
        auto [place, added] = index.try_emplace(name, int(names.size()));
        if (added) names.push_back(std::move(name));
        return place->second;
    }
};

} // namespace

RecordedDrills read_results(std::string_view text)
{
    RecordedDrills file;
    Names names{file.names, {}};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string_view header = results_header();
    header.remove_suffix(2);  // its CRLF
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++number;
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            file.cut_last_line = true;
            break;
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line == header) continue;
        ParsedResultsLine parsed = parse_results_line(line);
        if (parsed.not_a_line) {
            ++file.skipped;
            if (file.first_skipped.size() < skipped_lines_kept) file.first_skipped.push_back(number);
            continue;
        }
        RecordedDrill drill;
        static_cast<LineFigures&>(drill) = parsed;
        drill.line = number;
        drill.login = names.of(std::move(parsed.login));
        drill.host = names.of(std::move(parsed.host));
        file.drills.push_back(drill);
    }
    return file;
}

} // namespace debit_credit
